#include "window/main_window.h"

#include "base/app_settings.h"
#include "base/asset_paths.h"
#include "base/log_line.h"
#include "dialogs/modern_alert.h"
#include "dialogs/recovery_dialog.h"
#include "editor/image_cache.h"
#include "editor/note_editor.h"
#include "sidebar/search_manager.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "storage/recovery_writer.h"
#include "tabs/format_toolbar.h"
#include "tabs/tabbed_editor_area.h"
#include "window/custom_title_bar.h"
#include "window/ui_actions.h"
#include "window/ui_backup.h"
#include "window/ui_export.h"
#include "window/ui_state.h"
#include "window/ui_theme.h"
#include "window/window_resize.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

// Keeps a store alive for as long as the object lives.
class StoreKeeper : public QObject
{
public:
    StoreKeeper(std::shared_ptr<FileManager> store, QObject *parent)
        : QObject(parent)
        , m_store(std::move(store))
    {
    }

private:
    std::shared_ptr<FileManager> m_store;
};

} // namespace

MainWindow::MainWindow(const QString &vault_path, bool is_draft, Tray tray, QWidget *parent)
    : QMainWindow(parent)
    , m_vault_path(vault_path)
    , m_is_draft(is_draft)
    , m_state(new UiStateMixin(this))
    , m_theme(new UiThemeMixin(this))
    , m_actions(new UiActionsMixin(this))
    , m_export(new UiExportMixin(this, [this] { return m_fm; }))
    , m_backup(new UiBackupMixin(this, [this] { return m_fm ? m_fm->root_path() : QString(); }))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(title_for(vault_path, is_draft));
    // Dragging an edge stops here rather than crushing the panes.
    setMinimumSize(minimum_size);
    resize(1200, 800);
    setWindowIcon(QIcon(asset_path(QStringLiteral("logo.png"))));

    connect(m_state, &UiStateMixin::ready, this, &MainWindow::ready);
    // After the vault's first note is loaded and the window is on screen, so
    // the offer stands over the window rather than over the splash.
    connect(this, &MainWindow::ready, this, &MainWindow::offer_recovery_soon);
    connect(m_theme, &UiThemeMixin::status_message, statusBar(), &QStatusBar::showMessage);
    connect(m_actions, &UiActionsMixin::status_message, statusBar(), &QStatusBar::showMessage);
    connect(m_export, &UiExportMixin::status_message, statusBar(), &QStatusBar::showMessage);
    connect(m_backup, &UiBackupMixin::status_message, statusBar(), &QStatusBar::showMessage);

    open_vault_store(vault_path);
    build_ui();
    switch_theme(remembered_theme());
    if (tray == Tray::FromSystem)
        setup_tray_icon();
}

MainWindow::~MainWindow() = default;

QString MainWindow::title_for(const QString &vault_path, bool is_draft)
{
    if (is_draft)
        return QStringLiteral("Nodra - Borrador");
    // cleanPath drops a trailing separator, which would leave no name at all.
    return QStringLiteral("Nodra - ") + QFileInfo(QDir::cleanPath(vault_path)).fileName();
}

void MainWindow::setWindowTitle(const QString &title)
{
    QMainWindow::setWindowTitle(title);
    // A screen reader says which vault is open.
    setAccessibleName(title);
    if (m_parts.title_bar)
        m_parts.title_bar->set_title(title);
}

QString MainWindow::remembered_theme() const
{
    return m_config_manager->get(QStringLiteral("theme"), QStringLiteral("Dark")).value_or(QStringLiteral("Dark"));
}

void MainWindow::open_vault_store(const QString &path)
{
    m_fm = std::make_shared<FileManager>(path);
    m_config_manager = std::make_unique<ConfigManager>(m_fm->root_path());
    m_state->set_stores(m_fm.get(), m_config_manager.get());
}

void MainWindow::build_ui()
{
    m_parts = UiSetupMixin::setup_ui(this, m_fm.get());
    CustomTitleBar *bar = m_parts.title_bar;
    bar->set_toggle_maximize_restore([this] { toggle_maximize_restore(); });
    connect(bar, &CustomTitleBar::minimize_clicked, this, &QWidget::showMinimized);
    connect(bar, &CustomTitleBar::maximize_clicked, this, &MainWindow::toggle_maximize_restore);
    connect(bar, &CustomTitleBar::close_clicked, this, &QWidget::close);
    connect(bar, &CustomTitleBar::sidebar_toggle_clicked, this, &MainWindow::toggle_sidebar);

    Sidebar *sidebar = m_parts.sidebar;
    connect(sidebar, &Sidebar::note_selected, m_actions, &UiActionsMixin::on_sidebar_note_selected);
    connect(sidebar, &Sidebar::action_requested, m_actions, &UiActionsMixin::on_sidebar_action);
    connect(sidebar, &Sidebar::open_in_new_tab, this, &MainWindow::on_open_in_new_tab);

    m_parts.search_manager = new SearchManager(
        m_fm, sidebar->tree_view, sidebar->proxy_model,
        [sidebar](const QModelIndex &current, const QModelIndex &previous) {
            sidebar->on_selection_changed(current, previous);
        },
        sidebar);
    bar->add_search_widget(m_parts.search_manager->get_widget());

    TabbedEditorArea *tabs = m_parts.tabbed_editor;
    // Unsaved edits are kept outside the vault against a crash; copies a
    // month old are of no more use to anyone.
    const RecoveryStore recoveries;
    recoveries.remove_older_than(QDateTime::currentDateTime().addDays(-recovery_days_kept));
    tabs->set_recovery_writer(std::make_shared<RecoveryWriter>(recoveries));
    connect(sidebar, &Sidebar::note_id_changed, tabs, &TabbedEditorArea::follow_note_id);
    connect(tabs, &TabbedEditorArea::status_message, m_actions, &UiActionsMixin::on_editor_status);
    connect(tabs->tab_widget(), &QTabWidget::currentChanged, this, &MainWindow::on_tab_switched);
    ActionTargets targets;
    targets.sidebar = sidebar;
    targets.tabs = tabs;
    targets.toolbar = m_parts.editor_toolbar;
    targets.title_bar = bar;
    targets.vault_path = [this] { return m_vault_path; };
    targets.is_draft = [this] { return m_is_draft; };
    targets.load_vault = [this](const QString &path) { load_vault(path); };
    targets.switch_vault = [this](const QString &path) { switch_vault(path); };
    targets.show_theme_dialog = [this] { m_theme->show_theme_dialog(this, m_config_manager.get()); };
    targets.export_note_pdf = [this](const QString &note_id) { m_export->export_note_pdf(note_id); };
    targets.export_note_doc = [this, tabs] {
        if (NoteEditor *editor = tabs->text_editor())
            m_export->export_note_doc(tabs->current_note_id(), editor->to_markdown());
    };
    targets.show_backup_dialog = [this] { m_backup->show_backup_dialog(); };
    m_actions->set_targets(targets);
    m_actions->create_actions();

    bar->set_menu_bar(m_actions->create_menus());
    bar->set_title(windowTitle());
    m_theme->set_targets(sidebar, bar, tabs);
    m_theme->set_search(m_parts.search_manager);
    m_export->set_sidebar(sidebar);
    m_state->set_widgets(sidebar, tabs);
    m_state->restore_state();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_recovery_due)
        QTimer::singleShot(0, this, &MainWindow::offer_recovery_when_shown);
}

void MainWindow::offer_recovery_soon()
{
    m_recovery_due = true;
    if (isVisible())
        QTimer::singleShot(0, this, &MainWindow::offer_recovery_when_shown);
}

void MainWindow::offer_recovery_when_shown()
{
    if (!m_recovery_due || !isVisible())
        return;
    m_recovery_due = false;
    offer_recovery();
}

void MainWindow::offer_recovery()
{
    if (!m_fm)
        return;
    const RecoveryStore store;
    QList<RecoveryStore::Entry> offered;
    QStringList names;
    for (const RecoveryStore::Entry &entry : store.entries_for(m_fm->root_path())) {
        // A copy of what the file holds anyway recovers nothing.
        const std::optional<QString> on_disk = m_fm->read_note(entry.note_id);
        if (on_disk && *on_disk == entry.text) {
            store.remove(m_fm->root_path(), entry.note_id);
            continue;
        }
        offered << entry;
        names << TabbedEditorArea::title_for(entry.note_id);
    }
    if (offered.isEmpty())
        return;
    switch (RecoveryDialog::ask(this, names)) {
    case RecoveryDialog::Choice::Recover:
        for (const RecoveryStore::Entry &entry : std::as_const(offered)) {
            // A note already open takes its text in its own tab: two tabs
            // on one note would save over each other.
            TabbedEditorArea *tabs = m_parts.tabbed_editor;
            int index = -1;
            for (int i = 0; i < tabs->count() && index < 0; ++i) {
                if (tabs->note_id_at(i) == entry.note_id && !tabs->editor_at(i)->has_unsaved_changes())
                    index = i;
            }
            const QString title = TabbedEditorArea::title_for(entry.note_id);
            EditorArea *pane = index >= 0 ? tabs->editor_at(index) : tabs->create_new_tab(title, entry.note_id);
            pane->load_recovered(entry.note_id, title, entry.text);
            tabs->tab_widget()->setCurrentWidget(pane);
        }
        break;
    case RecoveryDialog::Choice::Discard:
        for (const RecoveryStore::Entry &entry : std::as_const(offered))
            store.remove(m_fm->root_path(), entry.note_id);
        break;
    case RecoveryDialog::Choice::Later:
        break;
    }
}

bool MainWindow::save_all_tabs()
{
    return m_parts.tabbed_editor ? m_parts.tabbed_editor->save_all() : true;
}

void MainWindow::load_vault(const QString &path)
{
    // The tabs' edits belong to the vault being left.
    save_all_tabs();
    AppSettings::set_last_vault_path(path);
    // The old store stays alive until every component holds the new one.
    const std::shared_ptr<FileManager> previous_fm = m_fm;
    open_vault_store(path);
    // Pictures are cached by their link text, which means another picture
    // in another vault.
    ImageCache::instance().clear();
    m_vault_path = path;
    m_is_draft = false;
    m_parts.sidebar->set_file_manager(m_fm.get());
    m_parts.tabbed_editor->set_file_manager(m_fm.get());
    m_parts.search_manager->set_file_manager(m_fm);
    on_tab_switched(m_parts.tabbed_editor->tab_widget()->currentIndex());
    setWindowTitle(title_for(path, false));
    offer_recovery_soon();
}

void MainWindow::switch_vault(const QString &new_path)
{
    save_all_tabs();
    AppSettings::set_last_vault_path(new_path);
    m_is_draft = false;
    m_vault_path = new_path;
    std::shared_ptr<FileManager> previous_fm = m_fm;
    open_vault_store(new_path);
    ImageCache::instance().clear();

    if (QMenuBar *own_menu_bar = QMainWindow::menuBar())
        own_menu_bar->clear();
    for (QToolBar *bar : findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly))
        removeToolBar(bar);
    if (QWidget *old = takeCentralWidget()) {
        // The old components point at the old store until they are gone;
        // children go in the order they were made, so this last one holds
        // the store until every component before it has been deleted.
        new StoreKeeper(std::move(previous_fm), old);
        old->deleteLater();
    }
    m_parts = WindowParts();

    build_ui();
    switch_theme(remembered_theme());
    setWindowTitle(title_for(new_path, false));
    offer_recovery_soon();
}

void MainWindow::preload_initial_state()
{
    m_state->preload_initial_state();
}

void MainWindow::switch_theme(const QString &theme_name)
{
    m_theme->switch_theme(theme_name);
}

void MainWindow::toggle_maximize_restore()
{
    if (isMaximized()) {
        showNormal();
        m_is_maximized = false;
    } else {
        showMaximized();
        m_is_maximized = true;
    }
    if (m_parts.title_bar)
        m_parts.title_bar->update_maximize_icon(m_is_maximized);
}

void MainWindow::toggle_sidebar()
{
    m_parts.sidebar->setVisible(!m_parts.sidebar->isVisible());
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !isMaximized()) {
        const Qt::Edges edges = WindowResize::direction_at(event->position().toPoint(), size(), resize_margin);
        if (edges) {
            m_resize_edges = edges;
            m_resize_start_geometry = geometry();
            m_resize_start_pos = event->globalPosition().toPoint();
            event->accept();
            return;
        }
    }
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (is_resizing()) {
        const QPoint displacement = event->globalPosition().toPoint() - m_resize_start_pos;
        if (const std::optional<QRect> resized
            = WindowResize::resized_geometry(m_resize_start_geometry, m_resize_edges, displacement, minimumSize())) {
            setGeometry(*resized);
        }
        event->accept();
    } else if (!isMaximized()) {
        setCursor(
            WindowResize::cursor_for(WindowResize::direction_at(event->position().toPoint(), size(), resize_margin)));
    }
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_resize_edges = Qt::Edges();
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::setup_tray_icon()
{
    setup_tray_icon(QSystemTrayIcon::isSystemTrayAvailable());
}

void MainWindow::setup_tray_icon(bool tray_available)
{
    if (!tray_available) {
        log_line(QStringLiteral("WARNING: System Tray not available on this system."));
        return;
    }
    m_tray_icon = new QSystemTrayIcon(windowIcon(), this);
    m_tray_icon->setToolTip(QStringLiteral("Nodra"));
    auto *menu = new QMenu(this);
    menu->setAccessibleName(QStringLiteral("Menú de la bandeja"));
    menu->addAction(QStringLiteral("Abrir Nodra"), this, &MainWindow::show_normal_and_raise);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Salir"), this, &MainWindow::force_quit);
    m_tray_icon->setContextMenu(menu);
    connect(m_tray_icon, &QSystemTrayIcon::activated, this, &MainWindow::on_tray_icon_activated);
    m_tray_icon->show();
    m_force_quit = false;
}

void MainWindow::on_tray_icon_activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (!isVisible() || isMinimized())
        show_normal_and_raise();
    else
        hide();
}

void MainWindow::show_normal_and_raise()
{
    show();
    showNormal();
    raise();
    activateWindow();
}

bool MainWindow::save_before_quitting()
{
    if (save_all_tabs())
        return true;
    // The edits exist only in the window: it stays, and says why.
    show_normal_and_raise();
    statusBar()->showMessage(QStringLiteral("Hay notas que no se pudieron guardar."));
    ModernAlert::show(this, QStringLiteral("No se pudo guardar"),
                      QStringLiteral("Algunas notas tienen cambios que no se pudieron guardar.\n"
                                     "Nodra sigue abierto para no perderlos."));
    return false;
}

void MainWindow::force_quit()
{
    if (!save_before_quitting())
        return;
    m_force_quit = true;
    m_state->save_window_state();
    if (m_tray_icon)
        m_tray_icon->hide();
    QCoreApplication::quit();
}

void MainWindow::on_open_in_new_tab(const QString &note_id, bool is_folder, const QString &title)
{
    log_line(
        QStringLiteral("DEBUG MainWindow: on_open_in_new_tab received - note_id=%1, title=%2").arg(note_id, title));
    m_parts.tabbed_editor->open_note_in_new_tab(note_id, is_folder, title);
}

void MainWindow::on_tab_switched(int index)
{
    if (index < 0 || !m_parts.editor_toolbar)
        return;
    m_parts.editor_toolbar->set_text_editor(m_parts.tabbed_editor->text_editor());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_force_quit) {
        event->accept();
        return;
    }
    m_state->save_window_state();
    if (m_tray_icon && m_tray_icon->isVisible()) {
        // Hidden, the window keeps any edit that could not be saved.
        save_all_tabs();
        event->ignore();
        hide();
        return;
    }
    if (!save_before_quitting()) {
        event->ignore();
        return;
    }
    event->accept();
}
