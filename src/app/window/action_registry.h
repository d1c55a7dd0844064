#pragma once

#include "window/window_layout.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstddef>

class BackupController;
class ExportController;
class QAction;
class QMenuBar;
class QWidget;
class Sidebar;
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

    // Each command of the window, by what it does.
    enum class Command {
        NewVault,
        OpenVault,
        NewNote,
        NewRootNote,
        NewRootFolder,
        NewChildNote,
        NewChildFolder,
        ToggleMode,
        ExportPdf,
        ExportDocument,
        Backup,
        Attach,
        Save,
        Exit,
        Undo,
        Redo,
        Cut,
        Copy,
        Paste,
        Delete,
        Rename,
        ToggleToolbar,
        Spelling,
        ZoomIn,
        ZoomOut,
        PageZoomIn,
        PageZoomOut,
        Bold,
        Italic,
        Strikethrough,
        Highlight,
        Heading1,
        Heading2,
        Heading3,
        CodeBlock,
        CloseTab,
        NextTab,
        PreviousTab,
        Theme,
        About,
    };
    // The action of `command`; ToggleToolbar is made with the menus, nullptr before.
    QAction *action(Command command) const { return m_actions.at(std::size_t(command)); }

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
    // The action of `command`, its keys working anywhere in the window.
    QAction *make_action(Command command, const QString &text, const QKeySequence &keys = QKeySequence());
    // The action of `command`, its key working only in the tree, where it runs `run` on the sidebar.
    QAction *make_tree_action(Command command, const QString &text, const QKeySequence &key, void (Sidebar::*run)());

    QWidget &m_window;
    Workspace &m_workspace;
    WindowParts m_parts;
    Controllers m_controllers;
    std::array<QPointer<QAction>, std::size_t(Command::About) + 1> m_actions;
};
