#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMenuBar;
class QWidget;
class TabbedEditorArea;

// The window's commands: actions, their menus and their handlers. The menu
// bar is never shown in the window; the title bar pops it up.
class UiActionsMixin : public QObject
{
    Q_OBJECT

public:
    // `window` parents the menus and is also the parent of this object.
    explicit UiActionsMixin(QWidget *window);

    QMenuBar *create_menus();
    // The tabs the commands act on, and where to read the open vault's path.
    void set_targets(TabbedEditorArea *tabs, std::function<QString()> vault_path);

public Q_SLOTS:
    void on_sidebar_note_selected(const QString &note_id, bool is_folder, const QString &title);
    void on_sidebar_action(const QString &action, const QString &note_id);
    void on_editor_status(const QString &text, int timeout);

Q_SIGNALS:
    // A notice for the status bar and how long to show it, in milliseconds;
    // 0 shows it until the next one, and an empty text clears the bar.
    void status_message(const QString &text, int timeout);

private:
    QWidget *m_window;
    QPointer<TabbedEditorArea> m_tabs;
    std::function<QString()> m_vault_path;
};
