#pragma once

class BacklinksPanel;
class CustomTitleBar;
class FormatToolbar;
class QMainWindow;
class QSplitter;
class SearchManager;
class QWidget;
class Sidebar;
class TabbedEditorArea;
class Workspace;

// The widgets of the main window's layout, owned by the window through their
// Qt parents.
struct WindowParts
{
    CustomTitleBar *title_bar = nullptr;
    QSplitter *splitter = nullptr;
    Sidebar *sidebar = nullptr;
    TabbedEditorArea *tabbed_editor = nullptr;
    FormatToolbar *editor_toolbar = nullptr;
    SearchManager *search_manager = nullptr; // made by the window, which holds the shared store
    BacklinksPanel *backlinks = nullptr; // under the tree, in the sidebar
};

// Builds the main window's layout as its central widget: title bar, format
// tool bar, then the splitter with the sidebar and the note tabs; the status
// bar below. The window connects the parts to its handlers.
class WindowLayout
{
public:
    WindowLayout() = delete;

    static WindowParts setup_ui(QMainWindow *window, Workspace *workspace);
};
