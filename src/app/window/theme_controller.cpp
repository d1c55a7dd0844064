/*
 * Puts a named theme into effect across the window: first the application palette and style sheet,
 * then the sidebar, title bar, tabs and search, each through its own method. The custom colours
 * are read from the settings on every call. The theme dialog reports through the same
 * status_message signal, and a saved dialog ends in switch_theme.
 */
#include "window/theme_controller.h"

#include "base/app_settings.h"
#include "dialogs/theme_settings_dialog.h"
#include "sidebar/search_manager.h"
#include "sidebar/sidebar.h"
#include "tabs/tabbed_editor_area.h"
#include "theme/themes.h"
#include "window/custom_title_bar.h"

#include <QApplication>

ThemeController::ThemeController(Sidebar &sidebar, CustomTitleBar &title_bar, TabbedEditorArea &tabs,
                                 SearchManager &search, QObject *parent)
    : QObject(parent)
    , m_sidebar(sidebar)
    , m_title_bar(title_bar)
    , m_tabs(tabs)
    , m_search(search)
{
}

void ThemeController::show_theme_dialog(QWidget *window, ConfigManager &config_manager)
{
    // The dialog's notices are passed on as this object's status_message. Only a true result,
    // which means the choice was saved, reapplies the theme, read back from the settings.
    const bool saved = ThemeSettingsDialog::show_dialog(
        window, &config_manager, [this](const QString &text, int timeout) { Q_EMIT status_message(text, timeout); });
    if (saved)
        switch_theme(AppSettings::theme());
}

void ThemeController::switch_theme(const QString &theme_name)
{
    const AppSettings::CustomColors custom = AppSettings::custom_colors();
    QApplication::setPalette(ThemeManager::get_palette(theme_name, custom.global_bg, custom.text_color));
    qApp->setStyleSheet(ThemeManager::get_application_style(theme_name, custom.global_bg));
    m_sidebar.apply_theme(theme_name, custom.sidebar_bg, custom.text_color);
    m_title_bar.apply_theme(theme_name, custom.global_bg, custom.text_color);
    m_tabs.switch_theme(theme_name, custom.text_color, custom.global_bg);
    m_search.update_theme(theme_name, custom.global_bg, custom.text_color);
    Q_EMIT status_message(QStringLiteral("Tema cambiado a %1").arg(theme_name), 2000);
}
