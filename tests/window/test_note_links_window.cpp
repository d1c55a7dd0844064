/*
 * Checks links between notes end to end in a real window. It covers the completer's reading of the
 * text before the cursor, choosing a link from the list, following it with Ctrl+click, and the
 * incoming-links panel. It also covers renaming a target with its links rewritten, creating a
 * missing target, and the tree picking up files changed on disk. Link data comes from an index
 * that scans on a worker, so waits on the index and on panel rows use index_timeout_ms; plain
 * widget state is checked at once. Each window test builds its own vault and window and starts it
 * with start_shown.
 */
#include "editor/link_completer.h"
#include "editor/note_editor.h"
#include "links/link_index.h"
#include "models/note_item.h"
#include "models/note_model.h"
#include "sidebar/backlinks_panel.h"
#include "sidebar/sidebar.h"
#include "tabs/editor_area.h"
#include "tabs/tabbed_editor_area.h"
#include "window/main_window.h"
#include "workspace/workspace.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/started_window.h"
#include "support/vault_fixture.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTreeView>
#include <QtTest>

namespace {

// The point on screen of the character at `position` of the editor's note.
QPoint point_of(NoteEditor *editor, int position)
{
    // QTextEdit::cursorRect gives viewport coordinates, so the clicks below are sent to the
    // editor's viewport and not to the editor itself.
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    return editor->cursorRect(cursor).center();
}

QStringList panel_rows(const BacklinksPanel &panel)
{
    QStringList rows;
    const QAbstractItemModel *model = panel.list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // Each row becomes "title | line", for example "Origen | Ver [[Destino]]".
        rows << index.data().toString() + QStringLiteral(" | ")
                + index.data(Qt::UserRole + 40).toString(); // the line under the title
    }
    return rows;
}

// The index scans on a worker after a change settles; a machine busy with
// other tests may take a while to give it a processor.
constexpr int index_timeout_ms = 30000;

bool index_has(MainWindow &window, const QString &note_id)
{
    // is_ready is checked first, so the catalog is only read once the index reports ready.
    return window.workspace()->links().is_ready() && window.workspace()->links().snapshot().catalog.contains(note_id);
}

} // namespace

class TestNoteLinksWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typedTitle_data();
    void typedTitle();
    void linkTypedFollowedAndRenamed();
    void missingTargetIsCreatedBesideTheNote();
    void notesAddedOutsideShowInTheTree();
};

void TestNoteLinksWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The organization and application names are set before QSettings().clear(), so the clear
    // reaches this application's test-mode settings.
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
    QSettings().clear();
}

// clang-format off
void TestNoteLinksWindow::typedTitle_data()
{
    QTest::addColumn<QString>("before_cursor");
    // value_or in typedTitle turns a missing result into "-". The empty string is a real result:
    // an opened link with no title typed yet.
    QTest::addColumn<QString>("expected"); // "-": no list

    QTest::newRow("nominal: just opened") << "ver [[" << "";
    QTest::newRow("nominal: a title begun") << "ver [[Jar" << "Jar";
    QTest::newRow("nominal: words") << "[[Plan del" << "Plan del";
    // No title is reported after a closed link, after "|" or "#", in an embed starting with "!",
    // or without "[[".
    QTest::newRow("robustness: closed") << "[[Plan]] y" << "-";
    QTest::newRow("robustness: an alias begun") << "[[Plan|el" << "-";
    QTest::newRow("robustness: a heading begun") << "[[Plan#Fe" << "-";
    QTest::newRow("robustness: a picture") << "![[fo" << "-";
    QTest::newRow("robustness: no brackets") << "texto" << "-";
}
// clang-format on

void TestNoteLinksWindow::typedTitle()
{
    QFETCH(QString, before_cursor);
    QFETCH(QString, expected);
    QCOMPARE(LinkCompleter::typed_title(before_cursor).value_or(QStringLiteral("-")), expected);
}

void TestNoteLinksWindow::linkTypedFollowedAndRenamed()
{
    CoutCapture out;
    VaultFixture vault;
    vault.add(QStringLiteral("Origen.md"), "Texto inicial\n");
    vault.add(QStringLiteral("Archivo/Destino viejo.md"), "otro\n");
    MainWindow window(vault.root(), false, MainWindow::Tray::None);
    QVERIFY(start_shown(window));
    TabbedEditorArea *tabs = window.tabbed_editor();
    QCOMPARE(tabs->current_note_id(), QStringLiteral("Origen.md"));

    // A second note, made from the tree.
    {
        // The block ends the DialogAnswers before the next step, so its answers cannot reach later
        // dialogs.
        DialogAnswers dialogs({fill_and_accept(QStringLiteral("Destino"))});
        window.sidebar()->add_item(Sidebar::Place::Root, Sidebar::Kind::Note);
        QCOMPARE(dialogs.seen.size(), 1);
    }
    QVERIFY(QFile::exists(vault.path(QStringLiteral("Destino.md"))));
    // Waits until the index lists Destino.md, because the completer and panel checks below expect
    // it among their rows.
    QTRY_VERIFY_WITH_TIMEOUT(index_has(window, QStringLiteral("Destino.md")), index_timeout_ms);
    // The new note took the tab; the link is typed in Origen.
    QTRY_COMPARE(tabs->current_note_id(), QStringLiteral("Destino.md"));
    tabs->open_from_tree(QStringLiteral("Origen.md"), false, QString());
    QTRY_VERIFY(!tabs->get_current_editor()->is_loading());

    // "[[" opens the list; typing narrows it; Enter puts the title in.
    NoteEditor *editor = tabs->text_editor();
    editor->setFocus();
    // The cursor goes to the empty last line after "Texto inicial\n", so the saved file ends with
    // the typed line.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("Ver [["));
    LinkCompleter *completer = editor->link_completer();
    QVERIFY(completer->is_open());
    QTest::keyClicks(editor, QStringLiteral("desti"));
    QAbstractItemView *list = completer->completer()->popup();
    QCOMPARE(list->accessibleName(), QStringLiteral("Notas para enlazar"));
    // "desti" matches both titles regardless of case. The note at the root comes first, and the
    // one in Archivo carries its folder under folder_role.
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Destino"));
    QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("Destino viejo"));
    QCOMPARE(list->model()->index(1, 0).data(LinkCompleter::folder_role).toString(), QStringLiteral("Archivo"));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!completer->is_open());
    // Enter completes the title and adds the closing "]]".
    QCOMPARE(editor->document()->lastBlock().text(), QStringLiteral("Ver [[Destino]]"));
    QVERIFY(tabs->save_current_note());
    QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("Origen.md"))),
             QByteArray("Texto inicial\nVer [[Destino]]"));

    // Ctrl+click on the link opens its note in the same tab.
    const int link_at = editor->document()->lastBlock().position() + 8;
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier, point_of(editor, link_at));
    QTRY_COMPARE(tabs->current_note_id(), QStringLiteral("Destino.md"));
    // Still one tab: the link replaced the note in the same tab.
    QCOMPARE(tabs->count(), 1);

    // The panel under the tree shows where the link comes from.
    BacklinksPanel *panel = window.findChild<BacklinksPanel *>();
    QVERIFY(panel);
    QCOMPARE(panel->list()->accessibleName(), QStringLiteral("Enlaces entrantes"));
    QTRY_COMPARE_WITH_TIMEOUT(panel_rows(*panel), QStringList{QStringLiteral("Origen | Ver [[Destino]]")},
                              index_timeout_ms);

    // Choosing the row opens the linking note at the link's line.
    QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      panel->list()->visualRect(panel->list()->model()->index(0, 0)).center());
    QTRY_COMPARE(tabs->current_note_id(), QStringLiteral("Origen.md"));
    // Block 1 is the second line, the one holding the link.
    QTRY_COMPARE(tabs->text_editor()->textCursor().blockNumber(), 1);
    // Kept so Origen's document can be checked after another tab takes focus.
    NoteEditor *origin = tabs->text_editor();

    // Origen stays open in its tab while Destino is renamed from another:
    // its link is changed through its document.
    tabs->open_note_in_new_tab(QStringLiteral("Destino.md"));
    QTRY_VERIFY(!tabs->get_current_editor()->is_loading());
    window.sidebar()->select_note(QStringLiteral("Destino.md"));
    {
        // Two answers in order: the new name "Meta", then confirming the update of links.
        DialogAnswers dialogs({fill_and_accept(QStringLiteral("Meta")), press(QStringLiteral("Actualizar"))});
        window.sidebar()->rename_note_dialog();
        QCOMPARE(dialogs.seen.size(), 2);
        QCOMPARE(dialogs.seen[1].message, QStringLiteral("¿Actualizar 1 enlaces en 1 notas?"));
        // No dialog remains open once both answers are used.
        QVERIFY(!dialogs.left_open);
    }
    QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("Origen.md"))),
             QByteArray("Texto inicial\nVer [[Meta]]"));
    QVERIFY(QFile::exists(vault.path(QStringLiteral("Meta.md"))));
    QVERIFY(!QFile::exists(vault.path(QStringLiteral("Destino.md"))));
    // The open editor shows the rewritten link too, not only the file on disk.
    QCOMPARE(origin->document()->lastBlock().text(), QStringLiteral("Ver [[Meta]]"));
    // One undo takes the whole update back, in the editor.
    origin->document()->undo();
    QCOMPARE(origin->document()->lastBlock().text(), QStringLiteral("Ver [[Destino]]"));
    // The panel keeps showing the saved text, [[Meta]], not the undone editor text.
    QTRY_COMPARE_WITH_TIMEOUT(panel_rows(*panel), QStringList{QStringLiteral("Origen | Ver [[Meta]]")},
                              index_timeout_ms);
}

void TestNoteLinksWindow::missingTargetIsCreatedBesideTheNote()
{
    CoutCapture out;
    VaultFixture vault;
    // The link carries a heading and an alias; only "Nueva idea" names the target.
    vault.add(QStringLiteral("Carpeta/Nota.md"), "ir a [[Nueva idea#Inicio|la idea]]\n");
    MainWindow window(vault.root(), false, MainWindow::Tray::None);
    QVERIFY(start_shown(window));
    TabbedEditorArea *tabs = window.tabbed_editor();
    QCOMPARE(tabs->current_note_id(), QStringLiteral("Carpeta/Nota.md"));
    NoteEditor *editor = tabs->text_editor();

    // A plain click only places the cursor.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, point_of(editor, 30));
    QCOMPARE(tabs->current_note_id(), QStringLiteral("Carpeta/Nota.md"));

    {
        DialogAnswers dialogs({press(QStringLiteral("Cancelar"))});
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier, point_of(editor, 30));
        QCOMPARE(dialogs.seen.size(), 1);
        // The question names only the target, without the heading or the alias.
        QCOMPARE(dialogs.seen[0].message, QStringLiteral("¿Crear la nota «Nueva idea»?"));
    }
    // Cancelling creates nothing.
    QVERIFY(!QFile::exists(vault.path(QStringLiteral("Carpeta/Nueva idea.md"))));
    {
        DialogAnswers dialogs({press(QStringLiteral("Crear"))});
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::ControlModifier, point_of(editor, 30));
        QCOMPARE(dialogs.seen.size(), 1);
    }
    // The new note is empty and sits in Carpeta, the folder of the note that held the link.
    QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("Carpeta/Nueva idea.md"))), QByteArray());
    QTRY_COMPARE(tabs->current_note_id(), QStringLiteral("Carpeta/Nueva idea.md"));
    // The note that held the link is as it was.
    QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("Carpeta/Nota.md"))),
             QByteArray("ir a [[Nueva idea#Inicio|la idea]]\n"));
}

void TestNoteLinksWindow::notesAddedOutsideShowInTheTree()
{
    CoutCapture out;
    VaultFixture vault;
    vault.add(QStringLiteral("A.md"), "a");
    vault.add(QStringLiteral("Carpeta/Sub/B.md"), "b");
    vault.add(QStringLiteral("Carpeta/E.md"), "e");
    MainWindow window(vault.root(), false, MainWindow::Tray::None);
    QVERIFY(start_shown(window));
    // Waits for the first scan to finish, so the files added below are changes to a tree already
    // built.
    QTRY_VERIFY_WITH_TIMEOUT(index_has(window, QStringLiteral("Carpeta/Sub/B.md")), index_timeout_ms);
    Sidebar *sidebar = window.sidebar();
    const auto index_of = [&](const QString &id) { return sidebar->model()->note_items().value(id)->index(); };
    sidebar->tree_view()->expand(index_of(QStringLiteral("Carpeta")));
    sidebar->tree_view()->expand(index_of(QStringLiteral("Carpeta/Sub")));
    QVERIFY(sidebar->model()->note_items().contains(QStringLiteral("Carpeta/Sub/B.md")));

    // Written straight to disk, not through the window, so only watching the folder can bring them
    // into the tree.
    vault.add(QStringLiteral("Carpeta/Sub/C.md"), "c");
    vault.add(QStringLiteral("D.md"), "d");
    QTRY_VERIFY_WITH_TIMEOUT(sidebar->model()->note_items().contains(QStringLiteral("Carpeta/Sub/C.md")),
                             index_timeout_ms);
    QTRY_VERIFY_WITH_TIMEOUT(sidebar->model()->note_items().contains(QStringLiteral("D.md")), index_timeout_ms);
    // The folders open before are open still.
    const auto expanded = [&](const QString &id) { return sidebar->tree_view()->isExpanded(index_of(id)); };
    // Expanded folders stay expanded after the tree takes in the new files.
    QVERIFY(expanded(QStringLiteral("Carpeta")));
    QVERIFY(expanded(QStringLiteral("Carpeta/Sub")));

    // A removal on disk is picked up the same way, and Carpeta/Sub stays expanded.
    QVERIFY(QFile::remove(vault.path(QStringLiteral("Carpeta/E.md"))));
    QTRY_VERIFY_WITH_TIMEOUT(!sidebar->model()->note_items().contains(QStringLiteral("Carpeta/E.md")),
                             index_timeout_ms);
    QVERIFY(expanded(QStringLiteral("Carpeta/Sub")));
}

QTEST_MAIN(TestNoteLinksWindow)
#include "test_note_links_window.moc"
