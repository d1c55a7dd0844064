#pragma once

#include <QObject>
#include <QString>

class QMainWindow;
class Sidebar;
class TabbedEditorArea;
class Workspace;

// The main window's memory across runs and the hand-over of the first note:
// geometry and dock state in the vault's config.json, the note preloaded
// before the window is shown. Works on any QMainWindow, given the vault's
// workspace and the widgets that show the preloaded note.
class WindowState : public QObject
{
    Q_OBJECT

public:
    WindowState(QMainWindow &window, Workspace &workspace, Sidebar &sidebar, TabbedEditorArea &tabs,
                QObject *parent = nullptr);

    void restore_state();
    // Writes geometry, state and the current tab's note id in one save.
    void save_window_state();
    // Finds the note to show first (the last opened one, else the vault's
    // first), loads it into the current tab and announces ready() once the
    // tab has loaded it.
    void preload_initial_state();

public Q_SLOTS:
    void _on_preload_finished(bool success);

Q_SIGNALS:
    void ready();

private:
    void start_preload(const QString &note_id);

    QMainWindow &m_window;
    Workspace &m_workspace;
    Sidebar &m_sidebar;
    TabbedEditorArea &m_tabs;
    QMetaObject::Connection m_preload_connection;
};
