#pragma once

#include <QString>

class MainWindow;
class QMenuBar;

// The window's commands: actions, their menus and their handlers. The menu
// bar is never shown in the window; the title bar pops it up.
class UiActionsMixin
{
public:
    void create_actions();
    QMenuBar *create_menus();

    void on_sidebar_note_selected(const QString &note_id, bool is_folder, const QString &title);
    void on_sidebar_action(const QString &action, const QString &note_id);

protected:
    ~UiActionsMixin() = default;

private:
    MainWindow &self();
};
