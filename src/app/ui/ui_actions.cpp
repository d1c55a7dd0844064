#include "ui/ui_actions.h"

#include "ui/main_window.h"

#include <QMenuBar>

MainWindow &UiActionsMixin::self()
{
    return static_cast<MainWindow &>(*this);
}

void UiActionsMixin::create_actions()
{
    // The window's commands and their key sequences are created here.
}

QMenuBar *UiActionsMixin::create_menus()
{
    // Parented to the window but never placed in it: the title bar shows its
    // menus as a pop-up.
    auto *menu_bar = new QMenuBar(&self());
    menu_bar->setVisible(false);
    return menu_bar;
}
