/*
 * Applies a theme by name. It reads three custom colour overrides from QSettings, sets the
 * application palette and style sheet from ThemeManager, styles the sidebar tree and the title bar
 * if they exist, and reports the change in the status bar.
 */
#include "ui/ui_theme.h"

#include "ui/custom_title_bar.h"
#include "ui/main_window.h"
#include "ui/sidebar.h"
#include "ui/themes.h"

#include <QApplication>
#include <QSettings>
#include <QStatusBar>
#include <QTreeView>

MainWindow &UiThemeMixin::self()
{
    return static_cast<MainWindow &>(*this);
}

void UiThemeMixin::switch_theme(const QString &theme_name)
{
    MainWindow &window = self();
    // These overrides come from the user's QSettings rather than from the vault config, so they
    // hold across vaults; an unset key yields an empty string.
    const QSettings settings;
    const QString global_bg = settings.value(QStringLiteral("theme_custom_global_bg"), QString()).toString();
    const QString text_color = settings.value(QStringLiteral("theme_custom_text_color"), QString()).toString();
    const QString sidebar_bg = settings.value(QStringLiteral("theme_custom_sidebar_bg"), QString()).toString();

    QApplication::setPalette(ThemeManager::get_palette(theme_name, global_bg, text_color));
    // The editor tabs take their styles here.
    qApp->setStyleSheet(ThemeManager::get_application_style(theme_name, global_bg));
    // Both pointers are null until setup_ui has built the widgets.
    if (window.sidebar)
        window.sidebar->tree_view->setStyleSheet(ThemeManager::get_sidebar_style(theme_name, sidebar_bg, text_color));
    // The search box takes its style here.
    if (window.title_bar)
        window.title_bar->setStyleSheet(ThemeManager::get_title_bar_style(theme_name, global_bg, text_color));
    window.statusBar()->showMessage(QStringLiteral("Tema cambiado a %1").arg(theme_name), 2000);
}
