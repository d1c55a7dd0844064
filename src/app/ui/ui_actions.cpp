#include "ui/ui_actions.h"

#include "ui/main_window.h"

#include <QMenuBar>
#include <QStatusBar>

#include <iostream>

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

void UiActionsMixin::on_sidebar_note_selected(const QString &note_id, bool, const QString &title)
{
    // The current tab loads the chosen note here; until then the choice is shown.
    self().statusBar()->showMessage(QStringLiteral("Seleccionado: %1").arg(title.isEmpty() ? note_id : title), 2000);
}

void UiActionsMixin::on_sidebar_action(const QString &action, const QString &note_id)
{
    std::cout << "DEBUG: sidebar action " << action.toStdString() << " for " << note_id.toStdString() << std::endl;
}
