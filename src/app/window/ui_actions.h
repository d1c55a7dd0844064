#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CustomTitleBar;
class FormatToolbar;
class QAction;
class QMenuBar;
class QWidget;
class Sidebar;
class TabbedEditorArea;

// What the commands act on, and the window operations they need.
struct ActionTargets
{
    Sidebar *sidebar = nullptr;
    TabbedEditorArea *tabs = nullptr;
    FormatToolbar *toolbar = nullptr;
    CustomTitleBar *title_bar = nullptr;
    std::function<QString()> vault_path;
    std::function<bool()> is_draft;
    std::function<void(const QString &)> load_vault;
    std::function<void(const QString &)> switch_vault;
    std::function<void()> show_theme_dialog;
    // "Exportar PDF" for a note id (empty: none open), or the sidebar's selection.
    std::function<void(const QString &note_id)> export_note_pdf;
    // "Exportar Documento..." for the current tab; "Crear Respaldo...".
    std::function<void()> export_note_doc;
    std::function<void()> show_backup_dialog;
};

// The window's commands: actions, their menus and their handlers. The menu
// bar is never shown in the window; the title bar pops it up. The actions
// belong to the window, so their keys work while it is active; every
// editing command acts on the editor of the tab current when it is triggered.
class UiActionsMixin : public QObject
{
    Q_OBJECT

public:
    // `window` parents the actions and menus and is also the parent of this object.
    explicit UiActionsMixin(QWidget *window);

    void set_targets(const ActionTargets &targets);
    void create_actions();
    QMenuBar *create_menus();

    // The folder chosen in a directory dialog, or an empty string; replaceable
    // so tests need no real file dialog.
    std::function<QString(QWidget *parent, const QString &caption)> choose_folder;

    QAction *act_new_vault = nullptr;
    QAction *act_open_vault = nullptr;
    QAction *act_new_root = nullptr;
    QAction *act_new_folder_root = nullptr;
    QAction *act_new_child = nullptr;
    QAction *act_new_folder_child = nullptr;
    QAction *act_mode_toggle = nullptr;
    QAction *act_export_pdf = nullptr;
    QAction *act_export_doc = nullptr;
    QAction *act_backup = nullptr;
    QAction *act_attach = nullptr;
    QAction *act_save = nullptr;
    QAction *act_exit = nullptr;
    QAction *act_undo = nullptr;
    QAction *act_redo = nullptr;
    QAction *act_cut = nullptr;
    QAction *act_copy = nullptr;
    QAction *act_paste = nullptr;
    QAction *act_delete = nullptr;
    QAction *act_toggle_toolbar = nullptr;
    QAction *act_zoom_in = nullptr;
    QAction *act_zoom_out = nullptr;
    QAction *act_page_zoom_in = nullptr;
    QAction *act_page_zoom_out = nullptr;
    QAction *act_theme = nullptr;
    QAction *act_about = nullptr;

public Q_SLOTS:
    void new_vault();
    void open_vault();
    void save_as_vault();
    void on_save_triggered();
    void on_sidebar_note_selected(const QString &note_id, bool is_folder, const QString &title);
    void on_sidebar_action(const QString &action, const QString &note_id);
    void on_editor_status(const QString &text, int timeout);
    void toggle_read_mode();
    void update_mode_action_icon();
    void toggle_editor_toolbar(bool checked);
    void show_about();

Q_SIGNALS:
    // A notice for the status bar and how long to show it, in milliseconds;
    // 0 shows it until the next one, and an empty text clears the bar.
    void status_message(const QString &text, int timeout);

private:
    QAction *make_action(const QString &text, const QKeySequence &keys = QKeySequence());
    // A vault folder name typed by the user, trimmed; empty when cancelled or refused.
    QString ask_folder_name(const QString &title, const QString &label);

    QWidget *m_window;
    ActionTargets m_targets;
    QPointer<Sidebar> m_sidebar;
    QPointer<TabbedEditorArea> m_tabs;
    QPointer<FormatToolbar> m_toolbar;
    QList<QPointer<QAction>> m_made;
};
