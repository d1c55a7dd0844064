/*
 * Builds the main window's widget tree in one call and returns the pointers the window later
 * connects to its handlers. A title bar and the format toolbar sit above a horizontal splitter
 * that holds the sidebar, with the backlinks panel at its bottom, and the tabbed editor. Every
 * widget gets a Qt parent, so the window owns them all; search_manager is left null here.
 */
#include "window/window_layout.h"

#include "sidebar/backlinks_panel.h"

#include "sidebar/sidebar.h"
#include "tabs/format_toolbar.h"
#include "tabs/tabbed_editor_area.h"
#include "window/custom_title_bar.h"
#include "workspace/workspace.h"

#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

WindowParts WindowLayout::setup_ui(QMainWindow *window, Workspace *workspace)
{
    WindowParts parts;
    auto *container = new QWidget(window);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    parts.title_bar = new CustomTitleBar(window);
    layout->addWidget(parts.title_bar);

    parts.splitter = new QSplitter(Qt::Horizontal, container);
    // With opaque resize off, the panes are resized only when the handle is released, not on every
    // move.
    parts.splitter->setOpaqueResize(false);
    parts.sidebar = new Sidebar(&workspace->store(), parts.splitter);
    parts.backlinks = new BacklinksPanel(parts.sidebar);
    parts.sidebar->add_bottom_panel(parts.backlinks);

    parts.tabbed_editor = new TabbedEditorArea(*workspace, parts.splitter);

    // Has to come after the tabbed editor, because the toolbar is bound to that area's text
    // editor.
    parts.editor_toolbar = new FormatToolbar(container, parts.tabbed_editor->text_editor());
    parts.editor_toolbar->setFloatable(false);
    parts.editor_toolbar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(parts.editor_toolbar);

    parts.splitter->addWidget(parts.sidebar);
    parts.splitter->addWidget(parts.tabbed_editor);
    // A starting 3:7 share; the splitter scales these numbers to its real width.
    parts.splitter->setSizes({300, 700});
    // Stretch 1 gives the splitter all the spare height, so the title bar and toolbar keep their
    // own height.
    layout->addWidget(parts.splitter, 1);
    window->setCentralWidget(container);
    // No size grip: dragging the corner is the window's own resize, which
    // keeps the window's size rather than going below its minimum.
    window->statusBar()->setSizeGripEnabled(false);
    return parts;
}
