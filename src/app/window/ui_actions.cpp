#include "window/ui_actions.h"

#include "base/log_line.h"

#include <QMenuBar>

UiActionsMixin::UiActionsMixin(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

QMenuBar *UiActionsMixin::create_menus()
{
    // Parented to the window but never placed in it: the title bar shows its
    // menus as a pop-up.
    auto *menu_bar = new QMenuBar(m_window);
    menu_bar->setVisible(false);
    return menu_bar;
}

void UiActionsMixin::on_sidebar_note_selected(const QString &note_id, bool, const QString &title)
{
    Q_EMIT status_message(QStringLiteral("Seleccionado: %1").arg(title.isEmpty() ? note_id : title), 2000);
}

void UiActionsMixin::on_sidebar_action(const QString &action, const QString &note_id)
{
    log_line(QStringLiteral("DEBUG: sidebar action %1 for %2").arg(action, note_id));
}
