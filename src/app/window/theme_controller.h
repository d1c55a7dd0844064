#pragma once

#include <QObject>
#include <QString>

class ConfigManager;
class CustomTitleBar;
class QWidget;
class SearchManager;
class Sidebar;
class TabbedEditorArea;

// Puts a theme into effect: the application palette and style sheet, then
// each themed widget through its own apply_theme, with the user's custom
// colours from the settings.
class ThemeController : public QObject
{
    Q_OBJECT

public:
    ThemeController(Sidebar &sidebar, CustomTitleBar &title_bar, TabbedEditorArea &tabs, SearchManager &search,
                    QObject *parent = nullptr);

    // "Tema": the theme dialog on the vault's configuration; a saved choice
    // is put into effect at once.
    void show_theme_dialog(QWidget *window, ConfigManager &config_manager);

public Q_SLOTS:
    void switch_theme(const QString &theme_name);

Q_SIGNALS:
    // A notice for the status bar and how long to show it, in milliseconds.
    void status_message(const QString &text, int timeout);

private:
    Sidebar &m_sidebar;
    CustomTitleBar &m_title_bar;
    TabbedEditorArea &m_tabs;
    SearchManager &m_search;
};
