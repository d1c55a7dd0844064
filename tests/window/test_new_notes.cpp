/*
 * Drives a real MainWindow over a temporary vault to check how notes are created, renamed from the
 * tree, and shown when no note is open. Each test builds a fresh Window helper. The helper writes
 * two notes and a saved last_opened_note of "a.md" before the window exists, so ready() must run
 * before anything touches the tabs or the tree. Dialogs are answered in advance by DialogAnswers.
 * Results are judged on disk through disk() and in the widgets: the pane's note id and loading
 * flag, keyboard focus and the tree's current row.
 */
#include "editor/note_editor.h"
#include "models/note_item.h"
#include "models/note_model.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "tabs/editor_area.h"
#include "tabs/empty_pane_hint.h"
#include "tabs/tabbed_editor_area.h"
#include "window/action_registry.h"
#include "window/main_window.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/vault_fixture.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// The real window on a vault with a note at the root and one in a folder,
// "a.md" open and loaded.
struct Window
{
    // Declared before window so it is built first and destroyed last: members are destroyed in
    // reverse order, so the window goes before its vault folder.
    VaultFixture vault;
    CoutCapture out;
    std::unique_ptr<MainWindow> window;

    Window()
    {
        vault.add(QStringLiteral("a.md"), "uno");
        vault.add(QStringLiteral("Carpeta/c.md"), "tres");
        // Written before the window is constructed, so the window starts with "a.md" as its last
        // opened note; refusedTitleChangesNothing relies on that when it expects "a.md" in the
        // pane after ready().
        ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
        window = std::make_unique<MainWindow>(vault.root(), false, MainWindow::Tray::None);
    }

    // Returns false if the ready signal times out or the window never becomes active; callers wrap
    // it in QVERIFY.
    bool ready()
    {
        // The spy exists before preload_initial_state is called, so a ready signal emitted during
        // that call is still counted.
        QSignalSpy ready(window.get(), &MainWindow::ready);
        window->preload_initial_state();
        if (!ready.wait())
            return false;
        // Shown only once loading is done; qWaitForWindowActive needs a visible window to succeed.
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }
    Sidebar *sidebar() const { return window->sidebar(); }
    TabbedEditorArea *tabs() const { return window->tabbed_editor(); }
    EditorArea *pane() const { return tabs()->get_current_editor(); }
    NoteEditor *editor() const { return tabs()->text_editor(); }
    // Reads the note's bytes straight from the vault folder, so comparisons see only what was
    // saved and not what the editor holds.
    QByteArray disk(const QString &id) const { return VaultFixture::read_file(vault.path(id)); }

    // Makes the row of `id` current without choosing it (folders on the way listed).
    void make_current(const QString &id)
    {
        QTreeView *tree = sidebar()->tree_view();
        QString path;
        // Walks the id one segment at a time: "Carpeta/c.md" gives "Carpeta", which is expanded,
        // and then "Carpeta/c.md", which is made current.
        for (const QString &part : id.split(QLatin1Char('/'))) {
            path = path.isEmpty() ? part : path + QLatin1Char('/') + part;
            NoteItem *item = sidebar()->model()->note_items().value(path);
            // On a missing item QVERIFY records the failure and returns from this helper only; the
            // calling test carries on.
            QVERIFY(item);
            const QModelIndex index = item->index();
            if (path != id)
                tree->expand(index);
            else {
                // The selection model's signals are blocked while the index is set, so nothing
                // listening for selection changes reacts; that is what keeps the row current
                // without choosing it.
                const QSignalBlocker quiet(tree->selectionModel());
                tree->setCurrentIndex(index);
            }
        }
    }
    QString tree_current() const
    {
        const NoteItem *item = sidebar()->item_at(sidebar()->tree_view()->currentIndex());
        // An empty QString when item_at gives null for the current index.
        return item ? item->note_id() : QString();
    }
    // Opens `id` as a choice in the tree does, and waits for it.
    bool open(const QString &id)
    {
        tabs()->open_from_tree(id, false, QString());
        // True only once the pane's optional id holds exactly `id` and loading is over; an empty
        // optional never compares equal. qWaitFor gives up after its default timeout and returns
        // false.
        return QTest::qWaitFor([this, id] { return pane()->current_note_id() == id && !pane()->is_loading(); });
    }
};

} // namespace

// New notes open ready for typing; F2 renames in the tree; an empty pane
// says how to get a note.
class TestNewNotes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void newNoteOpensForTyping_data();
    void newNoteOpensForTyping();
    void refusedTitleChangesNothing();
    void f2RenamesInTheTree_data();
    void f2RenamesInTheTree();
    void emptyPaneShowsTheHint();
};

void TestNewNotes::initTestCase()
{
    // Standard paths point at test locations, so settings and data written by the window do not
    // land in the user's real ones.
    QStandardPaths::setTestModeEnabled(true);
}

// clang-format off
void TestNewNotes::newNoteOpensForTyping_data()
{
    QTest::addColumn<QString>("open");      // the note open before, "" for none
    QTest::addColumn<QString>("current");   // the tree's current row before
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("created");

    // Ctrl+N follows the open note's folder, not the tree's current row: here a.md is current but
    // the note lands in Carpeta, and the next row is the reverse.
    QTest::newRow("nominal: Ctrl+N beside the open note, in its folder")
        << "Carpeta/c.md" << "a.md" << "ctrl+n" << "Carpeta/Nueva.md";
    QTest::newRow("nominal: Ctrl+N at the root beside a root note")
        << "a.md" << "Carpeta/c.md" << "ctrl+n" << "Nueva.md";
    QTest::newRow("nominal: Ctrl+N with no note open, at the root")
        << "" << "Carpeta/c.md" << "ctrl+n" << "Nueva.md";
    // The tree's commands follow the current row instead: none for the root, c.md for a sibling in
    // Carpeta, and the folder itself for a child inside it.
    QTest::newRow("nominal: the tree's root note")
        << "a.md" << "" << "add_root_note" << "Nueva.md";
    QTest::newRow("nominal: the tree's sibling note")
        << "a.md" << "Carpeta/c.md" << "add_sibling_note" << "Carpeta/Nueva.md";
    QTest::newRow("nominal: the tree's child note")
        << "a.md" << "Carpeta" << "add_child_note" << "Carpeta/Nueva.md";
}
// clang-format on

void TestNewNotes::newNoteOpensForTyping()
{
    QFETCH(QString, open);
    QFETCH(QString, current);
    QFETCH(QString, command);
    QFETCH(QString, created);
    Window w;
    QVERIFY(w.ready());
    // Forgetting a.md leaves the pane with no note, the case with nothing open.
    if (open.isEmpty())
        w.tabs()->forget_note(QStringLiteral("a.md"));
    else
        QVERIFY(w.open(open));
    // Edits of the open note are saved before the new one takes its tab.
    if (!open.isEmpty())
        w.editor()->textCursor().insertText(QStringLiteral("más "));
    // The expected saved text is the typed prefix followed by the file's old content, read before
    // anything is saved. For "Carpeta/c.md" that is "más tres".
    const QByteArray edited = open.isEmpty() ? QByteArray() : "más " + w.disk(open);
    if (!current.isEmpty())
        w.make_current(current);
    const int tabs_before = w.tabs()->count();

    // A single answer: the title question gets "Nueva" and is accepted, which yields "Nueva.md" in
    // the chosen folder.
    DialogAnswers dialogs({fill_and_accept(QStringLiteral("Nueva"))});
    if (command == QLatin1String("ctrl+n"))
        QTest::keyClick(w.window.get(), Qt::Key_N, Qt::ControlModifier);
    else if (command == QLatin1String("add_root_note"))
        w.sidebar()->add_item(Sidebar::Place::Root, Sidebar::Kind::Note);
    else if (command == QLatin1String("add_sibling_note"))
        w.sidebar()->add_item(Sidebar::Place::Beside, Sidebar::Kind::Note);
    else
        w.sidebar()->add_item(Sidebar::Place::Inside, Sidebar::Kind::Note);

    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().kind, QStringLiteral("ModernInput"));
    // The new file exists and is empty, and the earlier note already holds its edit, so the edit
    // was saved before the new note took the tab.
    QCOMPARE(w.disk(created), QByteArray());
    if (!open.isEmpty())
        QCOMPARE(w.disk(open), edited);
    QCOMPARE(w.tabs()->count(), tabs_before);
    QTRY_COMPARE(w.pane()->current_note_id(), std::optional<QString>(created));
    QTRY_VERIFY(!w.pane()->is_loading());
    // The keyboard goes to the editor as the window comes back from the
    // question (the offscreen platform does not bring it back by itself).
    QCOMPARE(w.window->focusWidget(), w.editor());
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    QTRY_VERIFY(w.editor()->hasFocus());
    // The tree follows the new note, even in the rows where another row was current.
    QCOMPARE(w.tree_current(), created);

    // What is typed goes into the new note.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hola"));
    QCOMPARE(w.pane()->save(), EditorArea::SaveOutcome::Saved);
    // Exactly "hola": the note began empty and nothing else was written into it.
    QCOMPARE(w.disk(created), QByteArray("hola"));
    if (!open.isEmpty())
        QCOMPARE(w.disk(open), edited);
}

void TestNewNotes::refusedTitleChangesNothing()
{
    Window w;
    QVERIFY(w.ready());
    // Only the vault root's own entries are listed, without "." and "..".
    const QStringList before = QDir(w.vault.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    DialogAnswers dialogs({press(QStringLiteral("Cancelar"))});
    // Goes through the registered NewNote action rather than a key press.
    w.window->actions()->action(ActionRegistry::Command::NewNote)->trigger();

    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(QDir(w.vault.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(w.pane()->current_note_id(), std::optional<QString>(QStringLiteral("a.md")));
    QCOMPARE(w.tabs()->count(), 1);
}

// clang-format off
void TestNewNotes::f2RenamesInTheTree_data()
{
    QTest::addColumn<bool>("in_tree");

    QTest::newRow("nominal: F2 in the tree renames its current row") << true;
    QTest::newRow("robustness: F2 in the editor renames nothing") << false;
}
// clang-format on

void TestNewNotes::f2RenamesInTheTree()
{
    QFETCH(bool, in_tree);
    Window w;
    QVERIFY(w.ready());
    w.make_current(QStringLiteral("Carpeta/c.md"));
    // The cast gives both branches of the conditional the same type, QWidget*.
    QWidget *target = in_tree ? static_cast<QWidget *>(w.sidebar()->tree_view()) : w.editor();
    target->setFocus();
    // Focus may arrive on a later event, hence the retrying check.
    QTRY_VERIFY(target->hasFocus());

    DialogAnswers dialogs({fill_and_accept(QStringLiteral("d"))});
    QTest::keyClick(target, Qt::Key_F2);

    if (in_tree) {
        QCOMPARE(dialogs.seen.size(), 1);
        QCOMPARE(dialogs.seen.first().title, QStringLiteral("Cambiar nombre"));
        // The rename field is filled with the name without ".md".
        QCOMPARE(dialogs.seen.first().text, QStringLiteral("c"));
        QVERIFY(!QFileInfo::exists(w.vault.path(QStringLiteral("Carpeta/c.md"))));
        // The content moves with the file: "tres" is now in d.md and c.md is gone.
        QCOMPARE(w.disk(QStringLiteral("Carpeta/d.md")), QByteArray("tres"));
    } else {
        QCOMPARE(dialogs.seen.size(), 0);
        // F2 typed in the editor opens no dialog, and neither note changes.
        QCOMPARE(w.disk(QStringLiteral("Carpeta/c.md")), QByteArray("tres"));
        QCOMPARE(w.disk(QStringLiteral("a.md")), QByteArray("uno"));
    }

    // The tree's menu shows the key beside its entry.
    const QRect row = w.sidebar()->tree_view()->visualRect(w.sidebar()->tree_view()->currentIndex());
    // Built for the centre of the current row, as a right-click there would be; the unique_ptr
    // deletes the menu at the end of the test.
    std::unique_ptr<QMenu> menu(w.sidebar()->build_context_menu(row.center()));
    const QList<QAction *> entries = menu->actions();
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.first()->text(), QStringLiteral("Cambiar nombre"));
    QCOMPARE(entries.first()->shortcut(), QKeySequence(Qt::Key_F2));
    // The F2 shortcut is shown in the context menu, not only attached to the entry.
    QVERIFY(entries.first()->isShortcutVisibleInContextMenu());
}

void TestNewNotes::emptyPaneShowsTheHint()
{
    Window w;
    QVERIFY(w.ready());
    // The hint is a child of the editor's viewport and stays hidden while a.md is shown.
    const auto *hint = w.editor()->viewport()->findChild<EmptyPaneHint *>();
    QVERIFY(hint);
    QVERIFY(!hint->isVisible());

    w.tabs()->forget_note(QStringLiteral("a.md"));
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral("Crea una nota con Ctrl+N o desde el árbol"));
    QCOMPARE(hint->alignment() & Qt::AlignCenter, Qt::AlignCenter);
    // It covers the whole viewport.
    QCOMPARE(hint->geometry(), w.editor()->viewport()->rect());
    const QStringList before = QDir(w.vault.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // Typing goes nowhere: no text, nothing written.
    w.editor()->setFocus();
    QTest::keyClicks(w.editor(), QStringLiteral("texto"));
    QTest::keyClick(w.editor(), Qt::Key_Return);
    QVERIFY(w.editor()->toPlainText().isEmpty());
    QVERIFY(hint->isVisible());
    // With no note there is nothing to save, and neither the root listing nor a.md changes.
    QCOMPARE(w.pane()->save(), EditorArea::SaveOutcome::NoNote);
    QCOMPARE(QDir(w.vault.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(w.disk(QStringLiteral("a.md")), QByteArray("uno"));

    // A note shown again hides it.
    QVERIFY(w.open(QStringLiteral("a.md")));
    QVERIFY(!hint->isVisible());
}

// Creates the application object and runs each private slot in order; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestNewNotes)
#include "test_new_notes.moc"
