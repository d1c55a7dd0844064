#pragma once

#include <QColor>
#include <QMap>
#include <QPalette>
#include <QString>

// Turns a theme name ("Dark", "Light", "Dracula", "AnuPpuccin"; anything else
// reads as Light) and the user's optional custom colours into palettes,
// colours and style sheets. Stateless: every call builds a fresh value.
//
// A custom colour counts only when it is non-empty; an empty string means
// the theme's own colour.
class ThemeManager
{
public:
    ThemeManager() = delete;

    static bool is_dark_theme(const QString &theme);

    static QPalette get_palette(const QString &theme, const QString &global_bg = QString(),
                                const QString &text_color = QString());
    static QColor get_code_bg_color(const QString &theme);
    // The colour of the code blocks' "Copy" buttons, readable on that background.
    static QColor copy_button_color(const QString &theme);
    // The bar beside the selected row of the sidebar.
    static QColor get_selection_marker_color(const QString &theme);

    // Colour key -> "#rrggbb"; exactly the twelve keys of syntax_color_keys().
    static QMap<QString, QString> get_syntax_colors(const QString &theme);
    static QStringList syntax_color_keys();
    // The colour of `key`, or of "default" when the table lacks it.
    static QString syntax_color(const QMap<QString, QString> &colors, const QString &key);

    static QString get_editor_style(const QString &theme, const QString &editor_bg = QString(),
                                    const QString &text_color = QString(), const QString &global_bg = QString());
    static QString get_title_style(const QString &theme, const QString &global_bg = QString(),
                                   const QString &text_color = QString());
    static QString get_sidebar_style(const QString &theme, const QString &sidebar_bg = QString(),
                                     const QString &text_color = QString());
    static QString get_splitter_style(const QString &theme);
    static QString get_toolbar_style(const QString &theme, const QString &global_bg = QString());
    static QString get_scrollbar_style(const QString &theme);
    static QString get_search_bar_style(const QString &theme, const QString &global_bg = QString(),
                                        const QString &text_color = QString());
    static QString get_title_bar_style(const QString &theme, const QString &global_bg = QString(),
                                       const QString &text_color = QString());
    static QString get_tab_style(const QString &theme, const QString &global_bg = QString());

    // The application-wide style sheet: scroll bars, tool bars, splitters, tabs.
    static QString get_application_style(const QString &theme, const QString &global_bg = QString());
};
