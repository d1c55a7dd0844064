/*
 * Checks that NoteEditor writes back through to_markdown the exact text it loaded, and that edits
 * made in its rendered form (tables turned into QTextTable, rules, pictures, pasted HTML) come
 * back as Markdown. Notes are loaded as the editing pane does it: an empty text, then pieces from
 * LoadSlices passed to append_chunk. Each test builds its own VaultFixture and FileManager, so
 * pictures are written to a scratch vault, and CoutCapture takes the messages about missing
 * pictures. The corpus test loads each file twice, in 10000- and 60-character pieces.
 */
#include "editor/load_slices.h"
#include "editor/note_editor.h"
#include "editor/table_objects.h"
#include "storage/file_manager.h"

#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include <QBuffer>
#include <QDirIterator>
#include <QMimeData>
#include <QTextBlock>
#include <QTextTable>
#include <QtTest>

namespace {

// Also the default piece for load, and the length of the long line in renderingIsNoEdit that
// pushes its second table into a later piece.
constexpr int chunk_size = 10000;
// Small pieces, so that the corpus's tables, code blocks and pictures are
// also cut across pieces.
constexpr int piece_size = 60;

// The load path of the editing pane: an empty text, then the note appended
// piece after piece, as LoadSlices cuts it.
void load(NoteEditor &editor, const QString &text, qsizetype piece = chunk_size)
{
    // The loop below only appends, so the text is emptied first; a second load into the same
    // editor would otherwise add to the note already there.
    editor.setPlainText(QString());
    LoadSlices slices(text);
    while (!slices.done())
        editor.append_chunk(slices.take(piece));
}

// Only frames directly under the root frame are visited, so a table nested in another frame is not
// listed.
QList<QTextTable *> tables_of(QTextDocument *document)
{
    QList<QTextTable *> tables;
    for (QTextFrame::iterator it = document->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame()))
            tables << table;
    }
    return tables;
}

// Selects from the cell's first to its last cursor position and types over it, so the whole cell
// is replaced; on an empty cell the selection is empty and the text is simply inserted.
void set_cell(QTextTable *table, int row, int column, const QString &text)
{
    QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
    cursor.setPosition(table->cellAt(row, column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

// A rule is recognised by the presence of the block property Qt uses for horizontal rulers; its
// value is not checked.
bool has_rule(const QTextBlock &block)
{
    return block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
}

} // namespace

// Loading a note and writing it back gives the very text that was read, and
// what the user edits comes back as valid Markdown.
class TestRoundTrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void corpus_data();
    void corpus();
    void tablesBecomeTables_data();
    void tablesBecomeTables();
    void editedTables_data();
    void editedTables();
    void insertedTable();
    void ruleKeepsItsMarker();
    void richPasteBecomesMarkdown();
    void copyWithinTheEditorKeepsTheMarkdown();
    void renderingIsNoEdit();
    void formattingKeepsPictures();
};

void TestRoundTrip::corpus_data()
{
    QTest::addColumn<QString>("file");
    // Each .md file in the round_trip data directory becomes one row, named after the file.
    QDirIterator files(QStringLiteral(NODRA_TEST_DATA_DIR "/round_trip"), {QStringLiteral("*.md")});
    while (files.hasNext()) {
        files.next();
        QTest::newRow(qPrintable(QStringLiteral("nominal: ") + files.fileName())) << files.fileName();
    }
}

void TestRoundTrip::corpus()
{
    QFETCH(QString, file);
    // fm only reads the source note; the editor gets store, a FileManager on a fresh vault, so
    // nothing it writes lands in the data directory.
    FileManager fm(QStringLiteral(NODRA_TEST_DATA_DIR "/round_trip"));
    const std::optional<QString> text = fm.read_note(file);
    QVERIFY(text);
    VaultFixture vault;
    FileManager store(vault.root());
    CoutCapture out; // pictures that are not there are reported
    for (const qsizetype piece : {qsizetype(chunk_size), qsizetype(piece_size)}) {
        NoteEditor editor(&store);
        load(editor, *text, piece);
        const QString written = editor.to_markdown();
        if (written != *text) {
            // at is the first index where the texts differ; the message shows 60 characters
            // starting 20 before it, with newlines escaped so the context stays on one line.
            qsizetype at = 0;
            while (at < written.size() && at < text->size() && written.at(at) == text->at(at))
                ++at;
            QFAIL(qPrintable(QStringLiteral("pieces of %1: differs at %2: written \"%3\", read \"%4\"")
                                 .arg(piece)
                                 .arg(at)
                                 .arg(written.mid(at - 20, 60).replace(QLatin1Char('\n'), QLatin1String("\\n")),
                                      text->mid(at - 20, 60).replace(QLatin1Char('\n'), QLatin1String("\\n")))));
        }
    }
}

// clang-format off
void TestRoundTrip::tablesBecomeTables_data()
{
    QTest::addColumn<QString>("text");
    // For example "3x2 a|b|1|2|3|4" is one table with 3 rows and 2 columns; several tables are
    // joined by a space, and no table gives an empty string.
    QTest::addColumn<QString>("tables"); // rows x columns, then the cells row by row
    QTest::newRow("nominal: header, separator and two rows") << "| a | b |\n|---|:---:|\n| 1 | 2 |\n| 3 | 4 |"
                                                           << "3x2 a|b|1|2|3|4";
    QTest::newRow("nominal: no separator row") << "| a | b |\n| 1 | 2 |" << "2x2 a|b|1|2";
    // A single pipe line needs a second row to become a table.
    QTest::newRow("robustness: a single pipe line stays text") << "| a | b |" << "";
    // The header sets the column count: the "3" of the second row is left out of the table and "|
    // 4 |" gets an empty second cell, yet the text written back is still the original.
    QTest::newRow("robustness: extra and missing cells") << "| a | b |\n|---|---|\n| 1 | 2 | 3 |\n| 4 |"
                                                         << "3x2 a|b|1|2|4|";
    // The space makes the part before the first pipe an empty first cell, giving three columns;
    // the separator line is not a row.
    QTest::newRow("robustness: a space before the first pipe") << " | a | b |\n|---|---|" << "1x3 |a|b";
    QTest::newRow("nominal: an escaped pipe stays in its cell") << "| a \\| b | c |\n|---|---|" << "1x2 a | b|c";
}
// clang-format on

void TestRoundTrip::tablesBecomeTables()
{
    QFETCH(QString, text);
    QFETCH(QString, tables);
    VaultFixture vault;
    FileManager fm(vault.root());
    NoteEditor editor(&fm);
    load(editor, text);
    QStringList shapes;
    for (QTextTable *table : tables_of(editor.document())) {
        QStringList cells;
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
                cursor.setPosition(table->cellAt(row, column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
                cells << cursor.selectedText();
                // Header cells that have text are bold; weight 700 is QFont::Bold.
                if (row == 0 && !cells.last().isEmpty())
                    QCOMPARE(table->cellAt(row, column).firstCursorPosition().charFormat().fontWeight(), 700);
            }
        }
        shapes << QStringLiteral("%1x%2 ").arg(table->rows()).arg(table->columns()) + cells.join(QLatin1Char('|'));
    }
    QCOMPARE(shapes.join(QLatin1Char(' ')), tables);
    QCOMPARE(editor.to_markdown(), text);
}

// clang-format off
void TestRoundTrip::editedTables_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");
    // Header a|b with left and right alignment and one body row; once edited, a table is rewritten
    // with spaced separator cells such as "| :--- |".
    const QString table = QStringLiteral("antes\n| a | b |\n|:---|---:|\n| 1 | 2 |\ndespués");
    // A pipe typed into a cell is escaped as "\|" when written.
    QTest::newRow("nominal: a cell's text") << table << "cell 1 0 = uno|dos"
        << "antes\n| a | b |\n| :--- | ---: |\n| uno\\|dos | 2 |\ndespués";
    // Row 0 is the header and row 1 the only body row, so index 2 appends an empty row, written as
    // "|  |  |".
    QTest::newRow("nominal: a row added") << table << "insert row 2"
        << "antes\n| a | b |\n| :--- | ---: |\n| 1 | 2 |\n|  |  |\ndespués";
    // The new column at index 1 gets a plain "---", while a and b keep their colons.
    QTest::newRow("nominal: a column added keeps the others' alignment") << table << "insert column 1"
        << "antes\n| a |  | b |\n| :--- | --- | ---: |\n| 1 |  | 2 |\ndespués";
    QTest::newRow("nominal: a column removed takes its alignment along") << table << "remove column 0"
        << "antes\n| b |\n| ---: |\n| 2 |\ndespués";
    QTest::newRow("nominal: a row removed") << table << "remove row 1"
        << "antes\n| a | b |\n| :--- | ---: |\ndespués";
    // A table read without a separator row gets a default one once it is edited.
    QTest::newRow("nominal: a table without separator gets one") << QStringLiteral("| a | b |\n| 1 | 2 |")
        << "cell 0 1 = B" << "| a | B |\n| --- | --- |\n| 1 | 2 |";
}
// clang-format on

void TestRoundTrip::editedTables()
{
    QFETCH(QString, text);
    QFETCH(QString, edit);
    QFETCH(QString, expected);
    VaultFixture vault;
    FileManager fm(vault.root());
    NoteEditor editor(&fm);
    load(editor, text);
    QTextTable *table = tables_of(editor.document()).value(0);
    QVERIFY(table);

    // The edit is a small command: "cell R C = text", or "insert"/"remove" then "row"/"column" and
    // an index in words.at(2); the cell text is taken after " = " so that it may contain spaces.
    const QStringList words = edit.split(QLatin1Char(' '));
    if (words.at(0) == QLatin1String("cell"))
        set_cell(table, words.at(1).toInt(), words.at(2).toInt(), edit.section(QLatin1String(" = "), 1));
    else if (edit.startsWith(QLatin1String("insert row")))
        table->insertRows(words.at(2).toInt(), 1);
    else if (edit.startsWith(QLatin1String("insert column")))
        table->insertColumns(words.at(2).toInt(), 1);
    else if (edit.startsWith(QLatin1String("remove column")))
        table->removeColumns(words.at(2).toInt(), 1);
    else
        table->removeRows(words.at(2).toInt(), 1);
    QCOMPARE(editor.to_markdown(), expected);
}

void TestRoundTrip::insertedTable()
{
    VaultFixture vault;
    FileManager fm(vault.root());
    NoteEditor editor(&fm);
    editor.setPlainText(QStringLiteral("antes\ndespués"));
    // Block 1 is "después"; the table goes in at its start.
    QTextCursor cursor(editor.document()->findBlockByNumber(1));
    editor.setTextCursor(cursor);
    editor.insert_table(2, 2);
    QTextTable *table = editor.textCursor().currentTable();
    QVERIFY(table);
    set_cell(table, 0, 0, QStringLiteral("x"));
    set_cell(table, 1, 1, QStringLiteral("línea 1"));
    // A table put in the middle of the text stands on lines of its own.
    QCOMPARE(editor.to_markdown(), QStringLiteral("antes\n| x |  |\n| --- | --- |\n|  | línea 1 |\ndespués"));
}

void TestRoundTrip::ruleKeepsItsMarker()
{
    VaultFixture vault;
    FileManager fm(vault.root());
    NoteEditor editor(&fm);
    editor.setPlainText(QStringLiteral("uno\n***"));
    editor.moveCursor(QTextCursor::End);
    // Return at the end of the rule line splits its block; neither block 2 ("dos") nor the empty
    // block 3 made by the last Return may carry the rule property.
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, QStringLiteral("dos"));
    QTest::keyClick(&editor, Qt::Key_Return);

    // The final Return leaves an empty last block, hence the trailing newline.
    QCOMPARE(editor.to_markdown(), QStringLiteral("uno\n***\ndos\n"));
    const QTextDocument *document = editor.document();
    QVERIFY(has_rule(document->findBlockByNumber(1)));
    // No second rule follows the cursor.
    QVERIFY(!has_rule(document->findBlockByNumber(2)));
    QVERIFY(!has_rule(document->findBlockByNumber(3)));
}

void TestRoundTrip::richPasteBecomesMarkdown()
{
    VaultFixture vault;
    FileManager fm(vault.root());
    NoteEditor editor(&fm);
    editor.setPlainText(QStringLiteral("antes\n\ndespués"));
    editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(1)));

    // A 2×2 red PNG, embedded as a data URL in the pasted HTML; its bytes are compared later with
    // the file the paste writes to the vault.
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    QMimeData pasted;
    pasted.setHtml(QStringLiteral("<p>Hola <b>negrita</b> y <a href=\"https://ejemplo.es/x\">enlace</a></p>"
                                  "<ul><li>uno</li><li>dos</li></ul>"
                                  "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td>2|3</td></tr></table>"
                                  "<p><img src=\"data:image/png;base64,%1\"> fin</p>")
                       .arg(QString::fromLatin1(png.toBase64())));
    CoutCapture out;
    editor.insertFromMimeData(&pasted);

    // What shows is what is saved: the table is a table, the picture a file of the vault.
    QCOMPARE(tables_of(editor.document()).size(), 1);
    const QString written = editor.to_markdown();
    // Bold becomes **, the link [text](url), the list items "- ", the table keeps "2\|3" escaped,
    // and the picture becomes ![Image](images/image_N.png); the file name is captured so that the
    // file can be read. Padding after B, the number of dashes and the blank lines before the
    // picture may vary.
    const QRegularExpression expected(QStringLiteral(
        "^antes\\nHola \\*\\*negrita\\*\\* y \\[enlace\\]\\(https://ejemplo\\.es/x\\)\\n\\n- uno\\n- dos\\n\\n"
        "\\|A\\|B +\\|\\n\\|-\\|-+\\|\\n\\|1\\|2\\\\\\|3\\|\\n+!\\[Image\\]\\((images/image_\\d+\\.png)\\) fin\\n"
        "después$"));
    const QRegularExpressionMatch match = expected.match(written);
    QVERIFY2(match.hasMatch(), qPrintable(written));
    // The saved picture must be byte for byte the pasted PNG.
    QCOMPARE(VaultFixture::read_file(vault.path(match.captured(1))), png);
}

void TestRoundTrip::copyWithinTheEditorKeepsTheMarkdown()
{
    VaultFixture vault;
    FileManager fm(vault.root());
    NoteEditor editor(&fm);
    // Copy and paste inside the editor must keep the markers as literal text; the selection
    // includes the trailing newline, so the copy lands on a line of its own.
    editor.setPlainText(QStringLiteral("**negrita** y `código`\n"));
    editor.selectAll();
    editor.copy();
    editor.moveCursor(QTextCursor::End);
    editor.paste();
    QCOMPARE(editor.to_markdown(), QStringLiteral("**negrita** y `código`\n**negrita** y `código`\n"));
}

// Counts text fragments whose format is an image format; each rendered picture is one such
// fragment, so a count of 1 means the picture object is still there.
int image_objects(const QTextDocument *document)
{
    int count = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            count += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    }
    return count;
}

void TestRoundTrip::renderingIsNoEdit()
{
    VaultFixture vault;
    // 2000 pixels wide, far wider than the 900-pixel editor; the test then waits until the stored
    // image resource is 800 wide.
    QImage wide(2000, 40, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QDir().mkpath(vault.path(QStringLiteral("images")));
    QVERIFY(wide.save(vault.path(QStringLiteral("images/ancha.png"))));
    FileManager fm(vault.root());
    NoteEditor editor(&fm);
    editor.document()->setBaseUrl(QUrl::fromLocalFile(vault.root() + QLatin1Char('/')));
    editor.resize(900, 600);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));

    QString note = QStringLiteral("# Nota\n![foto](images/ancha.png)\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    // chunk_size x's push the second table past the first piece, so it is rendered by a later
    // append_chunk.
    note += QString(chunk_size, QLatin1Char('x')) + QStringLiteral("\n| c | d |\n| 3 | 4 |\n");
    load(editor, note);
    // Untouched means no undo step and no modified flag; loading, the picture's arrival, zooming
    // and the theme change must leave both unset.
    auto untouched = [&] { return !editor.document()->isUndoAvailable() && !editor.document()->isModified(); };
    QVERIFY(untouched());

    // The picture arrives, zooms and a theme change: still nothing to undo or save.
    QTRY_COMPARE(qvariant_cast<QImage>(editor.document()->resource(QTextDocument::ImageResource,
                                                                   QUrl(QStringLiteral("images/ancha.png"))))
                     .width(),
                 800);
    editor.textZoomIn();
    editor.imageZoomIn();
    editor.apply_theme(QStringLiteral("Dark"));
    QVERIFY(untouched());
    QCOMPARE(editor.to_markdown(), note);

    // Typing is an edit; a picture size change in between does not get in
    // the way of undoing it.
    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, QStringLiteral("fin"));
    QVERIFY(editor.document()->isModified());
    // The zoom between typing and undo must not become an undo step of its own, or undo would
    // revert the zoom and leave "fin" in place.
    editor.imageZoomOut();
    editor.undo();
    QCOMPARE(editor.to_markdown(), note);
}

void TestRoundTrip::formattingKeepsPictures()
{
    VaultFixture vault;
    FileManager fm(vault.root());
    NoteEditor editor(&fm);
    CoutCapture out; // the picture is not in the vault
    // render_images turns the Markdown picture into one image object even though the file is
    // missing, which is reported on cout.
    editor.setPlainText(QStringLiteral("a ![i](images/p.png) b"));
    editor.render_images();
    QCOMPARE(image_objects(editor.document()), 1);

    editor.selectAll();
    // Bold wraps the whole line, picture Markdown included; after each change of format the image
    // object must still be there.
    editor.toggle_bold();
    QCOMPARE(image_objects(editor.document()), 1);
    QCOMPARE(editor.to_markdown(), QStringLiteral("**a ![i](images/p.png) b**"));
    // Level 2 adds "## " in front of the bold text.
    editor.toggle_header(2);
    QCOMPARE(image_objects(editor.document()), 1);
    QCOMPARE(editor.to_markdown(), QStringLiteral("## **a ![i](images/p.png) b**"));
    editor.selectAll();
    editor.toggle_bold(); // the selection now starts with "## ": wrapped again
    QCOMPARE(image_objects(editor.document()), 1);
}

QTEST_MAIN(TestRoundTrip)
#include "test_round_trip.moc"
