#include "window/window_state.h"

#include "base/log_line.h"
#include "editor/note_editor.h"
#include "editor/view_place.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "storage/note_title.h"
#include "tabs/editor_area.h"
#include "tabs/tabbed_editor_area.h"
#include "window/restored_places.h"
#include "window/window_resize.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <utility>

WindowState::WindowState(QMainWindow &window, Workspace &workspace, QSplitter &splitter, Sidebar &sidebar,
                         TabbedEditorArea &tabs, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_workspace(workspace)
    , m_splitter(splitter)
    , m_sidebar(sidebar)
    , m_tabs(tabs)
    , m_places(new RestoredPlaces(this))
{
}

void WindowState::restore_state()
{
    const ConfigManager &config = m_workspace.config();
    const QByteArray geometry = config.get_window_geometry();
    const QByteArray state = config.get_window_state();
    if (!geometry.isEmpty() && m_window.restoreGeometry(geometry)) {
        // The remembered geometry comes from a file of the vault: it may
        // put the window off every screen, or make it larger than all of them.
        QList<QRect> screens;
        if (const QScreen *primary = QGuiApplication::primaryScreen())
            screens << primary->availableGeometry();
        for (const QScreen *screen : QGuiApplication::screens())
            screens << screen->availableGeometry();
        if (!m_window.isMaximized() && !m_window.isFullScreen())
            m_window.setGeometry(WindowResize::fit_to_screens(m_window.geometry(), screens));
    } else if (const QScreen *screen = m_window.screen())
        m_window.move(screen->availableGeometry().center() - m_window.rect().center());
    if (!state.isEmpty())
        m_window.restoreState(state);
    // The splitter's width is known once it is laid out on screen; set
    // before, the sidebar's share would be scaled to it.
    m_sidebar_width = config.get_window_session().sidebar_width;
    if (m_sidebar_width)
        m_splitter.installEventFilter(this);
}

bool WindowState::eventFilter(QObject *watched, QEvent *event)
{
    // Before the splitter's own handling: it lays out the sizes set here.
    if (watched == &m_splitter && event->type() == QEvent::Resize && m_sidebar_width)
        apply_sidebar_width();
    return QObject::eventFilter(watched, event);
}

void WindowState::apply_sidebar_width()
{
    const int at = m_splitter.indexOf(&m_sidebar);
    const int room = m_splitter.width() - m_splitter.handleWidth();
    if (at < 0 || m_splitter.count() != 2 || room <= 0)
        return;
    const int width = std::clamp(*m_sidebar_width, 1, std::max(1, room - minimum_editor_width));
    QList<int> sizes{room - width, room - width};
    sizes[at] = width;
    m_splitter.setSizes(sizes);
    m_sidebar_width.reset();
    m_splitter.removeEventFilter(this);
}

void WindowState::save_window_state()
{
    m_workspace.config().set_window_state(m_window.saveGeometry(), m_window.saveState(), current_session());
}

WindowSession WindowState::current_session() const
{
    WindowSession session;
    for (int index = 0; index < m_tabs.count(); ++index) {
        const EditorArea *pane = m_tabs.editor_at(index);
        const std::optional<QString> note_id = pane ? pane->current_note_id() : std::nullopt;
        // An empty tab or a folder's page is nothing to come back to.
        if (!note_id)
            continue;
        if (index == m_tabs.tab_widget()->currentIndex())
            session.current = int(session.tabs.size());
        // A place not put back yet is still the place the user left.
        const int top_block = m_places->waiting(*pane).value_or(ViewPlace::top_block(*pane->text_editor()));
        session.tabs.append({*note_id, top_block});
    }
    // A hidden or collapsed sidebar is not remembered: the next start shows
    // the tree at the width it had before.
    const int at = m_splitter.indexOf(&m_sidebar);
    if (at >= 0 && !m_sidebar.isHidden() && m_splitter.sizes().value(at) > 0)
        session.sidebar_width = m_splitter.sizes().value(at);
    return session;
}

WindowSession WindowState::restorable_session() const
{
    const WindowSession stored = m_workspace.config().get_window_session();
    const FileManager &store = m_workspace.store();
    WindowSession kept;
    for (int index = 0; index < stored.tabs.size(); ++index) {
        const WindowSession::Tab &tab = stored.tabs.at(index);
        // The file may name anything: only a note of this vault that is still there is opened.
        if (!tab.note_id.endsWith(QLatin1String(".md")) || !store.is_vault_id(tab.note_id)
            || !store.file_exists(tab.note_id))
            continue;
        // A current tab whose note is gone hands over to the next tab, as
        // when it is closed.
        if (kept.current < 0 && stored.current >= 0 && index >= stored.current)
            kept.current = int(kept.tabs.size());
        kept.tabs.append(tab);
    }
    if (kept.current < 0 && !kept.tabs.isEmpty())
        kept.current = stored.current >= 0 ? int(kept.tabs.size()) - 1 : 0;
    return kept;
}

void WindowState::preload_initial_state()
{
    m_restoring = restorable_session();
    if (!m_restoring.tabs.isEmpty()) {
        const WindowSession::Tab current = m_restoring.tabs.at(m_restoring.current);
        log_line(QStringLiteral("DEBUG: Restoring %1 tab(s), current: %2. Starting preload...")
                     .arg(m_restoring.tabs.size())
                     .arg(current.note_id));
        start_preload(current.note_id, current.top_block);
        return;
    }

    const QString last = m_workspace.last_note().value_or(QString());
    if (!last.isEmpty() && m_workspace.store().file_exists(last)) {
        log_line(QStringLiteral("DEBUG: Found last note: %1. Starting preload...").arg(last));
        start_preload(last);
        return;
    }

    log_line(QStringLiteral("DEBUG: Last note '%1' not found. Searching for fallback...").arg(last));
    if (const std::optional<QString> fallback = m_workspace.store().find_first_note()) {
        log_line(QStringLiteral("DEBUG: Found fallback note: %1. Preloading...").arg(*fallback));
        start_preload(*fallback);
        return;
    }
    log_line(QStringLiteral("DEBUG: No notes found in vault. Ready immediately."));
    Q_EMIT ready();
}

void WindowState::start_preload(const QString &note_id, int top_block)
{
    EditorArea *pane = m_tabs.get_current_editor();
    if (!pane) {
        m_restoring = WindowSession();
        Q_EMIT ready();
        return;
    }
    m_preload_connection = connect(pane, &EditorArea::note_loaded, this, &WindowState::_on_preload_finished);
    m_tabs.load_note(note_id, false, NoteTitle::of(note_id));
    m_places->add(*pane, note_id, top_block);
}

void WindowState::_on_preload_finished()
{
    disconnect(m_preload_connection);
    if (!m_tabs.current_note_id().isEmpty()) {
        // Blocked, so selecting the row does not load the note a second time.
        const QSignalBlocker blocker(&m_sidebar);
        m_sidebar.select_note(m_tabs.current_note_id());
    }
    Q_EMIT ready();
    // The window waited for the current tab only; the others load behind it.
    open_other_tabs();
}

void WindowState::open_other_tabs()
{
    const WindowSession session = std::exchange(m_restoring, WindowSession());
    EditorArea *current = m_tabs.get_current_editor();
    if (session.tabs.size() < 2 || !current)
        return;
    int before = 0; // the tabs before the current one go in ahead of it, in their order
    for (int index = 0; index < session.tabs.size(); ++index) {
        const WindowSession::Tab &tab = session.tabs.at(index);
        // Opened meanwhile (the current tab, a recovered note): it stays as it is.
        if (index == session.current || m_tabs.index_of_note(tab.note_id) >= 0)
            continue;
        const QString title = NoteTitle::of(tab.note_id);
        EditorArea *pane = m_tabs.create_new_tab(title, tab.note_id, index < session.current ? before++ : -1);
        pane->load_note(tab.note_id, false, title);
        m_places->add(*pane, tab.note_id, tab.top_block);
    }
    // Each load took its note for the last opened one; the current tab's is.
    if (const std::optional<QString> note_id = current->current_note_id())
        m_workspace.remember_last_note(*note_id);
}
