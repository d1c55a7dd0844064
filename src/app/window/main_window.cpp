/*
 * Holds one vault at a time and swaps it in place. enter_vault calls tear_down_vault on the old
 * parts, creates a fresh Workspace on the shared RecoveryWriter, and has build_ui wire the
 * sidebar, tabs, search, quick switcher and controllers, all parented under the new central
 * widget. Every way out of a vault (open_vault, force_quit, closeEvent) first passes
 * prepare_to_leave, which ends in save_all_or_ask. The recovery offer is armed by the ready signal
 * and by enter_vault, and is shown only once the window is visible. A frameless resize is tracked
 * from the mouse press position, the geometry at the press, and the edges hit.
 */
#include "window/main_window.h"

#include "base/background.h"
#include "links/link_index.h"
#include "models/note_model.h"
#include "sidebar/backlinks_panel.h"
#include "storage/note_title.h"
#include "window/link_controller.h"
#include "window/new_note.h"

#include "base/app_settings.h"
#include "base/asset_paths.h"
#include "base/log_line.h"
#include "dialogs/draft_leave_dialog.h"
#include "dialogs/modern_alert.h"
#include "dialogs/recovery_dialog.h"
#include "dialogs/unsaved_changes_dialog.h"
#include "editor/image_cache.h"
#include "editor/note_editor.h"
#include "sidebar/search_manager.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "storage/recovery_writer.h"
#include "switcher/quick_switcher.h"
#include "tabs/editor_area.h"
#include "tabs/format_toolbar.h"
#include "tabs/tabbed_editor_area.h"
#include "window/action_registry.h"
#include "window/backup_controller.h"
#include "window/custom_title_bar.h"
#include "window/export_controller.h"
#include "window/theme_controller.h"
#include "window/vault_commands.h"
#include "window/window_resize.h"
#include "window/window_state.h"
#include "window/word_count_controller.h"
#include "workspace/note_document.h"
#include "workspace/workspace.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

// Keeps a vault's workspace alive until the widgets made for it, which go
// later than it is replaced, are gone: children go in the order they were
// made, so this last one goes after every part before it.
class WorkspaceKeeper : public QObject
{
public:
    // Takes sole ownership of the workspace. When Qt deletes this object along with its parent,
    // the unique_ptr destroys the workspace.
    WorkspaceKeeper(std::unique_ptr<Workspace> workspace, QObject *parent)
        : QObject(parent)
        , m_workspace(std::move(workspace))
    {
    }

private:
    std::unique_ptr<Workspace> m_workspace;
};

} // namespace

// Order matters here. The recovery writer must exist before enter_vault, because every Workspace
// is built on it. m_state only exists once build_ui has run inside enter_vault.
MainWindow::MainWindow(const QString &vault_path, bool is_draft, Tray tray, QWidget *parent)
    : QMainWindow(parent)
{
    // With no system frame, the custom title bar and the mouse handlers below take over moving,
    // maximizing and resizing.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Dragging an edge stops here rather than crushing the panes.
    setMinimumSize(minimum_size);
    // This is only a first size; restore_state below may replace it with the saved geometry.
    resize(1200, 800);
    setWindowIcon(QIcon(asset_path(QStringLiteral("logo.png"))));

    // Unsaved edits are kept outside the vault against a crash; copies a
    // month old are of no more use to anyone.
    const RecoveryStore recoveries;
    recoveries.remove_older_than(QDateTime::currentDateTime().addDays(-recovery_days_kept));
    // One writer serves every vault this window opens; enter_vault passes the same pointer to each
    // new Workspace.
    m_recoveries = std::make_shared<RecoveryWriter>(recoveries);
    // VaultCommands is made once, with the window itself as its target, so tear_down_vault never
    // clears it.
    m_vault_commands = new VaultCommands(*this);

    // The label is parented to the window's status bar, not to the central widget, so it survives
    // vault switches. enter_vault only toggles its visibility.
    m_draft_label = new QLabel(draft_notice(), this);
    m_draft_label->setAccessibleName(QStringLiteral("Aviso de borrador"));
    m_draft_label->setVisible(false);
    statusBar()->addPermanentWidget(m_draft_label);

    // After the vault's first note is loaded and the window is on screen, so
    // the offer stands over the window rather than over the splash.
    connect(this, &MainWindow::ready, this, &MainWindow::offer_recovery_soon);

    // Builds the layout and every per-vault part; m_state is created inside it.
    enter_vault(vault_path, is_draft);
    if (m_state)
        m_state->restore_state();
    if (tray == Tray::FromSystem)
        setup_tray_icon();
}

// Members are destroyed before the QMainWindow base deletes its children. Without taking the
// central widget first, the workspace would go while the controllers and panes that refer to it
// still exist.
MainWindow::~MainWindow()
{
    // The parts go before the workspace they were made for.
    if (QWidget *central = takeCentralWidget())
        delete central;
    m_workspace.reset();
}

// For example, "/vaults/notes/" becomes "/vaults/notes" after cleanPath, and the title is "Nodra -
// notes".
QString MainWindow::title_for(const QString &vault_path, bool is_draft)
{
    if (is_draft)
        return QStringLiteral("Nodra - Borrador");
    // cleanPath drops a trailing separator, which would leave no name at all.
    return QStringLiteral("Nodra - ") + QFileInfo(QDir::cleanPath(vault_path)).fileName();
}

QString MainWindow::draft_notice()
{
    return QStringLiteral("Borrador: guarda tus notas con «Guardar Nota»");
}

void MainWindow::setWindowTitle(const QString &title)
{
    QMainWindow::setWindowTitle(title);
    // A screen reader says which vault is open.
    setAccessibleName(title);
}

const QString &MainWindow::vault_path() const
{
    return m_workspace->vault_path();
}

bool MainWindow::is_draft() const
{
    return m_workspace->is_draft();
}

QString MainWindow::remembered_theme() const
{
    // Reads the open vault's config. "Dark" is used both as the lookup default and when get yields
    // no value.
    return m_workspace->config().get(QStringLiteral("theme"), QStringLiteral("Dark")).value_or(QStringLiteral("Dark"));
}

// Returns at once when no vault is open, since the ranking needs its store.
void MainWindow::open_quick_switcher()
{
    if (!m_workspace)
        return;
    // The notes of the open tabs count as recent too, the current one first.
    TabbedEditorArea *tabs = m_parts.tabbed_editor;
    QStringList recent = m_recent_notes;
    // Walks the tabs from last to first. With m_recent_notes [a, b] and tabs [b, c, d] where d is
    // current, the loop gives [a, b, d, c] and the block below gives [d, a, b, c].
    for (int i = tabs->count() - 1; i >= 0; --i) {
        const QString id = tabs->note_id_at(i);
        if (!id.isEmpty() && !recent.contains(id))
            recent.append(id);
    }
    if (const QString current = tabs->current_note_id(); !current.isEmpty()) {
        recent.removeAll(current);
        recent.prepend(current);
    }
    // The lambda holds its own copy of the shared pointer, so the listing keeps the store alive
    // even if the vault is replaced while the task runs.
    const std::shared_ptr<const FileManager> store = m_workspace->shared_store();
    Background::run(
        Background::shared_pool(), this,
        [store] {
            QList<SwitcherRanking::Note> notes;
            for (const QString &id : store->note_ids())
                notes.append(SwitcherRanking::note_for(id, NoteTitle::of(id)));
            return notes;
        },
        [recent](MainWindow &window, const QList<SwitcherRanking::Note> &notes) {
            if (window.m_switcher)
                window.m_switcher->open(notes, recent);
        });
}

// Calling removeAll before prepend keeps each note once in the recent list, at the front.
void MainWindow::open_chosen_note(const QString &note_id, bool new_tab)
{
    m_recent_notes.removeAll(note_id);
    m_recent_notes.prepend(note_id);
    TabbedEditorArea *tabs = m_parts.tabbed_editor;
    if (new_tab)
        tabs->open_note_in_new_tab(note_id, false, NoteTitle::of(note_id));
    else
        tabs->open_from_tree(note_id, false, QString()); // saves the note it replaces, as a choice in the tree does
    // Focus goes to the text so the user can type right after choosing.
    if (EditorArea *area = tabs->get_current_editor())
        area->text_editor()->setFocus();
}

// Needs m_workspace set. Controllers get the central widget as parent, so tear_down_vault can
// dispose of the whole vault's UI by taking that one widget.
void MainWindow::build_ui()
{
    Workspace &workspace = *m_workspace;
    m_parts = WindowLayout::setup_ui(this, &workspace);
    QWidget *central = centralWidget();
    CustomTitleBar *bar = m_parts.title_bar;
    bar->set_toggle_maximize_restore([this] { toggle_maximize_restore(); });
    connect(bar, &CustomTitleBar::minimize_clicked, this, &QWidget::showMinimized);
    connect(bar, &CustomTitleBar::maximize_clicked, this, &MainWindow::toggle_maximize_restore);
    connect(bar, &CustomTitleBar::close_clicked, this, &QWidget::close);
    connect(bar, &CustomTitleBar::sidebar_toggle_clicked, this, &MainWindow::toggle_sidebar);

    Sidebar *sidebar = m_parts.sidebar;
    TabbedEditorArea *tabs = m_parts.tabbed_editor;
    m_parts.search_manager = new SearchManager(
        workspace.shared_store(), sidebar->tree_view(), sidebar->model(),
        [sidebar](const QModelIndex &current, const QModelIndex &previous) {
            sidebar->on_selection_changed(current, previous);
        },
        sidebar);
    bar->add_search_widget(m_parts.search_manager->get_widget());
    auto *find_in_vault = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    connect(find_in_vault, &QShortcut::activated, bar, &CustomTitleBar::focus_search);
    m_switcher = new QuickSwitcher(tabs);
    connect(m_switcher, &QuickSwitcher::chosen, this, &MainWindow::open_chosen_note);
    auto *switch_note = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(switch_note, &QShortcut::activated, this, &MainWindow::open_quick_switcher);
    // A chosen result opens in the current tab with the query marked in it,
    // once the note is in.
    connect(m_parts.search_manager, &SearchManager::result_chosen, this,
            [tabs](const QString &note_id, const QString &query) {
                EditorArea *area = tabs->get_current_editor();
                if (!area)
                    return;
                // The id check skips marking when another note replaced this one in the pane
                // before loading finished.
                const auto mark = [area, note_id, query] {
                    if (area->current_note_id() == note_id)
                        area->text_editor()->highlight_matches(query);
                };
                // The single-shot connection marks only the first load that completes, then
                // disconnects.
                if (area->is_loading())
                    connect(area, &EditorArea::note_loaded, area, mark, Qt::SingleShotConnection);
                else
                    mark();
            });

    // Construction order follows dependencies: ThemeController needs the search manager made
    // above, and ActionRegistry takes the four controllers, so it comes last.
    m_state = new WindowState(*this, workspace, *m_parts.splitter, *sidebar, *tabs, central);
    m_theme = new ThemeController(*sidebar, *bar, *tabs, *m_parts.search_manager, central);
    m_export = new ExportController(this, workspace, *sidebar, central);
    m_backup = new BackupController(this, workspace, central);
    m_links = new LinkController(*this, workspace, *tabs, *sidebar, *m_parts.backlinks, central);
    new WordCountController(*statusBar(), *tabs, central);
    m_actions
        = new ActionRegistry(*this, workspace, m_parts,
                             ActionRegistry::Controllers{*m_vault_commands, *m_theme, *m_export, *m_backup}, central);

    connect(sidebar, &Sidebar::note_selected, tabs, &TabbedEditorArea::open_from_tree);
    connect(sidebar, &Sidebar::open_in_new_tab, tabs,
            [tabs](const QString &note_id, bool is_folder, const QString &title) {
                tabs->open_note_in_new_tab(note_id, is_folder, title);
            });
    connect(sidebar, &Sidebar::note_created, m_links,
            [tabs, links = m_links](const QString &note_id) { open_created_note(*tabs, *links, note_id); });
    // Slots connected to one signal run in connection order. The workspace renames its documents
    // first, then the tabs follow the new id.
    connect(sidebar, &Sidebar::note_id_changed, &workspace, &Workspace::follow_rename);
    connect(sidebar, &Sidebar::note_id_changed, tabs, &TabbedEditorArea::follow_note_id);
    // After the documents and tabs follow: open notes are rewritten through them.
    connect(sidebar, &Sidebar::note_id_changed, m_links, &LinkController::on_renamed);
    // The link index hears of a deletion before the workspace forgets the note.
    connect(sidebar, &Sidebar::note_deleted, &workspace.links(), &LinkIndex::note_changed);
    connect(sidebar, &Sidebar::note_deleted, &workspace, &Workspace::forget);
    connect(sidebar, &Sidebar::export_pdf_requested, m_export, &ExportController::export_note_pdf);
    connect(tabs->tab_widget(), &QTabWidget::currentChanged, this, &MainWindow::on_tab_switched);

    connect(m_state, &WindowState::ready, this, &MainWindow::ready);
    // The vault's links are read once its first note is on screen.
    connect(m_state, &WindowState::ready, &workspace, &Workspace::start_indexing, Qt::SingleShotConnection);
    connect(tabs, &TabbedEditorArea::current_note_changed, m_links, &LinkController::refresh_backlinks);
    // Negative timeouts are clamped to 0, which QStatusBar treats as "keep until replaced".
    const auto show_status
        = [this](const QString &text, int timeout) { statusBar()->showMessage(text, std::max(timeout, 0)); };
    connect(m_theme, &ThemeController::status_message, this, show_status);
    connect(m_actions, &ActionRegistry::status_message, this, show_status);
    connect(m_export, &ExportController::status_message, this, show_status);
    connect(m_backup, &BackupController::status_message, this, show_status);
    connect(tabs, &TabbedEditorArea::status_message, this, show_status);

    bar->set_menu_bar(m_actions->create_menus());
    m_actions->update_mode_action_icon();
}

// If the offer fell due before the window was shown, it is queued from here. The zero-delay timer
// lets the show finish first.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_recovery_due)
        QTimer::singleShot(0, this, &MainWindow::offer_recovery_when_shown);
}

// Reached both from ready and from enter_vault. The flag keeps the offer pending until the window
// is visible.
void MainWindow::offer_recovery_soon()
{
    m_recovery_due = true;
    if (isVisible())
        QTimer::singleShot(0, this, &MainWindow::offer_recovery_when_shown);
}

// Both showEvent and offer_recovery_soon can queue this call. Clearing the flag lets only the
// first queued call open the dialog.
void MainWindow::offer_recovery_when_shown()
{
    if (!m_recovery_due || !isVisible())
        return;
    m_recovery_due = false;
    offer_recovery();
}

// Returns early when no vault is loaded.
void MainWindow::offer_recovery()
{
    if (!m_workspace)
        return;
    const FileManager &store = m_workspace->store();
    const RecoveryStore &recoveries = m_recoveries->store();
    QList<RecoveryStore::Entry> offered;
    QStringList names;
    for (const RecoveryStore::Entry &entry : recoveries.entries_for(store.root_path())) {
        // A copy of what the file holds anyway recovers nothing.
        const std::optional<QString> on_disk = store.read_note(entry.note_id);
        // A note missing on disk gives no value, so its copy is still offered.
        if (on_disk && *on_disk == entry.text) {
            recoveries.remove(store.root_path(), entry.note_id);
            continue;
        }
        offered << entry;
        names << NoteTitle::of(entry.note_id);
    }
    if (offered.isEmpty())
        return;
    switch (RecoveryDialog::ask(this, names)) {
    case RecoveryDialog::Choice::Recover:
        for (const RecoveryStore::Entry &entry : std::as_const(offered)) {
            // A note already open takes its text in its own tab, unless
            // that tab holds edits of its own: those are not replaced.
            TabbedEditorArea *tabs = m_parts.tabbed_editor;
            const int index = tabs->index_of_note(entry.note_id);
            // Such an entry is skipped, but its copy stays in the store for a later session.
            if (index >= 0 && tabs->editor_at(index)->has_unsaved_changes())
                continue;
            const QString title = NoteTitle::of(entry.note_id);
            // An open tab is reused; otherwise a new tab is created under the note's title.
            EditorArea *pane = index >= 0 ? tabs->editor_at(index) : tabs->create_new_tab(title, entry.note_id);
            pane->load_recovered(entry.note_id, title, entry.text);
            tabs->tab_widget()->setCurrentWidget(pane);
        }
        break;
    case RecoveryDialog::Choice::Discard:
        for (const RecoveryStore::Entry &entry : std::as_const(offered))
            recoveries.remove(store.root_path(), entry.note_id);
        break;
    // Later keeps every offered copy, so the next time this vault is opened they are offered
    // again.
    case RecoveryDialog::Choice::Later:
        break;
    }
}

// Each line reads "title: reason", one per note that save_all could not write.
bool MainWindow::save_all_or_ask()
{
    const QList<Workspace::Unsaved> unsaved = m_workspace->save_all();
    if (unsaved.isEmpty())
        return true;
    QStringList lines;
    for (const Workspace::Unsaved &note : unsaved)
        lines << QStringLiteral("%1: %2").arg(note.title, note.reason);
    // The dialog needs the window in front, even if it was hidden in the tray.
    show_normal_and_raise();
    if (!UnsavedChangesDialog::ask_discard(this, lines)) {
        statusBar()->showMessage(QStringLiteral("Hay notas que no se pudieron guardar."));
        return false;
    }
    m_workspace->discard_edits();
    return true;
}

bool MainWindow::prepare_to_leave()
{
    if (m_workspace->is_draft()) {
        // Any note file counts, readable or not; a draft is a small folder.
        const QList<NoteDocument *> open = m_workspace->documents();
        // hasNext is true as soon as one *.md file exists anywhere under the root. An empty draft
        // with no modified document skips the dialog.
        const bool holds_notes = QDirIterator(m_workspace->store().root_path(), {QStringLiteral("*.md")}, QDir::Files,
                                              QDirIterator::Subdirectories)
                                     .hasNext()
            || std::any_of(open.cbegin(), open.cend(),
                           [](const NoteDocument *document) { return document->is_modified(); });
        if (holds_notes) {
            show_normal_and_raise();
            switch (DraftLeaveDialog::ask(this)) {
            case DraftLeaveDialog::Choice::Cancel:
                return false;
            case DraftLeaveDialog::Choice::SaveAsVault:
                // Every edit is saved into the copy, or the user stays.
                return m_vault_commands->copy_draft().has_value();
            case DraftLeaveDialog::Choice::Discard:
                m_workspace->discard_edits();
                return true;
            }
        }
    }
    // Real vaults, and drafts holding nothing, go straight to the ordinary save.
    return save_all_or_ask();
}

bool MainWindow::open_vault(const QString &path)
{
    if (!prepare_to_leave())
        return false;
    enter_vault(path, false);
    return true;
}

// Does nothing when there is no vault. The order is: close the documents, detach the actions,
// clear the menus and toolbars, then remove the central widget and its parts.
void MainWindow::tear_down_vault()
{
    if (!m_workspace)
        return;
    // Nothing of the vault left acts from here on: no watch, no timer.
    m_workspace->close_all();
    if (m_actions)
        m_actions->detach();
    if (QMenuBar *own_menu_bar = QMainWindow::menuBar())
        own_menu_bar->clear();
    for (QToolBar *bar : findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly))
        removeToolBar(bar);
    QWidget *old = takeCentralWidget();
    if (old) {
        // The command that asked for the new vault may still be running in
        // one of the old parts: they go once it has returned. Kept as a
        // hidden child, they also go with the window if it goes first.
        new WorkspaceKeeper(std::move(m_workspace), old);
        // Reparenting to the window means that, if the window is deleted before the event loop
        // runs deleteLater, these parts are still deleted along with it.
        old->setParent(this);
        old->hide();
        old->deleteLater();
    }
    // If the workspace was moved into the keeper, this does nothing. With no central widget, it
    // destroys the workspace here.
    m_workspace.reset();
    // These pointers point into the widgets now scheduled for deletion, so they are cleared before
    // build_ui sets them again.
    m_parts = WindowParts();
    m_state = nullptr;
    m_theme = nullptr;
    m_actions = nullptr;
    m_export = nullptr;
    m_backup = nullptr;
    m_links = nullptr;
}

// Only real vaults are remembered as the last vault path. Teardown must come before the new
// Workspace, and build_ui must come before switch_theme, which uses m_theme.
void MainWindow::enter_vault(const QString &path, bool is_draft)
{
    if (!is_draft)
        AppSettings::set_last_vault_path(path);
    tear_down_vault();
    m_workspace = std::make_unique<Workspace>(path, is_draft, m_recoveries);
    // Pictures are cached by their link text, which means another picture
    // in another vault.
    ImageCache::instance().clear();
    build_ui();
    switch_theme(remembered_theme());
    setWindowTitle(title_for(path, is_draft));
    m_draft_label->setVisible(is_draft);
    // Arms the recovery offer for this vault. It is shown once the window is visible.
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

// m_is_maximized mirrors the state chosen here so the title bar can show the matching icon.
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

// A left press within resize_margin pixels of an edge starts a resize. The geometry and the global
// position are saved at the press, so each move is measured from there rather than step by step.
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

// While resizing, the new geometry comes from the total displacement since the press. When
// resized_geometry gives no value, the window keeps its current geometry. Otherwise, only the
// cursor shape changes, hinting at the edge under the pointer.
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

// Clearing the edges makes is_resizing false, so later moves only update the cursor.
void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_resize_edges = Qt::Edges();
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::setup_tray_icon()
{
    setup_tray_icon(QSystemTrayIcon::isSystemTrayAvailable());
}

// When no tray is available, no icon is made, m_tray_icon stays null, and closeEvent falls through
// to the normal leave path.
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
    // Quitting starts out not requested, so closing hides the window to the tray.
    m_force_quit = false;
}

// Only a plain activation toggles the window. A hidden or minimized window is shown; a visible one
// is hidden.
void MainWindow::on_tray_icon_activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (!isVisible() || isMinimized())
        show_normal_and_raise();
    else
        hide();
}

// showNormal undoes a minimize; raise and activateWindow bring the window in front of others.
void MainWindow::show_normal_and_raise()
{
    show();
    showNormal();
    raise();
    activateWindow();
}

// Setting the flag before quit lets closeEvent accept at once, without hiding to the tray or
// asking a second time.
void MainWindow::force_quit()
{
    if (!prepare_to_leave())
        return;
    m_force_quit = true;
    if (m_state)
        m_state->save_window_state();
    if (m_tray_icon)
        m_tray_icon->hide();
    QCoreApplication::quit();
}

// An index of -1 means no tab is left. The toolbar is rebound to the new tab's editor, and the
// vault remembers its note.
void MainWindow::on_tab_switched(int index)
{
    if (index < 0 || !m_parts.editor_toolbar)
        return;
    m_parts.editor_toolbar->set_text_editor(m_parts.tabbed_editor->text_editor());
    if (const std::optional<QString> note_id = m_parts.tabbed_editor->get_current_editor()->current_note_id())
        m_workspace->remember_last_note(*note_id);
}

// Closing follows one of three paths. A forced quit closes at once. With a visible tray icon, the
// window saves and hides. Otherwise it leaves only if prepare_to_leave agrees.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_force_quit) {
        event->accept();
        return;
    }
    m_state->save_window_state();
    if (m_tray_icon && m_tray_icon->isVisible()) {
        // Hidden, the window keeps any edit that could not be saved.
        m_workspace->save_all();
        event->ignore();
        hide();
        return;
    }
    if (!prepare_to_leave()) {
        event->ignore();
        return;
    }
    event->accept();
}
