#pragma once

#include "storage/config_manager.h"

#include <QObject>
#include <QString>

#include <optional>

class EditorArea;
class QMainWindow;
class QSplitter;
class RestoredPlaces;
class Sidebar;
class TabbedEditorArea;
class Workspace;

// The main window's memory across runs and the hand-over of the first note:
// geometry, dock state and the session (the open tabs, their view places,
// the sidebar's width) in the vault's config.json, the current note
// preloaded before the window is shown and the session's other tabs opened
// after. Works on any QMainWindow, given the vault's workspace and the
// widgets that show the notes.
class WindowState : public QObject
{
    Q_OBJECT

public:
    // Narrower, the editor beside a remembered sidebar would be of no use.
    static constexpr int minimum_editor_width = 200;

    WindowState(QMainWindow &window, Workspace &workspace, QSplitter &splitter, Sidebar &sidebar,
                TabbedEditorArea &tabs, QObject *parent = nullptr);

    // Geometry and state at once; the sidebar's width once the splitter is
    // laid out on screen.
    void restore_state();
    // Writes geometry, state, the current tab's note id and the session in one save.
    void save_window_state();
    // Finds the note to show first (the session's current tab, else the
    // last opened note, else the vault's first), loads it into the current
    // tab and announces ready() once the tab has loaded it; then opens the
    // session's other tabs around it.
    void preload_initial_state();

public Q_SLOTS:
    void _on_preload_finished();

Q_SIGNALS:
    void ready();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start_preload(const QString &note_id, int top_block = 0);
    // The remembered session less the notes that are no longer in the vault.
    WindowSession restorable_session() const;
    WindowSession current_session() const;
    void open_other_tabs();
    void apply_sidebar_width();

    QMainWindow &m_window;
    Workspace &m_workspace;
    QSplitter &m_splitter;
    Sidebar &m_sidebar;
    TabbedEditorArea &m_tabs;
    RestoredPlaces *m_places = nullptr;
    QMetaObject::Connection m_preload_connection;
    WindowSession m_restoring; // the session being brought back, its current tab first
    std::optional<int> m_sidebar_width; // waiting for the splitter to be laid out
};
