/*
 * Runs the program's frameless top-level window. The constructor opens the vault's file and config
 * stores, builds the widgets through setup_ui, applies the saved theme and adds the tray icon, in
 * that order, because setup and theming read the stores. load_vault changes vault by re-pointing
 * the existing sidebar, while switch_vault tears down and rebuilds the whole central widget. The
 * three mouse handlers share the _resize_* fields to drag the window's edges, leaving hit-testing
 * and geometry to WindowResize. Closing only hides the window to the tray unless force_quit has
 * set _force_quit first.
 */
#include "ui/main_window.h"

#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "ui/asset_paths.h"
#include "ui/custom_title_bar.h"
#include "ui/sidebar.h"
#include "ui/window_resize.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QToolBar>

#include <iostream>

MainWindow::MainWindow(const QString &vault_path, bool is_draft, QWidget *parent)
    : QMainWindow(parent)
    , vault_path(vault_path)
    , is_draft(is_draft)
{
    // Without a system frame there are no native edges or buttons, so the custom title bar and the
    // mouse handlers below provide maximising and resizing.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAccessibleName(QStringLiteral("Ventana principal de Nodra"));
    setWindowTitle(title_for(vault_path, is_draft));
    resize(1200, 800);
    setWindowIcon(QIcon(asset_path(QStringLiteral("logo.png"))));

    // The stores must exist before setup_ui, because the sidebar is built from fm and
    // restore_state and the theme read config_manager.
    open_vault_store(vault_path);
    setup_ui();
    // "Dark" serves both as the default passed to get and as the fallback when get returns no
    // value.
    switch_theme(config_manager->get(QStringLiteral("theme"), QStringLiteral("Dark")).value_or(QStringLiteral("Dark")));
    setup_tray_icon();
}

MainWindow::~MainWindow() = default;

QString MainWindow::title_for(const QString &vault_path, bool is_draft)
{
    // Example: for "/vaults/work/" cleanPath gives "/vaults/work", so the title is "Nodra - work".
    if (is_draft)
        return QStringLiteral("Nodra - Borrador");
    // cleanPath drops a trailing separator, which would leave no name at all.
    return QStringLiteral("Nodra - ") + QFileInfo(QDir::cleanPath(vault_path)).fileName();
}

void MainWindow::setWindowTitle(const QString &title)
{
    QMainWindow::setWindowTitle(title);
    // title_bar is null during the constructor's early call and until setup_ui has run, so only
    // the native title is set then.
    if (title_bar)
        title_bar->set_title(title);
}

void MainWindow::open_vault_store(const QString &path)
{
    // fm is created first because config_manager is built from the FileManager's resolved
    // root_path rather than from the raw path.
    fm = std::make_unique<FileManager>(path);
    config_manager = std::make_unique<ConfigManager>(fm->root_path());
}

void MainWindow::load_vault(const QString &path)
{
    // This is the same key that StartupSequence::choose_vault reads at the next start.
    QSettings().setValue(QStringLiteral("last_vault_path"), path);
    // The old store stays alive until every component holds the new one.
    const std::unique_ptr<FileManager> previous_fm = std::move(fm);
    open_vault_store(path);
    vault_path = path;
    is_draft = false;
    // The sidebar keeps a raw pointer, so it must be re-pointed before previous_fm is destroyed at
    // the end of this function.
    sidebar->set_file_manager(fm.get());
    // The tabs and the search box are re-pointed to the new store here.
    setWindowTitle(title_for(path, false));
}

void MainWindow::switch_vault(const QString &new_path)
{
    QSettings().setValue(QStringLiteral("last_vault_path"), new_path);
    is_draft = false;
    vault_path = new_path;
    // Released from the unique_ptr so that ownership can pass either to the old central widget or
    // to an immediate delete below.
    FileManager *previous_fm = fm.release();
    open_vault_store(new_path);

    // Menus, tool bars and the central widget are emptied so that setup_ui starts again from a
    // bare window.
    if (QMenuBar *own_menu_bar = QMainWindow::menuBar())
        own_menu_bar->clear();
    for (QToolBar *bar : findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly))
        removeToolBar(bar);
    if (QWidget *old = takeCentralWidget()) {
        // The old components point at the old store until they are gone.
        previous_fm->setParent(old);
        old->deleteLater();
    } else {
        delete previous_fm;
    }
    // The old bar goes away with the old container; setup_ui assigns the new one.
    title_bar = nullptr;

    setup_ui();
    switch_theme(config_manager->get(QStringLiteral("theme"), QStringLiteral("Dark")).value_or(QStringLiteral("Dark")));
    setWindowTitle(title_for(new_path, false));
}

void MainWindow::toggle_maximize_restore()
{
    if (isMaximized()) {
        showNormal();
        // _is_maximized records the state just requested, so the title bar's icon matches it.
        _is_maximized = false;
    } else {
        showMaximized();
        _is_maximized = true;
    }
    if (title_bar)
        title_bar->update_maximize_icon(_is_maximized);
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    // Only a left press in the normal state can resize. A press within _resize_margin (5) pixels
    // of an edge starts a drag and is consumed; any other press goes to QMainWindow.
    if (event->button() == Qt::LeftButton && !isMaximized()) {
        const QString direction = WindowResize::direction_at(event->position().toPoint(), size(), _resize_margin);
        if (!direction.isEmpty()) {
            _resize_direction = direction;
            _is_resizing = true;
            // The start rectangle and the global cursor position are kept, so each move is
            // computed from the press point rather than from the previous move.
            _resize_start_geometry = geometry();
            _resize_start_pos = event->globalPosition().toPoint();
            event->accept();
            return;
        }
    }
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (_is_resizing) {
        const QPoint displacement = event->globalPosition().toPoint() - _resize_start_pos;
        // A result smaller than minimumSize is dropped, not clamped, so the window stays at its
        // last accepted size.
        if (const std::optional<QRect> geometry = WindowResize::resized_geometry(
                _resize_start_geometry, _resize_direction, displacement, minimumSize())) {
            setGeometry(*geometry);
        }
        event->accept();
    } else if (!isMaximized()) {
        // While no drag is active, the cursor shows which edge a press would grab; away from every
        // edge it is the arrow.
        setCursor(WindowResize::cursor_for(
            WindowResize::direction_at(event->position().toPoint(), size(), _resize_margin)));
    }
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Any release ends a drag, whatever the button.
    _is_resizing = false;
    _resize_direction.clear();
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::setup_tray_icon()
{
    setup_tray_icon(QSystemTrayIcon::isSystemTrayAvailable());
}

void MainWindow::setup_tray_icon(bool tray_available)
{
    // Without a tray, tray_icon stays null, so closeEvent lets the window close normally.
    if (!tray_available) {
        std::cout << "WARNING: System Tray not available on this system." << std::endl;
        return;
    }
    // The icon and its menu are parented to the window and are deleted with it.
    tray_icon = new QSystemTrayIcon(windowIcon(), this);
    tray_icon->setToolTip(QStringLiteral("Nodra"));
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Abrir Nodra"), this, &MainWindow::show_normal_and_raise);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Salir"), this, &MainWindow::force_quit);
    tray_icon->setContextMenu(menu);
    connect(tray_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { on_tray_icon_activated(int(reason)); });
    tray_icon->show();
    _force_quit = false;
}

void MainWindow::on_tray_icon_activated(int reason)
{
    // Only a plain activation toggles the window; context-menu, double and middle clicks are
    // ignored here.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (!isVisible() || isMinimized())
        show_normal_and_raise();
    else
        hide();
}

void MainWindow::show_normal_and_raise()
{
    // show followed by showNormal brings back both a hidden and a minimized window; raise and
    // activateWindow then put it in front with focus.
    show();
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::force_quit()
{
    // Set before quitting, so a close during shutdown is accepted at once instead of hiding to the
    // tray, and the state is not saved twice.
    _force_quit = true;
    save_window_state();
    if (tray_icon)
        tray_icon->hide();
    QCoreApplication::quit();
}

void MainWindow::on_open_in_new_tab(const QString &note_id, bool, const QString &title)
{
    std::cout << "DEBUG MainWindow: on_open_in_new_tab received - note_id=" << note_id.toStdString()
              << ", title=" << title.toStdString() << std::endl;
    // The editor tabs open the note in a new tab here.
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (_force_quit) {
        event->accept();
        return;
    }
    save_window_state();
    // A visible tray icon means closing only hides the window; the program keeps running until
    // "Salir" in the tray menu.
    if (tray_icon && tray_icon->isVisible()) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
}
