/*
 * Builds the main window's contents for setup_ui, which both the constructor and switch_vault
 * call. The layout is a zero-margin vertical one: the custom title bar on top and a horizontal
 * splitter below it holding the sidebar and the editor area. It wires the title-bar buttons and
 * the sidebar signals to the window, hands the hidden menu bar to the title bar, and finally
 * restores the saved geometry and dock state. It reads window.fm and window.config_manager, so
 * both stores must be open first.
 */
#include "ui/ui_setup.h"

#include "ui/custom_title_bar.h"
#include "ui/main_window.h"
#include "ui/sidebar.h"

#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

MainWindow &UiSetupMixin::self()
{
    return static_cast<MainWindow &>(*this);
}

void UiSetupMixin::setup_ui()
{
    MainWindow &window = self();
    auto *container = new QWidget(&window);
    auto *layout = new QVBoxLayout(container);
    // With zero margins and spacing, the title bar sits flush with the frameless window's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    window.title_bar = new CustomTitleBar(&window);
    window.title_bar->set_toggle_maximize_restore([&window] { window.toggle_maximize_restore(); });
    QObject::connect(window.title_bar, &CustomTitleBar::minimize_clicked, &window, &QWidget::showMinimized);
    QObject::connect(window.title_bar, &CustomTitleBar::maximize_clicked, &window, &MainWindow::toggle_maximize_restore);
    QObject::connect(window.title_bar, &CustomTitleBar::close_clicked, &window, &QWidget::close);
    QObject::connect(window.title_bar, &CustomTitleBar::sidebar_toggle_clicked, &window,
                     [&window] { window.sidebar->setVisible(!window.sidebar->isVisible()); });
    layout->addWidget(window.title_bar);

    window.splitter = new QSplitter(Qt::Horizontal, container);
    // Non-opaque resize draws only a rubber band while the handle is dragged and resizes the panes
    // on release.
    window.splitter->setOpaqueResize(false);

    window.sidebar = new Sidebar(window.fm.get(), window.splitter);
    // Mix-in members are not QObject slots: lambdas with the window as context.
    QObject::connect(window.sidebar, &Sidebar::note_selected, &window,
                     [&window](const QString &id, bool is_folder, const QString &title) {
                         window.on_sidebar_note_selected(id, is_folder, title);
                     });
    QObject::connect(window.sidebar, &Sidebar::action_requested, &window,
                     [&window](const QString &action, const QString &id) { window.on_sidebar_action(action, id); });
    // on_open_in_new_tab is a MainWindow member, so it connects directly without a lambda.
    QObject::connect(window.sidebar, &Sidebar::open_in_new_tab, &window, &MainWindow::on_open_in_new_tab);

    // The editor tabs take this place.
    window.tabbed_editor = new QWidget(window.splitter);
    window.tabbed_editor->setAccessibleName(QStringLiteral("Área de edición"));
    auto *editor_layout = new QVBoxLayout(window.tabbed_editor);
    window.editor_placeholder = new QLabel(QStringLiteral("Sin nota abierta"), window.tabbed_editor);
    window.editor_placeholder->setAlignment(Qt::AlignCenter);
    editor_layout->addWidget(window.editor_placeholder);

    // The search box joins the title bar here, and the mode action after it.
    window.create_actions();
    window.title_bar->set_menu_bar(window.create_menus());
    // The format tool bar goes here, between the title bar and the splitter.

    window.splitter->addWidget(window.sidebar);
    window.splitter->addWidget(window.tabbed_editor);
    // Starting widths for the sidebar and the editor area; the splitter scales them in proportion
    // to its real width.
    window.splitter->setSizes({300, 700});
    // Stretch 1 gives the splitter all the height the title bar leaves.
    layout->addWidget(window.splitter, 1);
    window.setCentralWidget(container);
    // Called for its side effect: statusBar creates the status bar on first use, so later messages
    // have somewhere to appear.
    window.statusBar();
    // The new bar copies the title, because earlier setWindowTitle calls could not reach it.
    window.title_bar->set_title(window.windowTitle());

    // Comes last, so geometry and dock state are applied once every widget exists.
    window.restore_state();
}
