/*
 * Drives the whole main window through its public slots, synthetic mouse and key events and the
 * files it leaves on disk. Each test builds a window over a fresh temporary vault, sometimes
 * seeding notes and config.json values first, then checks the window's title, tray behaviour,
 * preload, edge resizing, vault switching, saving on switch or close, search marks and the quick
 * switcher. Three small helpers send mouse events and read or write vault files. Settings are
 * cleared once up front so values written by one test, such as last_vault_path, are the only ones
 * another test can see.
 */
#include "editor/image_cache.h"
#include "editor/note_editor.h"
#include "models/note_model.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "switcher/quick_switcher.h"
#include "tabs/editor_area.h"
#include "tabs/format_toolbar.h"
#include "tabs/tabbed_editor_area.h"
#include "window/custom_title_bar.h"
#include "window/main_window.h"
#include "workspace/workspace.h"

#include "support/cout_capture.h"
#include "support/started_window.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Builds a mouse event at a point local to target and delivers it at once with sendEvent, so the
// window's handlers have run by the time this returns.
void send_mouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The global position is the widget's origin mapped to the screen plus the local offset, which
    // keeps local and global coordinates consistent for handlers that use either one.
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(QPoint(0, 0)) + local), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Creates any missing parent folders first, so nested note paths such as sub/b.md or
// Proyectos/Lunes.md can be written. With no bytes given, it leaves an empty file.
void write(const QString &path, const QByteArray &bytes = QByteArray())
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // On failure, QVERIFY returns from this helper, not from the calling test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns the marker text instead of an empty array when the file cannot be opened, so a missing
// file never compares equal to an empty note.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs each private slot in declaration order. The slots ending in _data supply the rows
// that the slot of the same name then runs once per row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void title_data();
    void title();
    void newWindowShowsItsVault();
    void closeWithoutTrayEndsTheProgram();
    void closeWithTrayHidesAndSavesState();
    void trayClickTogglesTheWindow();
    void preload_data();
    void preload();
    void edgeResizing_data();
    void edgeResizing();
    void maximizeToggle();
    void vaultChanges();
    void editLoop();
    void ctrlKFocusesTheSearch();
    void chosenResultMarksItsMatches();
    void quickSwitcher();
};

// Runs once before every other slot. Test mode points QStandardPaths at test locations, and the
// two names pick the QSettings store the window uses. Clearing that store means a key like
// last_vault_path holds only what these tests write.
void TestMainWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
    QSettings().clear();
}

// clang-format off
void TestMainWindow::title_data()
{
    // Each row passes a vault path and the draft flag to the static title_for and expects the full
    // title. The trailing-separator row shows that the last folder name is still found when the
    // path ends in a slash.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("is_draft");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nominal: folder name") << "/home/ana/Notas" << false << "Nodra - Notas";
    QTest::newRow("nominal: draft") << "/tmp/nodra_draft_3f9c0a1e" << true << "Nodra - Borrador";
    QTest::newRow("robustness: trailing separator") << "/home/ana/Mis Notas/" << false << "Nodra - Mis Notas";
}
// clang-format on

void TestMainWindow::title()
{
    QFETCH(QString, path);
    QFETCH(bool, is_draft);
    QFETCH(QString, expected);
    QCOMPARE(MainWindow::title_for(path, is_draft), expected);
}

void TestMainWindow::newWindowShowsItsVault()
{
    // The window names its vault (to screen readers too), makes the vault's
    // pictures folder and puts the vault's theme into effect, title bar
    // included.
    QTemporaryDir dir;
    CoutCapture out;
    MainWindow window(dir.path() + QStringLiteral("/"), false);
    QCOMPARE(window.windowTitle(), QStringLiteral("Nodra - ") + QFileInfo(dir.path()).fileName());
    QCOMPARE(window.accessibleName(), window.windowTitle());
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint)); // the title bar is the window's own
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("images"))).isDir());
    // No theme was saved in this fresh vault, so the status bar reports the theme the window falls
    // back to.
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Tema cambiado a Dark"));
    QVERIFY(window.title_bar()->styleSheet().contains(QLatin1String("#18181b")));
}

void TestMainWindow::closeWithoutTrayEndsTheProgram()
{
    QTemporaryDir dir;
    CoutCapture out;
    // Tray::None creates no tray icon, so close is accepted and the window really hides rather
    // than moving to the tray.
    MainWindow window(dir.path(), false, MainWindow::Tray::None);
    window.show();
    QVERIFY(window.tray_icon() == nullptr);
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
}

void TestMainWindow::closeWithTrayHidesAndSavesState()
{
    QTemporaryDir dir;
    CoutCapture out;
    {
        MainWindow window(dir.path(), false, MainWindow::Tray::None);
        // The tray is set up after construction, so close is now refused and the window only
        // hides.
        window.setup_tray_icon(true);
        QVERIFY(window.tray_icon() && window.tray_icon()->isVisible());
        window.show();
        // This size is what the refused close saves as geometry. The second window must come back
        // to it.
        window.resize(700, 480);
        QVERIFY(!window.close()); // ignored: the window lives on in the tray
        QVERIFY(!window.isVisible());

        const ConfigManager config(dir.path());
        QVERIFY(!config.get_window_geometry().isEmpty());
        QCOMPARE(config.get_window_session().current, -1); // no note open, none to come back to

        // After force_quit, close is accepted even with the tray present.
        window.force_quit();
        QVERIFY(window.is_force_quitting());
        QVERIFY(window.close()); // quitting is never refused
    }
    // The next window on this vault comes back at the saved size.
    MainWindow again(dir.path());
    QCOMPARE(again.size(), QSize(700, 480));
}

void TestMainWindow::trayClickTogglesTheWindow()
{
    QTemporaryDir dir;
    CoutCapture out;
    // The window is never shown here, so the first Trigger is what makes it visible.
    MainWindow window(dir.path(), false, MainWindow::Tray::None);
    window.setup_tray_icon(true);
    window.on_tray_icon_activated(QSystemTrayIcon::Trigger);
    QVERIFY(window.isVisible());
    // A context activation changes nothing. The next Trigger then hides the window again.
    window.on_tray_icon_activated(QSystemTrayIcon::Context); // only a plain click counts
    QVERIFY(window.isVisible());
    window.on_tray_icon_activated(QSystemTrayIcon::Trigger);
    QVERIFY(!window.isVisible());
}

// clang-format off
void TestMainWindow::preload_data()
{
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("last_opened");
    QTest::addColumn<QString>("expected"); // the note open once the window is ready; empty: none

    // Row two seeds a note under a hidden folder, a .txt file and a remembered note that does not
    // exist. Only sub/a.md is eligible, so it opens. Row three has only a hidden note, so nothing
    // opens, yet ready still fires.
    QTest::newRow("nominal: the remembered note") << QStringList{"a.md", "sub/b.md"} << "sub/b.md" << "sub/b.md";
    QTest::newRow("nominal: deleted note falls back to the walk")
        << QStringList{".hidden/z.md", "sub/a.md", "notas.txt"} << "borrada.md" << "sub/a.md";
    QTest::newRow("nominal: empty vault is ready at once") << QStringList{".hidden/z.md"} << "" << "";
}
// clang-format on

void TestMainWindow::preload()
{
    QFETCH(QStringList, notes);
    QFETCH(QString, last_opened);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &note : notes)
        write(dir.filePath(note), "texto");
    // An empty last_opened leaves the config key unwritten rather than saving an empty value.
    if (!last_opened.isEmpty())
        ConfigManager(dir.path()).save_config(QStringLiteral("last_opened_note"), last_opened);

    CoutCapture out;
    MainWindow window(dir.path());
    // The spy is attached before preload_initial_state so an emission made during that call is not
    // missed. QTRY_COMPARE then waits for exactly one emission.
    QSignalSpy ready(&window, &MainWindow::ready);
    window.preload_initial_state();
    QTRY_COMPARE(ready.size(), 1);
    // Ready once the note is in the editor (test_window_parts shows the tree choosing it).
    TabbedEditorArea *tabs = window.tabbed_editor();
    QCOMPARE(tabs->current_note_id(), expected);
    // Every seeded note holds the same text, so any opened note shows it, and an editor with no
    // note shows an empty text.
    QCOMPARE(tabs->text_editor()->toPlainText(), expected.isEmpty() ? QString() : QStringLiteral("texto"));
}

// clang-format off
void TestMainWindow::edgeResizing_data()
{
    QTest::addColumn<QPoint>("press"); // relative to the window's bottom-right corner when negative
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QSize>("expected");

    // The window opens at 1200x800. Row one presses at (600, 798), on the status bar, and the
    // final move of +50 gives a height of 850. Row three's moves would give heights of 700 and
    // then 100, and the size stays at 700. Row four's right-edge drag reaches 700 wide, and the
    // next move, which would give 500, is held at 700.
    QTest::newRow("nominal: bottom edge over the status bar follows the pointer")
        << QPoint(600, -2) << QList<QPoint>{{0, 10}, {0, 30}, {0, 50}} << QSize(1200, 850);
    QTest::newRow("nominal: right edge") << QPoint(-1, 400) << QList<QPoint>{{-100, 0}} << QSize(1100, 800);
    QTest::newRow("robustness: smaller than the minimum keeps the last size")
        << QPoint(600, -2) << QList<QPoint>{{0, -100}, {0, -700}} << QSize(1200, 700);
    QTest::newRow("robustness: the window's own minimum stops a drag from the right")
        << QPoint(-1, 400) << QList<QPoint>{{-500, 0}, {-700, 0}} << QSize(700, 800);
    QTest::newRow("nominal: inside the window does not resize") << QPoint(600, 400) << QList<QPoint>{{0, 50}}
                                                                << QSize(1200, 800);
}
// clang-format on

void TestMainWindow::edgeResizing()
{
    QFETCH(QPoint, press);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QSize, expected);
    QTemporaryDir dir;
    CoutCapture out;
    MainWindow window(dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Negative press coordinates count back from the right or bottom edge. For example, -1 on an
    // 1200-wide window gives x = 1199, the last pixel column.
    const QPoint at(press.x() < 0 ? window.width() + press.x() : press.x(),
                    press.y() < 0 ? window.height() + press.y() : press.y());

    send_mouse(&window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (const QPoint &move : moves)
        send_mouse(&window, QEvent::MouseMove, at + move, Qt::NoButton, Qt::LeftButton);
    // The release happens at the last move's position, so no extra motion is added. After it,
    // is_resizing must be false again in every row, including the row where the press did not
    // start a resize.
    send_mouse(&window, QEvent::MouseButtonRelease, at + moves.last(), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(window.size(), expected);
    QVERIFY(!window.is_resizing());
}

void TestMainWindow::maximizeToggle()
{
    QTemporaryDir dir;
    CoutCapture out;
    MainWindow window(dir.path());
    window.show();
    window.toggle_maximize_restore();
    // QTRY is used because the platform may apply the maximised state asynchronously.
    QTRY_VERIFY(window.isMaximized());
    QVERIFY(window.is_maximized_state());
    // The title bar's button tooltip follows the state: Restaurar while maximised, Maximizar once
    // restored.
    QCOMPARE(window.title_bar()->maximize_btn()->toolTip(), QStringLiteral("Restaurar"));

    // Maximised, the edges do not resize.
    send_mouse(&window, QEvent::MouseButtonPress, QPoint(window.width() / 2, window.height() - 1), Qt::LeftButton,
               Qt::LeftButton);
    QVERIFY(!window.is_resizing());
    send_mouse(&window, QEvent::MouseButtonRelease, QPoint(window.width() / 2, window.height() - 1), Qt::LeftButton,
               Qt::NoButton);

    window.toggle_maximize_restore();
    QTRY_VERIFY(!window.isMaximized());
    QCOMPARE(window.title_bar()->maximize_btn()->toolTip(), QStringLiteral("Maximizar"));
}

void TestMainWindow::vaultChanges()
{
    QTemporaryDir draft;
    QTemporaryDir other;
    QTemporaryDir third;
    ConfigManager(third.path()).save_config(QStringLiteral("theme"), QStringLiteral("Dracula"));
    CoutCapture out;
    // The window opens on the first directory as a draft, so its title is the draft title instead
    // of the folder name.
    MainWindow window(draft.path(), true);
    QCOMPARE(window.windowTitle(), QStringLiteral("Nodra - Borrador"));

    // An image is cached under a vault-relative path before each switch. Since the same relative
    // path can mean a different picture in another vault, open_vault must drop it.
    ImageCache::instance().cache_image(QStringLiteral("images/foto.png"), QImage(4, 4, QImage::Format_RGB32));
    QVERIFY(window.open_vault(other.path()));
    // Link texts name other pictures in another vault.
    QVERIFY(!ImageCache::instance().contains(QStringLiteral("images/foto.png")));
    QVERIFY(!window.is_draft());
    QCOMPARE(window.windowTitle(), MainWindow::title_for(other.path(), false));
    QCOMPARE(window.workspace()->store().root_path(), other.path());
    // The switch stores the new vault in QSettings, which initTestCase cleared, so only this write
    // can satisfy the check.
    QCOMPARE(QSettings().value(QStringLiteral("last_vault_path")).toString(), other.path());

    // Guarded and weak references to the old title bar and store let the test watch both go away
    // without keeping them alive.
    const QPointer<CustomTitleBar> old_bar = window.title_bar();
    const std::weak_ptr<FileManager> old_store = window.workspace()->shared_store();
    ImageCache::instance().cache_image(QStringLiteral("images/foto.png"), QImage(4, 4, QImage::Format_RGB32));
    QVERIFY(window.open_vault(third.path()));
    QVERIFY(!ImageCache::instance().contains(QStringLiteral("images/foto.png")));
    // Right after the switch, the old store is still referenced. Both it and the old bar are
    // released only once deferred deletions run, which the QTRY checks at the end wait for.
    QVERIFY(!old_store.expired()); // the old sidebar, deleted later, still uses it
    QVERIFY(window.title_bar() && window.title_bar() != old_bar);
    QCOMPARE(window.windowTitle(), MainWindow::title_for(third.path(), false));
    QCOMPARE(window.workspace()->config().config_path(), third.filePath(QStringLiteral("config.json")));
    // The new title bar carries the new vault's theme.
    QVERIFY(window.title_bar()->styleSheet().contains(QLatin1String("#282a36")));
    QTRY_VERIFY(!old_bar);
    QTRY_VERIFY(old_store.expired());
}

void TestMainWindow::editLoop()
{
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("a.md")), "uno");
    write(dir.filePath(QStringLiteral("b.md")), "dos");
    ConfigManager(dir.path()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
    CoutCapture out;
    // Tray::None lets window.close() really close, which the save-on-close step below depends on.
    MainWindow window(dir.path(), false, MainWindow::Tray::None);
    QVERIFY(start_shown(window));
    TabbedEditorArea *tabs = window.tabbed_editor();
    QCOMPARE(tabs->text_editor()->toPlainText(), QStringLiteral("uno"));
    QCOMPARE(window.editor_toolbar()->text_editor(), tabs->text_editor());

    // Choose b in the sidebar, type into it, choose a: b is on disk with the typing.
    auto choose = [&](const QString &note_id) {
        QSignalSpy loaded(tabs->get_current_editor(), &EditorArea::note_loaded);
        window.sidebar()->select_note(note_id);
        return loaded.wait();
    };
    QVERIFY(choose(QStringLiteral("b.md")));
    QCOMPARE(tabs->text_editor()->toPlainText(), QStringLiteral("dos"));
    // Typing starts at the cursor at the start of the note, so b.md becomes "tres dos". Choosing
    // a.md saves it, and a.md, never edited, stays "uno".
    QTest::keyClicks(tabs->text_editor(), QStringLiteral("tres "));
    QVERIFY(choose(QStringLiteral("a.md")));
    QCOMPARE(read(dir.filePath(QStringLiteral("b.md"))), QByteArray("tres dos"));
    QCOMPARE(read(dir.filePath(QStringLiteral("a.md"))), QByteArray("uno"));

    // Middle click's new tab: the tool bar follows the current tab.
    tabs->open_note_in_new_tab(QStringLiteral("b.md"), false, QStringLiteral("b"));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(window.editor_toolbar()->text_editor(), tabs->text_editor());

    // Closing the window and opening another vault save what was typed.
    QTRY_VERIFY(!tabs->get_current_editor()->is_loading());
    QTest::keyClicks(tabs->text_editor(), QStringLiteral("cuatro "));
    window.close();
    // The new tab held "tres dos". Typing at its start gives "cuatro tres dos", which closing
    // writes out.
    QCOMPARE(read(dir.filePath(QStringLiteral("b.md"))), QByteArray("cuatro tres dos"));
    // The next start comes back to b's tab.
    const WindowSession session = ConfigManager(dir.path()).get_window_session();
    QCOMPARE(session.tabs.value(session.current).note_id, QStringLiteral("b.md"));
    // The window object still exists after close, and the cursor sits after "cuatro ". This typing
    // makes "cuatro cinco tres dos", which only the vault switch saves.
    QTest::keyClicks(tabs->text_editor(), QStringLiteral("cinco "));
    QTemporaryDir other;
    QVERIFY(window.open_vault(other.path()));
    QCOMPARE(read(dir.filePath(QStringLiteral("b.md"))), QByteArray("cuatro cinco tres dos"));
    // After the switch, all tabs from the old vault are gone, leaving a single tab with no note.
    QCOMPARE(window.tabbed_editor()->count(), 1);
    QCOMPARE(window.tabbed_editor()->current_note_id(), QString());
}

void TestMainWindow::ctrlKFocusesTheSearch()
{
    // Typing in a note, Ctrl+K goes to the search box (its tooltip says so)
    // and deletes nothing: Qt's editor would delete to the end of the line.
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("a.md")), "uno dos");
    ConfigManager(dir.path()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
    CoutCapture out;
    MainWindow window(dir.path(), false, MainWindow::Tray::None);
    QVERIFY(start_shown(window));
    QTextEdit *editor = window.tabbed_editor()->text_editor();
    QTRY_COMPARE(editor->toPlainText(), QStringLiteral("uno dos"));
    editor->setFocus();
    // With the cursor at the start, a delete-to-end-of-line would remove the whole line, so any
    // deletion would show in the final comparison.
    editor->moveCursor(QTextCursor::Start);
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_K, Qt::ControlModifier);
    QLineEdit *search = window.title_bar()->search_widget();
    QVERIFY(search->isVisible());
    QTRY_VERIFY(search->hasFocus());
    QCOMPARE(search->accessibleName().isEmpty(), false);
    // The search field's clear button is found as a QToolButton child of the QLineEdit, and every
    // such button must carry the accessible name.
    const QList<QToolButton *> clear = search->findChildren<QToolButton *>();
    QVERIFY(!clear.isEmpty());
    for (const QToolButton *button : clear)
        QCOMPARE(button->accessibleName(), QStringLiteral("Borrar la búsqueda"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("uno dos"));
}

void TestMainWindow::chosenResultMarksItsMatches()
{
    // A result chosen from the vault search opens with every match marked
    // (accents and case forgiven) and the cursor on the first; Escape, or
    // the next edit, takes the marks away.
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("a.md")), "uno");
    // The note holds two spellings of the search word, one in capitals with an accent and one
    // plain. Both must be marked.
    write(dir.filePath(QStringLiteral("b.md")), "Un JARD\xc3\x8dN y otro jardin m\xc3\xa1s.");
    ConfigManager(dir.path()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
    CoutCapture out;
    MainWindow window(dir.path(), false, MainWindow::Tray::None);
    QVERIFY(start_shown(window));
    QLineEdit *search = window.title_bar()->search_widget();
    QTreeView *view = window.sidebar()->tree_view();
    // Clearing the field first and waiting for the sidebar's own model to return means each call
    // starts from a fresh search. Typing then swaps in the results, whose first row b is selected,
    // which opens b.md.
    const auto choose_result = [&] {
        search->setText(QString());
        QTRY_VERIFY(view->model() == window.sidebar()->model());
        search->setText(QStringLiteral("jardin"));
        QTRY_COMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("b"));
        view->setCurrentIndex(view->model()->index(0, 0));
    };
    NoteEditor *editor = window.tabbed_editor()->text_editor();
    // Lists the text under each extra selection, skipping full-width ones so that only match marks
    // are counted.
    const auto marked = [&] {
        QStringList texts;
        for (const QTextEdit::ExtraSelection &selection : editor->extraSelections()) {
            if (!selection.format.hasProperty(QTextFormat::FullWidthSelection))
                texts << selection.cursor.selectedText();
        }
        return texts;
    };
    choose_result();
    QTRY_COMPARE(marked(), (QStringList{QStringLiteral("JARDÍN"), QStringLiteral("jardin")}));
    // The first match begins right after "Un ", so the cursor lands at position 3.
    QCOMPARE(editor->textCursor().position(), 3);

    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(marked(), QStringList());

    choose_result();
    QTRY_COMPARE(marked().size(), 2);
    // A single typed character is an edit, and it removes the marks just as Escape did.
    QTest::keyClicks(editor, QStringLiteral("x"));
    QCOMPARE(marked(), QStringList());
}

void TestMainWindow::quickSwitcher()
{
    // Ctrl+O, a few letters (accents forgiven), Enter: the note opens in the
    // current tab; Ctrl+Enter opens it in a new one; Escape closes the box.
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("a.md")), "uno");
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Proyectos")));
    write(dir.filePath(QStringLiteral("Proyectos/Jardín.md")), "plantas");
    write(dir.filePath(QStringLiteral("Proyectos/Lunes.md")), "lunes");
    ConfigManager(dir.path()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
    CoutCapture out;
    MainWindow window(dir.path(), false, MainWindow::Tray::None);
    QVERIFY(start_shown(window));
    TabbedEditorArea *tabs = window.tabbed_editor();
    QTRY_COMPARE(tabs->text_editor()->toPlainText(), QStringLiteral("uno"));
    QuickSwitcher *switcher = window.quick_switcher();
    // The accessible names of the dialog, its field and its list are checked before any use of the
    // switcher.
    QCOMPARE(switcher->accessibleName(), QStringLiteral("Cambiar de nota"));
    QCOMPARE(switcher->field()->accessibleName(), QStringLiteral("Nombre de la nota"));
    QCOMPARE(switcher->list()->accessibleName(), QStringLiteral("Notas que coinciden"));

    tabs->text_editor()->setFocus();
    QTRY_VERIFY(!tabs->get_current_editor()->is_loading());
    // This text is typed into a.md and not yet saved. Leaving the note through the switcher must
    // save it as "x uno".
    QTest::keyClicks(tabs->text_editor(), QStringLiteral("x ")); // typed, not saved yet
    QTest::keyClick(tabs->text_editor(), Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(switcher->isVisible());
    QTRY_VERIFY(switcher->field()->hasFocus());
    // Nothing typed: the open note first, then the rest.
    QCOMPARE(switcher->list()->count(), 3);
    QCOMPARE(switcher->list()->item(0)->toolTip(), QStringLiteral("a.md"));
    QTest::keyClicks(switcher->field(), QStringLiteral("JARDIN"));
    QCOMPARE(switcher->list()->count(), 1);
    // A plain Return replaces the current tab's note, so the tab count stays at 1.
    QTest::keyClick(switcher->field(), Qt::Key_Return);
    QVERIFY(!switcher->isVisible());
    QTRY_COMPARE(tabs->text_editor()->toPlainText(), QStringLiteral("plantas"));
    QCOMPARE(tabs->count(), 1);
    // The note left behind keeps what was typed in it; the note opened is untouched.
    QCOMPARE(read(dir.filePath(QStringLiteral("a.md"))), QByteArray("x uno"));
    QCOMPARE(read(dir.filePath(QStringLiteral("Proyectos/Jardín.md"))), QByteArray("plantas"));

    QTest::keyClick(tabs->text_editor(), Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(switcher->isVisible());
    QTest::keyClicks(switcher->field(), QStringLiteral("lun"));
    // Control with Return opens the match in a second tab, while tab 0 keeps Jardín.
    QTest::keyClick(switcher->field(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(tabs->count(), 2);
    QTRY_COMPARE(tabs->text_editor()->toPlainText(), QStringLiteral("lunes"));
    QCOMPARE(tabs->note_id_at(0), QStringLiteral("Proyectos/Jardín.md"));

    QTest::keyClick(tabs->text_editor(), Qt::Key_O, Qt::ControlModifier);
    QTRY_VERIFY(switcher->isVisible());
    // Escape hides the switcher without opening anything, so both tabs remain.
    QTest::keyClick(switcher->field(), Qt::Key_Escape);
    QVERIFY(!switcher->isVisible());
    QCOMPARE(tabs->count(), 2);
}

// Creates the application object needed for widgets and runs every slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
