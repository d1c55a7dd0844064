/*
 * Tests the main window's parts one by one, each built from a Workspace on a throwaway vault and
 * only the widgets it takes, with no MainWindow around them. WindowState is checked for saving and
 * restoring geometry and for preloading the last note, ThemeController for reaching the title bar,
 * sidebar and editor, and TabbedEditorArea for where a chosen note opens. initTestCase moves
 * QSettings to test-only paths under a fixed organisation and application name, and init clears
 * them before every test, so a theme colour or last note set by one test never reaches the next.
 */
#include "base/app_settings.h"
#include "editor/note_editor.h"
#include "models/note_model.h"
#include "sidebar/search_manager.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "tabs/tabbed_editor_area.h"
#include "window/action_registry.h"
#include "window/custom_title_bar.h"
#include "window/theme_controller.h"
#include "window/window_state.h"
#include "workspace/workspace.h"

#include "support/cout_capture.h"
#include "support/shown.h"
#include "support/vault_fixture.h"

#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTreeView>
#include <QtTest>

// The main window's parts on their own, each given only what it needs.
class TestWindowParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void stateKeeperRemembersGeometry();
    void preloadSelectsTheNoteQuietly();
    void themeReachesEveryTarget_data();
    void themeReachesEveryTarget();
    void noteSelection();
};

void TestWindowParts::initTestCase()
{
    // QStandardPaths test mode gives QSettings a location apart from the user's real settings.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
}

void TestWindowParts::init()
{
    // Runs before each test function, wiping whatever the previous one stored.
    QSettings().clear();
}

// The first window and its parts live in an inner block, so they are destroyed before the second
// set is built from the same vault.
void TestWindowParts::stateKeeperRemembersGeometry()
{
    VaultFixture vault;
    CoutCapture out;
    {
        Workspace workspace(vault.root());
        QMainWindow window;
        Sidebar sidebar(&workspace.store());
        TabbedEditorArea tabs(workspace);
        QSplitter splitter; // the sidebar's width is not at stake here
        WindowState state(window, workspace, splitter, sidebar, tabs);
        window.resize(700, 500);
        state.save_window_state();
    }
    // A fresh ConfigManager reads the vault's configuration back, proving the geometry reached
    // storage and not just memory.
    QVERIFY(!ConfigManager(vault.root()).get_window_geometry().isEmpty());

    Workspace workspace(vault.root());
    QMainWindow again;
    // Starting from a different size makes the check meaningful: if restore_state did nothing, the
    // window would stay 300 × 200.
    again.resize(300, 200);
    Sidebar sidebar(&workspace.store());
    TabbedEditorArea tabs(workspace);
    QSplitter splitter;
    WindowState state(again, workspace, splitter, sidebar, tabs);
    state.restore_state();
    QCOMPARE(again.size(), QSize(700, 500));
}

void TestWindowParts::preloadSelectsTheNoteQuietly()
{
    VaultFixture vault;
    vault.add(QStringLiteral("a.md"), "uno");
    vault.add(QStringLiteral("b.md"), "dos");
    // Written before the Workspace exists, as a previous session would have left it.
    ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("b.md"));

    CoutCapture out;
    Workspace workspace(vault.root());
    QMainWindow window;
    // Sidebar and tabs are owned by the window; WindowState only takes references, so the splitter
    // can live on the stack.
    auto *sidebar = new Sidebar(&workspace.store(), &window);
    auto *tabs = new TabbedEditorArea(workspace, &window);
    QSplitter splitter;
    WindowState state(window, workspace, splitter, *sidebar, *tabs);
    // Both spies exist before preload_initial_state, so no emission is missed.
    QSignalSpy ready(&state, &WindowState::ready);
    QSignalSpy selected(sidebar, &Sidebar::note_selected);

    state.preload_initial_state();
    QVERIFY(ready.wait());
    QCOMPARE(tabs->current_note_id(), QStringLiteral("b.md"));
    QCOMPARE(tabs->text_editor()->toPlainText(), QStringLiteral("dos")); // ready once the note is on screen
    // The tree shows the note by its name without the extension: "b.md" appears as "b".
    QCOMPARE(sidebar->tree_view()->currentIndex().data().toString(), QStringLiteral("b"));
    QCOMPARE(selected.size(), 0); // the note is not loaded a second time
}

// clang-format off
void TestWindowParts::themeReachesEveryTarget_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("sidebar_bg"); // custom colour in the settings; empty: none
    QTest::addColumn<QString>("in_title_bar");
    QTest::addColumn<QString>("in_sidebar");
    // With no custom colour, Dracula's own colour must reach the title bar and the sidebar's sheet
    // must hold a QTreeView rule; in the Light row the user's "#123456" must reach the sidebar
    // instead.
    QTest::newRow("nominal: theme colours") << "Dracula" << "" << "#282a36" << "QTreeView";
    QTest::newRow("nominal: the user's sidebar colour") << "Light" << "#123456" << "#f4f4f5" << "#123456";
}
// clang-format on

void TestWindowParts::themeReachesEveryTarget()
{
    QFETCH(QString, theme);
    QFETCH(QString, sidebar_bg);
    QFETCH(QString, in_title_bar);
    QFETCH(QString, in_sidebar);
    // Stored before the ThemeController is built, so the colour is there when the theme is
    // applied.
    QSettings().setValue(QStringLiteral("theme_custom_sidebar_bg"), sidebar_bg);
    VaultFixture vault;
    Workspace workspace(vault.root());
    QWidget window;
    auto *bar = new CustomTitleBar(&window);
    auto *sidebar = new Sidebar(&workspace.store(), &window);
    auto *tabs = new TabbedEditorArea(workspace, &window);
    SearchManager search(workspace.shared_store(), sidebar->tree_view(), sidebar->model());
    ThemeController applier(*sidebar, *bar, *tabs, search);
    QSignalSpy notices(&applier, &ThemeController::status_message);
    QVERIFY(shown(window, 800, 600));

    applier.switch_theme(theme);
    QVERIFY2(bar->styleSheet().contains(in_title_bar), qPrintable(bar->styleSheet()));
    QVERIFY2(sidebar->tree_view()->styleSheet().contains(in_sidebar), qPrintable(sidebar->tree_view()->styleSheet()));
    QCOMPARE(tabs->text_editor()->theme(), theme);
    // Exactly one status message per switch; the spy keeps its arguments, text and 2000, as one
    // QVariantList.
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0), (QVariantList{QStringLiteral("Tema cambiado a ") + theme, 2000}));
}

void TestWindowParts::noteSelection()
{
    VaultFixture vault;
    vault.add(QStringLiteral("a.md"), "uno");
    vault.add(QStringLiteral("sub/c.md"), "tres");
    Workspace workspace(vault.root());
    QWidget window;
    auto *tabs = new TabbedEditorArea(workspace, &window);
    auto load = [&](const QString &note_id) {
        // The spy watches whichever editor is current at the moment of the call, so it only
        // catches a load into that tab.
        QSignalSpy loaded(tabs->get_current_editor(), &EditorArea::note_loaded);
        tabs->open_from_tree(note_id, false, QString());
        QVERIFY(loaded.wait());
    };

    // The note left behind is saved, the chosen one takes the same tab.
    load(QStringLiteral("a.md"));
    tabs->text_editor()->textCursor().insertText(QStringLiteral("X"));
    load(QStringLiteral("sub/c.md"));
    // The cursor sits at the start after loading, so "X" lands before "uno"; switching notes must
    // have written it to disk.
    QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("a.md"))), QByteArray("Xuno"));
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->current_note_id(), QStringLiteral("sub/c.md"));
    QCOMPARE(AppSettings::last_note_for_vault(vault.root()), QStringLiteral("sub/c.md"));

    // Edits that cannot be saved stay in their tab; the chosen note opens in another.
    tabs->text_editor()->textCursor().insertText(QStringLiteral("Y"));
    // Removing the folder makes saving sub/c.md fail, since its file has nowhere to go.
    QDir(vault.path(QStringLiteral("sub"))).removeRecursively();
    // Captures what the failed save prints.
    CoutCapture out;
    tabs->open_from_tree(QStringLiteral("a.md"), false, QString());
    QCOMPARE(tabs->count(), 2);
    // The unsaved tab keeps index 0 with its text "Ytres"; a.md opens beside it and becomes
    // current.
    QCOMPARE(tabs->note_id_at(0), QStringLiteral("sub/c.md"));
    QCOMPARE(tabs->editor_at(0)->text_editor()->toPlainText(), QStringLiteral("Ytres"));
    QCOMPARE(tabs->current_note_id(), QStringLiteral("a.md"));
}

QTEST_MAIN(TestWindowParts)
#include "test_window_parts.moc"
