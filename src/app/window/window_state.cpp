#include "window/window_state.h"

#include "base/log_line.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "tabs/tabbed_editor_area.h"
#include "window/window_resize.h"
#include "workspace/workspace.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

WindowState::WindowState(QMainWindow &window, Workspace &workspace, Sidebar &sidebar, TabbedEditorArea &tabs,
                         QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_workspace(workspace)
    , m_sidebar(sidebar)
    , m_tabs(tabs)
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
}

void WindowState::save_window_state()
{
    std::optional<QString> note_id;
    if (!m_tabs.current_note_id().isEmpty())
        note_id = m_tabs.current_note_id();
    m_workspace.config().set_window_state(m_window.saveGeometry(), m_window.saveState(), note_id);
}

void WindowState::preload_initial_state()
{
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

void WindowState::start_preload(const QString &note_id)
{
    EditorArea *pane = m_tabs.get_current_editor();
    if (!pane) {
        Q_EMIT ready();
        return;
    }
    m_preload_connection = connect(pane, &EditorArea::note_loaded, this, &WindowState::_on_preload_finished);
    m_tabs.load_note(note_id, false, note_id.section(QLatin1Char('/'), -1));
}

void WindowState::_on_preload_finished(bool)
{
    disconnect(m_preload_connection);
    if (!m_tabs.current_note_id().isEmpty()) {
        // Blocked, so selecting the row does not load the note a second time.
        const QSignalBlocker blocker(&m_sidebar);
        m_sidebar.select_note(m_tabs.current_note_id());
    }
    Q_EMIT ready();
}
