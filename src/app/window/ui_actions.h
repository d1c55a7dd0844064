#pragma once

#include <QObject>
#include <QString>

class QMenuBar;
class QWidget;

// The window's commands: actions, their menus and their handlers. The menu
// bar is never shown in the window; the title bar pops it up.
class UiActionsMixin : public QObject
{
    Q_OBJECT

public:
    // `window` parents the menus and is also the parent of this object.
    explicit UiActionsMixin(QWidget *window);

    QMenuBar *create_menus();

public Q_SLOTS:
    void on_sidebar_note_selected(const QString &note_id, bool is_folder, const QString &title);
    void on_sidebar_action(const QString &action, const QString &note_id);

Q_SIGNALS:
    // A notice for the status bar and how long to show it, in milliseconds.
    void status_message(const QString &text, int timeout);

private:
    QWidget *m_window;
};
