#pragma once

class CustomTitleBar;
class FileManager;
class QLabel;
class QMainWindow;
class QSplitter;
class QWidget;
class Sidebar;

// The widgets of the main window's layout, owned by the window through their
// Qt parents.
struct WindowParts
{
    CustomTitleBar *title_bar = nullptr;
    QSplitter *splitter = nullptr;
    Sidebar *sidebar = nullptr;
    QWidget *tabbed_editor = nullptr;
    QLabel *editor_placeholder = nullptr;
};

// Builds the main window's layout as its central widget: title bar, then the
// splitter with the sidebar and the editing area; the status bar below. The
// window connects the parts to its handlers.
class UiSetupMixin
{
public:
    UiSetupMixin() = delete;

    static WindowParts setup_ui(QMainWindow *window, FileManager *fm);
};
