#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ConfigManager;
class FileManager;
class QMainWindow;
class Sidebar;
class TabbedEditorArea;

// The main window's memory across runs and the hand-over of the first note:
// geometry and dock state in the vault's config.json, the note preloaded
// before the window is shown. Works on any QMainWindow, given the vault's
// stores and the widgets that show the preloaded note.
class UiStateMixin : public QObject
{
    Q_OBJECT

public:
    // `window` is also the parent.
    explicit UiStateMixin(QMainWindow *window);

    void set_stores(FileManager *fm, ConfigManager *config_manager);
    void set_widgets(Sidebar *sidebar, TabbedEditorArea *tabs);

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

    QMainWindow *m_window;
    FileManager *m_fm = nullptr;
    ConfigManager *m_config_manager = nullptr;
    QPointer<Sidebar> m_sidebar;
    QPointer<TabbedEditorArea> m_tabs;
    QMetaObject::Connection m_preload_connection;
};
