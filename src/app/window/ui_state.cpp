/*
 * Keeps the main window's geometry and dock state through ConfigManager and loads the first note
 * before the window announces ready. set_stores must come before restore_state, save_window_state
 * or preload_initial_state, since the stores are used without checks. preload_initial_state takes
 * the last opened note if the file manager still has it, else the first note found. ready is
 * emitted at once when there is nothing to load, or on the current editor's next note_loaded.
 */
#include "window/ui_state.h"

#include "base/log_line.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "tabs/tabbed_editor_area.h"

#include <QMainWindow>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

UiStateMixin::UiStateMixin(QMainWindow *window)
    : QObject(window)
    , m_window(window)
{
}

void UiStateMixin::set_stores(FileManager *fm, ConfigManager *config_manager)
{
    m_fm = fm;
    m_config_manager = config_manager;
}

void UiStateMixin::set_widgets(Sidebar *sidebar, TabbedEditorArea *tabs)
{
    m_sidebar = sidebar;
    m_tabs = tabs;
}

void UiStateMixin::restore_state()
{
    const QByteArray geometry = m_config_manager->get_window_geometry();
    const QByteArray state = m_config_manager->get_window_state();
    // With no saved geometry, the window is centred on its screen: it moves by the screen's centre
    // minus its own rect's centre.
    if (!geometry.isEmpty())
        m_window->restoreGeometry(geometry);
    else if (const QScreen *screen = m_window->screen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    if (!state.isEmpty())
        m_window->restoreState(state);
}

void UiStateMixin::save_window_state()
{
    // Stays nullopt, not an empty id, when no tab shows a note.
    std::optional<QString> note_id;
    if (m_tabs && !m_tabs->current_note_id().isEmpty())
        note_id = m_tabs->current_note_id();
    m_config_manager->set_window_state(m_window->saveGeometry(), m_window->saveState(), note_id);
}

void UiStateMixin::preload_initial_state()
{
    // A missing key gives an empty string, which sends the search to the fallback.
    const QString last = m_config_manager->get(QStringLiteral("last_opened_note"), QString()).value_or(QString());
    if (!last.isEmpty() && m_fm->file_exists(last)) {
        log_line(QStringLiteral("DEBUG: Found last note: %1. Starting preload...").arg(last));
        start_preload(last);
        return;
    }

    log_line(QStringLiteral("DEBUG: Last note '%1' not found. Searching for fallback...").arg(last));
    if (const std::optional<QString> fallback = m_fm->find_first_note()) {
        log_line(QStringLiteral("DEBUG: Found fallback note: %1. Preloading...").arg(*fallback));
        start_preload(*fallback);
        return;
    }
    log_line(QStringLiteral("DEBUG: No notes found in vault. Ready immediately."));
    Q_EMIT ready();
}

void UiStateMixin::start_preload(const QString &note_id)
{
    // Without a tab area or current editor there is no note_loaded to wait for, so ready comes at
    // once rather than never.
    EditorArea *pane = m_tabs ? m_tabs->get_current_editor() : nullptr;
    if (!pane) {
        Q_EMIT ready();
        return;
    }
    // Kept so the slot can disconnect after the first note_loaded; later loads in this pane emit
    // no further ready.
    m_preload_connection = connect(pane, &EditorArea::note_loaded, this, &UiStateMixin::_on_preload_finished);
    // The title is the id's last path segment: "work/ideas" gives "ideas".
    m_tabs->load_note(note_id, false, note_id.section(QLatin1Char('/'), -1));
}

void UiStateMixin::_on_preload_finished(bool)
{
    disconnect(m_preload_connection);
    // ready follows whether the load succeeded or not; only the sidebar selection needs a note in
    // the tab.
    if (m_tabs && !m_tabs->current_note_id().isEmpty() && m_sidebar) {
        // Blocked, so selecting the row does not load the note a second time.
        const QSignalBlocker blocker(m_sidebar);
        m_sidebar->select_note(m_tabs->current_note_id());
    }
    Q_EMIT ready();
}
