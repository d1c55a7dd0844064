#pragma once

class MainWindow;
class QMenuBar;

// The window's commands: actions, their menus and their handlers. The menu
// bar is never shown in the window; the title bar pops it up.
class UiActionsMixin
{
public:
    void create_actions();
    QMenuBar *create_menus();

protected:
    ~UiActionsMixin() = default;

private:
    MainWindow &self();
};
