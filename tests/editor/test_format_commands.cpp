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
    QTest::addColumn<int>("cursor");

    const QString same; // a null end marker repeats the start marker
    QTest::newRow("nominal: bold with no selection") << "" << 0 << 0 << "**" << same << "****" << 2;
    QTest::newRow("nominal: italic with no selection") << "ab" << 1 << 1 << "*" << same << "a**b" << 2;
    QTest::newRow("nominal: bold unwraps") << "**x**" << 0 << 5 << "**" << same << "x" << 1;
    QTest::newRow("nominal: bold around italic") << "*x*" << 0 << 3 << "**" << same << "***x***" << 7;
    QTest::newRow("robustness: markers alone are wrapped") << "**" << 0 << 2 << "**" << same << "******" << 6;
    QTest::newRow("nominal: underline") << "x" << 0 << 1 << "<u>" << "</u>" << "<u>x</u>" << 8;
    QTest::newRow("nominal: underline unwraps") << "<u>x</u>" << 0 << 8 << "<u>" << "</u>" << "x" << 1;
    QTest::newRow("nominal: highlight unwraps") << "==x==" << 5 << 0 << "==" << same << "x" << 1;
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
    QFETCH(int, cursor);
    QTextDocument document(text);
    QTextCursor selection(&document);
    selection.setPosition(anchor);
    selection.setPosition(position, QTextCursor::KeepAnchor);

    FormatCommands::wrap_selection(selection, start, end);
    QCOMPARE(document.toPlainText(), expected);
    QCOMPARE(selection.position(), cursor);
    QVERIFY(!selection.hasSelection());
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
    QTest::newRow("robustness: a hash without space is no heading") << "#tag" << 1 << "# #tag";
    QTest::newRow("robustness: an empty line") << "" << 2 << "## ";
}
// clang-format on

void TestFormatCommands::headers()
{
    QFETCH(QString, line);
    QFETCH(int, level);
    QFETCH(QString, expected);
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
    cursor.movePosition(QTextCursor::End);

    QCOMPARE(FormatCommands::replace_rule_line(cursor), becomes_rule);
    if (!becomes_rule) {
        QCOMPARE(document.toPlainText(), text);
        return;
    }
    // The marker stays the line's text; the line shows a rule, the new line does not.
    QCOMPARE(document.toPlainText(), text + QLatin1Char('\n'));
    auto ruled = [](const QTextBlock &block) {
        return block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    };
    QVERIFY(ruled(document.findBlockByNumber(1)));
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
    FormatCommands::insert_code_block(cursor, QStringLiteral("sh"));
    QCOMPARE(document.toPlainText(), QStringLiteral("x```sh\n\n```"));
    QCOMPARE(cursor.blockNumber(), 1);

    QTextDocument tables;
    QTextCursor at(&tables);
    FormatCommands::insert_table(at, 2, 3);
    QTextTable *table = at.currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 3);
    QCOMPARE(table->format().border(), 1.0);
}

QTEST_GUILESS_MAIN(TestFormatCommands)
#include "test_format_commands.moc"
