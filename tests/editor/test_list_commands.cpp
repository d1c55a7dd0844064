/*
 * Tests the list-editing helpers in ListCommands and the table navigation in FormatCommands on
 * documents built from marked strings. place turns a marked string into a document and cursor, and
 * shown writes the cursor back as "|", so the data rows compare what the user would see before and
 * after. When a command changed the text, the enter and tab tests undo once and expect the
 * original back, which checks that each command is a single undo step. tableTab builds a 2 by 2
 * table and walks it with move_between_cells.
 */
#include "editor/format_commands.h"
#include "editor/list_commands.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

// The text is written with "|" where the cursor is (and "|...|" around a
// selection), so each row reads as what the user sees.
namespace {

// Removes the first "|" and keeps its index as the cursor, then searches the already shortened
// text, so the second index is the selection end in unmarked text: "a|bc|d" gives "abcd" with
// anchor 1 and position 3. Every marked string here holds one or two "|", so row text itself can
// never contain a literal "|".
QTextCursor place(QTextDocument &document, const QString &marked)
{
    QString text = marked;
    const int first = int(text.indexOf(QLatin1Char('|')));
    text.remove(first, 1);
    const int second = int(text.indexOf(QLatin1Char('|')));
    if (second >= 0)
        text.remove(second, 1);
    document.setPlainText(text);
    QTextCursor cursor(&document);
    cursor.setPosition(first);
    if (second >= 0)
        cursor.setPosition(second, QTextCursor::KeepAnchor);
    return cursor;
}

// Marks only position(), never the anchor, so a selection shows just its moving end; row "a
// selection moves its items" expects a single "|" after the command.
QString shown(const QTextDocument &document, const QTextCursor &cursor)
{
    QString text = document.toPlainText();
    text.insert(cursor.position(), QLatin1Char('|'));
    return text;
}

} // namespace

class TestListCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void items_data();
    void items();
    void enter_data();
    void enter();
    void tab_data();
    void tab();
    void tasks();
    void tableTab();
};

// clang-format off
void TestListCommands::items_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("is_item");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("content_start");
    QTest::addColumn<int>("box_start");
    // content_start is where the item's text begins and box_start is the index of a task box's "["
    // or -1: in "- [ ] tarea" the "[" is at 2 and the text starts at 6, after "] ".
    QTest::newRow("nominal: dash") << "- uno" << true << "-" << 2 << -1;
    QTest::newRow("nominal: indented star") << "    * uno" << true << "*" << 6 << -1;
    QTest::newRow("nominal: number with dot") << "12. doce" << true << "12." << 4 << -1;
    QTest::newRow("nominal: number with parenthesis") << "3) tres" << true << "3)" << 3 << -1;
    QTest::newRow("nominal: open task") << "- [ ] tarea" << true << "-" << 6 << 2;
    QTest::newRow("nominal: done task") << "1. [X] hecha" << true << "1." << 7 << 3;
    QTest::newRow("nominal: empty item") << "- " << true << "-" << 2 << -1;
    QTest::newRow("robustness: a marker alone is no item yet") << "-" << false << "" << 0 << -1;
    QTest::newRow("robustness: no space after the marker") << "-uno" << false << "" << 0 << -1;
    QTest::newRow("robustness: a rule") << "- - -" << false << "" << 0 << -1;
    QTest::newRow("robustness: emphasis") << "**negrita**" << false << "" << 0 << -1;
    QTest::newRow("robustness: a box not followed by a space is text") << "- [ ]x" << true << "-" << 2 << -1;
}
// clang-format on

void TestListCommands::items()
{
    QFETCH(QString, line);
    QFETCH(bool, is_item);
    // Non-items come back as an empty optional, so the marker and index columns of rows with
    // is_item false are never read.
    const std::optional<ListCommands::Item> item = ListCommands::item_of(line);
    QCOMPARE(item.has_value(), is_item);
    if (!item)
        return;
    QTEST(item->marker, "marker");
    QTEST(item->content_start, "content_start");
    QTEST(item->box_start, "box_start");
}

// clang-format off
void TestListCommands::enter_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("after");
    // A new number is the cursor item's number plus one, not a count of items: "7. siete"
    // continues as "8.", and "9)" as "10)" with its parenthesis. On an empty item, Enter removes
    // the marker and leaves an empty line.
    QTest::newRow("nominal: dash") << "- uno|" << true << "- uno\n- |";
    QTest::newRow("nominal: star keeps its marker") << "* uno|" << true << "* uno\n* |";
    QTest::newRow("nominal: the number follows the item") << "1. uno\n7. siete|" << true << "1. uno\n7. siete\n8. |";
    QTest::newRow("nominal: parenthesis kept") << "9) nueve|" << true << "9) nueve\n10) |";
    QTest::newRow("nominal: a task continues with an open box") << "- [x] hecha|" << true << "- [x] hecha\n- [ ] |";
    QTest::newRow("nominal: indentation kept") << "  - hijo|" << true << "  - hijo\n  - |";
    QTest::newRow("nominal: the text after the cursor moves") << "- uno| dos" << true << "- uno\n- |dos";
    QTest::newRow("nominal: an empty item ends the list") << "- uno\n- |" << true << "- uno\n|";
    QTest::newRow("nominal: an empty task ends the list") << "- [ ] |" << true << "|";
    QTest::newRow("nominal: an empty nested item ends it") << "- a\n  - |" << true << "- a\n|";
    QTest::newRow("robustness: cursor on the marker") << "|- uno" << false << "|- uno";
    QTest::newRow("robustness: plain text") << "hola|" << false << "hola|";
    QTest::newRow("robustness: a marker alone") << "-|" << false << "-|";
}
// clang-format on

void TestListCommands::enter()
{
    QFETCH(QString, before);
    QFETCH(bool, handled);
    QTextDocument document;
    QTextCursor cursor = place(document, before);
    const QString original = document.toPlainText();
    // A false result means the Enter was not consumed, and those rows expect the text and cursor
    // unchanged.
    QCOMPARE(ListCommands::continue_item(cursor), handled);
    QTEST(shown(document, cursor), "after");
    // The whole continuation, including the line break, must come back with a single undo.
    if (handled) {
        document.undo(); // one step
        QCOMPARE(document.toPlainText(), original);
    }
}

// clang-format off
void TestListCommands::tab_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("outdent");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("after");
    // The indent equals the width of the marker above: two spaces under "- " and three under "1.
    // ". Outdenting an outermost item still reports it handled but changes nothing.
    QTest::newRow("nominal: under a dash item") << "- a\n- |b" << false << true << "- a\n  - |b";
    QTest::newRow("nominal: under a numbered item") << "1. a\n2. |b" << false << true << "1. a\n   2. |b";
    QTest::newRow("nominal: a second level") << "- a\n  - b\n  - c|" << false << true << "- a\n  - b\n    - c|";
    QTest::newRow("nominal: out to the parent's level") << "1. a\n   - |b" << true << true << "1. a\n- |b";
    QTest::newRow("nominal: a selection moves its items") << "- a\n|- b\n- c|" << false << true << "- a\n  - b\n  - c|";
    QTest::newRow("nominal: a task") << "- [ ] a\n- [ ] b|" << false << true << "- [ ] a\n  - [ ] b|";
    QTest::newRow("robustness: outermost stays") << "- |a" << true << true << "- |a";
    QTest::newRow("robustness: plain text is no item") << "ho|la" << false << false << "ho|la";
}
// clang-format on

void TestListCommands::tab()
{
    QFETCH(QString, before);
    QFETCH(bool, outdent);
    QFETCH(bool, handled);
    QTextDocument document;
    QTextCursor cursor = place(document, before);
    const QString original = document.toPlainText();
    QCOMPARE(ListCommands::shift_items(cursor, outdent), handled);
    QTEST(shown(document, cursor), "after");
    // Undo only when the text changed, since a handled row that changed nothing leaves no step to
    // undo.
    if (document.toPlainText() != original) {
        document.undo();
        QCOMPARE(document.toPlainText(), original);
    }
}

void TestListCommands::tasks()
{
    // Offsets: the first "[" is at 2, the second line starts at 12, so its "[" is at 15, and the
    // third line starts at 25, so 28 falls inside "[ ]x", which item_of reads as text rather than
    // a box.
    QTextDocument document(QStringLiteral("- [ ] abrir\n1. [x] cerrar\n- [ ]x"));
    QVERIFY(ListCommands::toggle_task(document, 2));
    QVERIFY(ListCommands::toggle_task(document, 15));
    QCOMPARE(document.toPlainText(), QStringLiteral("- [x] abrir\n1. [ ] cerrar\n- [ ]x"));
    // One undo restores only the second toggle, so each toggle is a separate undo step.
    document.undo();
    QCOMPARE(document.toPlainText(), QStringLiteral("- [x] abrir\n1. [x] cerrar\n- [ ]x"));
    // Anywhere but on a box's "[", and on what is no box, nothing changes.
    QVERIFY(!ListCommands::toggle_task(document, 3));
    QVERIFY(!ListCommands::toggle_task(document, 28));
    QCOMPARE(document.toPlainText(), QStringLiteral("- [x] abrir\n1. [x] cerrar\n- [ ]x"));
}

void TestListCommands::tableTab()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextTable *table = FormatCommands::insert_table(cursor, 2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("b"));
    cursor = table->cellAt(0, 0).firstCursorPosition();
    // Returns QPoint(column, row), so x is the column.
    auto at = [&] {
        const QTextTableCell cell = table->cellAt(cursor);
        return QPoint(cell.column(), cell.row());
    };

    QVERIFY(FormatCommands::move_between_cells(cursor, false));
    QCOMPARE(at(), QPoint(1, 0));
    // Moving into a cell selects its content, so typing replaces it.
    QCOMPARE(cursor.selectedText(), QStringLiteral("b")); // typing replaces the cell's text
    QVERIFY(FormatCommands::move_between_cells(cursor, false));
    QCOMPARE(at(), QPoint(0, 1)); // the next row
    // From (0,1) back goes to (1,0), then to (0,0), and a third step stays at (0,0) yet still
    // returns true.
    QVERIFY(FormatCommands::move_between_cells(cursor, true));
    QVERIFY(FormatCommands::move_between_cells(cursor, true));
    QVERIFY(FormatCommands::move_between_cells(cursor, true));
    QCOMPARE(at(), QPoint(0, 0)); // the first cell has nothing before it

    // Tab in the last cell adds a row; no tab character is ever typed.
    cursor = table->cellAt(1, 1).firstCursorPosition();
    // Forward from the last cell appends a row and lands in its first cell, (0,2).
    QVERIFY(FormatCommands::move_between_cells(cursor, false));
    QCOMPARE(table->rows(), 3);
    QCOMPARE(at(), QPoint(0, 2));
    QVERIFY(!document.toPlainText().contains(QLatin1Char('\t')));

    QTextDocument plain(QStringLiteral("texto"));
    QTextCursor outside(&plain);
    // Outside any table the call returns false and leaves the cursor alone.
    QVERIFY(!FormatCommands::move_between_cells(outside, false));
}

QTEST_GUILESS_MAIN(TestListCommands)
#include "test_list_commands.moc"
