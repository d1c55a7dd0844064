/*
 * Tests FormatCommands, which edits a QTextDocument through a QTextCursor: wrapping and unwrapping
 * markdown markers, toggling headers, turning a marker line into a horizontal rule, and inserting
 * code blocks and tables. Each test builds a document from plain text, places the cursor or
 * selection, runs one command, and compares the plain text and the resulting cursor or selection.
 * Where it matters, it also checks the block format and the undo steps.
 */
#include "editor/format_commands.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

class TestFormatCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wrap_data();
    void wrap();
    void headers_data();
    void headers();
    void ruleLine_data();
    void ruleLine();
    void codeBlockAndTable();
};

// clang-format off
void TestFormatCommands::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("expected");
    // What is selected afterwards (equal: the cursor's place).
    QTest::addColumn<int>("selected_from");
    QTest::addColumn<int>("selected_to");

    const QString same; // a null end marker repeats the start marker
    // With no selection and no word, the markers go in as a pair and the cursor lands between
    // them: "" becomes "****" with the cursor at 2.
    QTest::newRow("nominal: bold with no selection") << "" << 0 << 0 << "**" << same << "****" << 2 << 2;
    // A cursor between an empty pair removes it: in "a **** b" at 4 both markers go and the cursor
    // moves to 2.
    QTest::newRow("nominal: empty pair taken back") << "a **** b" << 4 << 4 << "**" << same << "a  b" << 2 << 2;
    QTest::newRow("nominal: italic inside a word wraps it") << "ab" << 1 << 1 << "*" << same << "*ab*" << 2 << 2;
    QTest::newRow("nominal: bold at a word's end inserts a pair") << "ab c" << 2 << 2 << "**" << same << "ab**** c" << 4 << 4;
    // Wrapping keeps the inner text selected, moved by the start marker's length: 2-8 becomes
    // 4-10.
    QTest::newRow("nominal: bold wraps the selection") << "a Pintar" << 2 << 8 << "**" << same << "a **Pintar**" << 4 << 10;
    QTest::newRow("nominal: bold unwraps a selection around it") << "**x**" << 0 << 5 << "**" << same << "x" << 0 << 1;
    QTest::newRow("nominal: bold unwraps the selection inside it") << "a **Pintar** b" << 4 << 10 << "**" << same << "a Pintar b" << 2 << 8;
    // The word around the cursor is unwrapped, and the cursor moves back by the marker it lost,
    // from 5 to 3.
    QTest::newRow("nominal: bold unwraps the word under the cursor") << "**Pintar** hoy" << 5 << 5 << "**" << same << "Pintar hoy" << 3 << 3;
    // In "***x***" the single and double markers are told apart, so taking off one kind leaves the
    // other.
    QTest::newRow("nominal: italic off bold-italic leaves bold") << "***x***" << 3 << 4 << "*" << same << "**x**" << 2 << 3;
    QTest::newRow("nominal: bold off bold-italic leaves italic") << "***x***" << 3 << 4 << "**" << same << "*x*" << 1 << 2;
    QTest::newRow("nominal: italic onto bold") << "**x**" << 2 << 3 << "*" << same << "***x***" << 3 << 4;
    QTest::newRow("nominal: bold onto italic") << "*x*" << 1 << 2 << "**" << same << "***x***" << 3 << 4;
    QTest::newRow("nominal: bold around a selected italic") << "*x*" << 0 << 3 << "**" << same << "***x***" << 2 << 5;
    QTest::newRow("nominal: italic in the word under the cursor of bold-italic") << "***ab***" << 4 << 4 << "*" << same << "**ab**" << 3 << 3;
    QTest::newRow("robustness: markers alone are wrapped") << "**" << 0 << 2 << "**" << same << "******" << 2 << 4;
    QTest::newRow("nominal: underline") << "x" << 0 << 1 << "<u>" << "</u>" << "<u>x</u>" << 3 << 4;
    QTest::newRow("nominal: underline unwraps") << "<u>x</u>" << 0 << 8 << "<u>" << "</u>" << "x" << 0 << 1;
    QTest::newRow("nominal: underline unwraps around the word") << "<u>casa</u>" << 5 << 5 << "<u>" << "</u>" << "casa" << 2 << 2;
    // Anchor after position is a backwards selection, and the result matches a forward one.
    QTest::newRow("nominal: highlight unwraps") << "==x==" << 5 << 0 << "==" << same << "x" << 0 << 1;
    QTest::newRow("nominal: strikethrough unwraps around the selection") << "~~tachado~~" << 2 << 9 << "~~" << same << "tachado" << 0 << 7;
    QTest::newRow("robustness: accented word under the cursor") << "==canción==" << 6 << 6 << "==" << same << "canción" << 4 << 4;
    // A selection across a line break is wrapped as one piece, with markers only at its outer
    // ends.
    QTest::newRow("robustness: selection over two lines") << "uno\ndos" << 0 << 7 << "**" << same << "**uno\ndos**" << 2 << 9;
}
// clang-format on

void TestFormatCommands::wrap()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, expected);
    QFETCH(int, selected_from);
    QFETCH(int, selected_to);
    QTextDocument document(text);
    QTextCursor selection(&document);
    selection.setPosition(anchor);
    selection.setPosition(position, QTextCursor::KeepAnchor);

    // selection is updated in place to the range the command leaves selected.
    FormatCommands::wrap_selection(selection, start, end);
    QCOMPARE(document.toPlainText(), expected);
    QCOMPARE(selection.selectionStart(), selected_from);
    QCOMPARE(selection.selectionEnd(), selected_to);
    // The same command again takes back what the first one did, and each
    // is one undo step.
    FormatCommands::wrap_selection(selection, start, end);
    QCOMPARE(document.toPlainText(), text);
    document.undo();
    QCOMPARE(document.toPlainText(), expected);
    document.undo();
    QCOMPARE(document.toPlainText(), text);
}

// clang-format off
void TestFormatCommands::headers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nominal: same level removes it") << "## Title" << 2 << "Title";
    QTest::newRow("nominal: other level replaces it") << "## Title" << 1 << "# Title";
    QTest::newRow("nominal: plain line gets it") << "Title" << 3 << "### Title";
    // "#tag" has no space after the hash, so it counts as plain text and gets a level-1 prefix in
    // front of it.
    QTest::newRow("robustness: a hash without space is no heading") << "#tag" << 1 << "# #tag";
    // An empty line still gets the prefix with its trailing space.
    QTest::newRow("robustness: an empty line") << "" << 2 << "## ";
}
// clang-format on

void TestFormatCommands::headers()
{
    QFETCH(QString, line);
    QFETCH(int, level);
    QFETCH(QString, expected);
    // The header line sits between two others, so the comparison shows that only the cursor's line
    // changed.
    QTextDocument document(QStringLiteral("antes\n") + line + QStringLiteral("\ndespués"));
    QTextCursor cursor(document.findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    FormatCommands::toggle_header(cursor, level);
    QCOMPARE(document.toPlainText(), QStringLiteral("antes\n") + expected + QStringLiteral("\ndespués"));
}

// clang-format off
void TestFormatCommands::ruleLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("becomes_rule");
    QTest::newRow("nominal: three dashes") << "---" << true;
    QTest::newRow("nominal: five underscores") << "_____" << true;
    // Spaces around the markers are allowed and dashes and underscores may mix, but spaces between
    // markers or text after them keep the line plain.
    QTest::newRow("nominal: mixed markers with spaces around") << "  -_-  " << true;
    QTest::newRow("robustness: spaces inside") << "- - -" << false;
    QTest::newRow("robustness: text after the marker") << "--- x" << false;
}
// clang-format on

void TestFormatCommands::ruleLine()
{
    QFETCH(QString, line);
    QFETCH(bool, becomes_rule);
    const QString text = QStringLiteral("uno\n") + line;
    QTextDocument document(text);
    QTextCursor cursor(&document);
    // The cursor sits at the end of the candidate line, which is the document's last.
    cursor.movePosition(QTextCursor::End);

    // replace_rule_line reports whether it converted the line; on false the document must be
    // untouched.
    QCOMPARE(FormatCommands::replace_rule_line(cursor), becomes_rule);
    if (!becomes_rule) {
        QCOMPARE(document.toPlainText(), text);
        return;
    }
    // The marker stays the line's text; the line shows a rule, the new line does not.
    QCOMPARE(document.toPlainText(), text + QLatin1Char('\n'));
    auto ruled = [](const QTextBlock &block) {
        // The rule is a block format property on the marker line, not text, so it is read from
        // blockFormat.
        return block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    };
    QVERIFY(ruled(document.findBlockByNumber(1)));
    // The cursor moves onto the added line.
    QCOMPARE(cursor.block(), document.lastBlock());
    QVERIFY(!ruled(cursor.block()));
    document.undo(); // one step takes the whole conversion back
    QCOMPARE(document.toPlainText(), text);
    QVERIFY(!ruled(document.findBlockByNumber(1)));
}

void TestFormatCommands::codeBlockAndTable()
{
    QTextDocument document(QStringLiteral("x"));
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // At the end of "x" the fences go on lines of their own with the language after the opening
    // one, and the cursor lands on the empty line between them, block 2.
    FormatCommands::insert_code_block(cursor, QStringLiteral("sh"));
    QCOMPARE(document.toPlainText(), QStringLiteral("x\n```sh\n\n```"));
    QCOMPARE(cursor.blockNumber(), 2);
    QCOMPARE(cursor.block().text(), QString());

    // Selected lines become the block's code, the text before and after
    // them kept on lines of their own.
    QTextDocument lines(QStringLiteral("a\nprint(1)\nprint(2)\nb"));
    QTextCursor selected(lines.findBlockByNumber(1));
    selected.setPosition(lines.findBlockByNumber(3).position(), QTextCursor::KeepAnchor);
    FormatCommands::insert_code_block(selected, QStringLiteral("python"));
    QCOMPARE(lines.toPlainText(), QStringLiteral("a\n```python\nprint(1)\nprint(2)\n```\nb"));
    // One undo takes back the whole insertion, fences and line breaks together.
    lines.undo();
    QCOMPARE(lines.toPlainText(), QStringLiteral("a\nprint(1)\nprint(2)\nb"));

    // In the middle of a line the rest of it follows the block.
    QTextDocument middle(QStringLiteral("ab"));
    QTextCursor inside(&middle);
    inside.setPosition(1);
    // An empty language gives a bare opening fence; the cursor still lands between the fences in
    // block 2, and "b" moves past the closing fence.
    FormatCommands::insert_code_block(inside, QString());
    QCOMPARE(middle.toPlainText(), QStringLiteral("a\n```\n\n```\nb"));
    QCOMPARE(inside.blockNumber(), 2);

    QTextDocument tables;
    QTextCursor at(&tables);
    FormatCommands::insert_table(at, 2, 3);
    // The cursor ends inside the new table, which is how currentTable() finds it.
    QTextTable *table = at.currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    // The table is made with a border width of 1.
    QCOMPARE(table->format().border(), 1.0);
}

QTEST_GUILESS_MAIN(TestFormatCommands)
#include "test_format_commands.moc"
