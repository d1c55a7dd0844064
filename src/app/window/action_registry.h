#pragma once

#include "window/window_layout.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class BackupController;
class ExportController;
class QAction;
class QMenuBar;
class QWidget;
class ThemeController;
class VaultCommands;
class Workspace;

// Every command of the window as a QAction, connected to the part that
// carries it out, and the menus that show them. The menu bar is never shown
// in the window; the title bar pops it up. The actions are added to the
// window, so their keys work while it is active; every editing command acts
// on the editor of the tab current when it is triggered. Made for one open
// vault: a new vault gets a new registry.
class ActionRegistry : public QObject
{
    Q_OBJECT

public:
    // The parts of the window the commands act on.
    struct Controllers
    {
        VaultCommands &vault;
        ThemeController &theme;
        ExportController &exports;
        BackupController &backups;
    };

    ActionRegistry(QWidget &window, Workspace &workspace, const WindowParts &parts, const Controllers &controllers,
                   QObject *parent = nullptr);
    ~ActionRegistry() override;

    QMenuBar *create_menus();
    // Takes every action out of the window at once, so that the keys of the
    // registry that replaces this one do not clash with them.
    void detach();

    QAction *act_new_vault = nullptr;
    QAction *act_open_vault = nullptr;
    QAction *act_new_note = nullptr;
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
    QAction *act_rename = nullptr;
    QAction *act_toggle_toolbar = nullptr;
    QAction *act_spelling = nullptr;
    QAction *act_zoom_in = nullptr;
    QAction *act_zoom_out = nullptr;
    QAction *act_page_zoom_in = nullptr;
    QAction *act_page_zoom_out = nullptr;
    QAction *act_bold = nullptr;
    QAction *act_italic = nullptr;
    QAction *act_strikethrough = nullptr;
    QAction *act_highlight = nullptr;
    QList<QAction *> act_headings;
    QAction *act_code_block = nullptr;
    QAction *act_close_tab = nullptr;
    QAction *act_next_tab = nullptr;
    QAction *act_previous_tab = nullptr;
    QAction *act_theme = nullptr;
    QAction *act_about = nullptr;

    void toggle_read_mode();
    // The mode button's icon and the format bar follow the current tab's mode.
    void update_mode_action_icon();
    void toggle_editor_toolbar(bool checked);
    void show_about();

Q_SIGNALS:
    // A notice for the status bar and how long to show it, in milliseconds;
    // 0 shows it until the next one, and an empty text clears the bar.
    void status_message(const QString &text, int timeout);

private:
    void create_actions();
    QAction *make_action(const QString &text, const QKeySequence &keys = QKeySequence());

    QWidget &m_window;
    Workspace &m_workspace;
    WindowParts m_parts;
    Controllers m_controllers;
    QList<QPointer<QAction>> m_made;
};
