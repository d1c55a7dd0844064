#pragma once

#include <QString>

class MainWindow;

// The main window's memory across runs and the hand-over of the first note:
// geometry and dock state in the vault's config.json, the note preloaded
// before the window is shown.
class UiStateMixin
{
public:
    void restore_state();
    // Writes geometry, state and the current tab's note id in one save.
    void save_window_state();
    void preload_initial_state();
    void _on_preload_finished(bool success);

protected:
    ~UiStateMixin() = default;

private:
    MainWindow &self();
    void start_preload(const QString &note_id);
    QString m_preloaded_note_id;
};
