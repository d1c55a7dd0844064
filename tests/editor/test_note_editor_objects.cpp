// The editor's pictures, tables and code blocks: how they are shown and
// what their buttons do.
#include "editor/highlighter.h"
#include "editor/image_cache.h"
#include "editor/note_editor.h"
#include "editor/note_layout.h"
#include "storage/file_manager.h"

#include "support/cout_capture.h"
#include "support/format_description.h"
#include "support/shown.h"
#include "support/vault_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextTable>
#include <QToolButton>
#include <QtTest>

namespace {

void save_png(const QString &path, int width, int height)
{
    // Creates the parent folders first, since fixtures write into subfolders such as images/ and
    // assets/.
    QDir().mkpath(QFileInfo(path).path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A failed save fails the test. QVERIFY returns only from this helper.
    QVERIFY(image.save(path, "PNG"));
}

// Display widths of the image objects, in document order: the widths of the
// pictures the document shows for them.
QList<int> image_widths(const QTextDocument *document)
{
    // An image fragment whose name has no QImage resource counts as 0, because the cast gives a
    // null image.
    QList<int> widths;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                widths << qvariant_cast<QImage>(
                              document->resource(QTextDocument::ImageResource,
                                                 QUrl(it.fragment().charFormat().toImageFormat().name())))
                              .width();
        }
    }
    return widths;
}

} // namespace

class TestNoteEditorObjects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase once, then init before every test slot and every data row.
    void initTestCase();
    void init();
    void codeBlockAndTable();
    void tableMenuEntries_data();
    void tableMenuEntries();
    void imagesResolveAndSize();
    void editorsWaitingForTheSamePicture();
    void copyButtons();
    void codeBackgrounds();
    void copyCodeBlock();
};

void TestNoteEditorObjects::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestNoteEditorObjects::init()
{
    // The cache is cleared only after pending loads finish, so no earlier test's picture lingers
    // into the next.
    ImageCache::instance().wait_for_idle();
    ImageCache::instance().clear();
}

void TestNoteEditorObjects::codeBlockAndTable()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.insert_code_block();
    // In an empty note the block is a python fence, an empty line and a closing fence. The cursor
    // is left on the empty middle line, block 1.
    QCOMPARE(editor.toPlainText(), QStringLiteral("```python\n\n```"));
    QCOMPARE(editor.textCursor().blockNumber(), 1);

    NoteEditor tables(&fm);
    tables.insert_table(3, 2);
    QTextTable *table = tables.textCursor().currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 2);
    // A table inserted this way spans the full width, 100 percent.
    QCOMPARE(table->format().width(), QTextLength(QTextLength::PercentageLength, 100));

    // The table entries join the menu only inside a table.
    QVERIFY(shown(tables, 600, 400));
    const QRect cell = tables.cursorRect(table->cellAt(0, 0).firstCursorPosition());
    // The menu is built at the centre of the first cell's cursor rectangle, so it is opened inside
    // the table. The unique_ptr owns it.
    std::unique_ptr<QMenu> menu(tables.build_context_menu(cell.center()));
    QVERIFY(menu);
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    QVERIFY(texts.contains(QStringLiteral("Eliminar Tabla")));
    // "Insertar Fila Abajo" must come right after "Insertar Fila Arriba".
    QCOMPARE(texts.indexOf(QStringLiteral("Insertar Fila Arriba")) + 1,
             texts.indexOf(QStringLiteral("Insertar Fila Abajo")));
    // Triggering the menu's last entry is expected to remove the whole table, cursor and frame
    // alike.
    menu->actions().constLast()->trigger();
    QVERIFY(!tables.textCursor().currentTable());
    QVERIFY(tables.document()->rootFrame()->childFrames().isEmpty()); // no empty frame left
}

// clang-format off
void TestNoteEditorObjects::tableMenuEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QPoint>("marked"); // where the clicked cell's text ends up (column, row); (-1, -1) for gone
    // Example: the "x" starts in cell (column 0, row 0) of a 2 by 2 table. A row above pushes it
    // to row 1, and a column to the left pushes it to column 1. Rows below and columns to the
    // right leave it at (0, 0). Deleting removes it, and (-1, -1) matches no cell.
    QTest::newRow("nominal: a row above") << "Insertar Fila Arriba" << 3 << 2 << QPoint(0, 1);
    QTest::newRow("nominal: a row below") << "Insertar Fila Abajo" << 3 << 2 << QPoint(0, 0);
    QTest::newRow("nominal: a column to the left") << "Insertar Columna Izquierda" << 2 << 3 << QPoint(1, 0);
    QTest::newRow("nominal: a column to the right") << "Insertar Columna Derecha" << 2 << 3 << QPoint(0, 0);
    QTest::newRow("nominal: the row goes") << "Eliminar Fila" << 1 << 2 << QPoint(-1, -1);
    QTest::newRow("nominal: the column goes") << "Eliminar Columna" << 2 << 1 << QPoint(-1, -1);
}
// clang-format on

// Each table entry of the context menu changes the table at the cell the
// menu was opened on.
void TestNoteEditorObjects::tableMenuEntries()
{
    QFETCH(QString, entry);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QPoint, marked);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.insert_table(2, 2);
    QTextTable *table = editor.textCursor().currentTable();
    QVERIFY(table);
    // The "x" marks the clicked cell so the test can follow where it ends up.
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("x"));
    QVERIFY(shown(editor, 600, 400));
    const QRect cell = editor.cursorRect(table->cellAt(0, 0).firstCursorPosition());
    std::unique_ptr<QMenu> menu(editor.build_context_menu(cell.center()));
    QVERIFY(menu);
    QAction *chosen = nullptr;
    // The last action with the matching text wins. If none matches, chosen stays null and the
    // QVERIFY below fails.
    for (QAction *action : menu->actions()) {
        if (action->text() == entry)
            chosen = action;
    }
    QVERIFY(chosen);
    chosen->trigger();
    QCOMPARE(table->rows(), rows);
    QCOMPARE(table->columns(), columns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            QTextCursor text = table->cellAt(row, column).firstCursorPosition();
            // Each cell's whole text is selected from its first to its last cursor position. Only
            // the marked cell may hold "x".
            text.setPosition(table->cellAt(row, column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QCOMPARE(text.selectedText(), marked == QPoint(column, row) ? QStringLiteral("x") : QString());
        }
    }
}

void TestNoteEditorObjects::imagesResolveAndSize()
{
    VaultFixture fx;
    // One picture wider than 1200 and one narrower, in different folders of the vault.
    save_png(fx.path(QStringLiteral("images/x.png")), 3000, 30);
    save_png(fx.path(QStringLiteral("assets/w.png")), 500, 20);
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    // The base URL points at sub/, and the cache entry checked below is looked up under
    // sub/images/x.png.
    editor.document()->setBaseUrl(QUrl::fromLocalFile(fx.path(QStringLiteral("sub/"))));
    editor.setPlainText(QStringLiteral("![a](images/x.png)\n![[w.png|300]]"));
    editor.render_images();
    editor.update_image_sizes(); // asks for the pictures: the loads start off the GUI thread
    QVERIFY(ImageCache::instance().wait_for_idle());
    // QTRY_COMPARE keeps the event loop running until the finished loads reach the document.
    QTRY_COMPARE(image_widths(editor.document()), (QList<int>{800, 500}));
    QCOMPARE(ImageCache::instance().image(fx.path(QStringLiteral("sub/images/x.png"))).width(), 1200);

    for (int i = 0; i < 3; ++i)
        editor.imageZoomIn();
    // Three zoom steps together scale both widths by about 1.33: 800 becomes 1064 and 500 becomes
    // 665.
    QCOMPARE(image_widths(editor.document()), (QList<int>{1064, 665}));
}

void TestNoteEditorObjects::editorsWaitingForTheSamePicture()
{
    VaultFixture fx;
    save_png(fx.path(QStringLiteral("images/y.png")), 300, 30);
    FileManager fm(fx.root());
    // The first editor lives on the heap so it can be destroyed while its load is still running.
    auto first = std::make_unique<NoteEditor>(&fm);
    NoteEditor second(&fm);
    QVERIFY(shown(second, 900, 600));
    // Both editors ask for the same file, so the second waits on a load the first started.
    for (NoteEditor *editor : {first.get(), &second}) {
        editor->document()->setBaseUrl(QUrl::fromLocalFile(fx.root() + QLatin1Char('/')));
        editor->setPlainText(QStringLiteral("![y](images/y.png)"));
        editor->render_images();
        editor->update_image_sizes();
    }
    const QTextBlock line = second.document()->firstBlock();
    QVERIFY(second.document()->documentLayout()->blockBoundingRect(line).height() >= 100); // the placeholder
    first.reset(); // the editor that started the load goes away
    QVERIFY(ImageCache::instance().wait_for_idle());
    // The second editor still gets the picture after the first one is gone.
    QTRY_COMPARE(image_widths(second.document()), QList<int>{300});
    // The line is laid out again for the picture, not for the 100-pixel placeholder.
    QTRY_VERIFY(second.document()->documentLayout()->blockBoundingRect(line).height() < 60);
    // No load is left pending for that path.
    QVERIFY(!ImageCache::instance().is_loading(fx.path(QStringLiteral("images/y.png"))));
}

void TestNoteEditorObjects::copyButtons()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 700, 500));
    editor.setPlainText(QStringLiteral("texto\n```python\na = 1\n```\nmedio\n```sh\nls\n```"));

    // Only buttons visible within the viewport count. copy_buttons returns hidden ones too.
    auto visible = [&] {
        QList<QToolButton *> shown;
        for (QToolButton *button : editor.copy_buttons()) {
            if (button->isVisibleTo(editor.viewport()))
                shown << button;
        }
        return shown;
    };
    QTRY_COMPARE(visible().size(), 2);
    const QTextDocument *document = editor.document();
    for (int i = 0; i < 2; ++i) {
        QToolButton *button = visible().at(i);
        // In this note the opening fences are blocks 1 ("```python") and 5 ("```sh").
        const QTextBlock fence = document->findBlockByNumber(i == 0 ? 1 : 5);
        QCOMPARE(button->text(), QStringLiteral("Copy"));
        // At least 40 wide, wider where "Copied!" needs it; 15 from the right.
        QCOMPARE(button->height(), 20);
        QVERIFY(button->width() >= 40);
        QCOMPARE(button->x() + button->width(), editor.viewport()->width() - 15);
        const QRect line = editor.cursorRect(QTextCursor(fence));
        // The button is centred on the fence line. For example, a line with top 40 and height 30
        // puts the 20-high button at y 45.
        QCOMPARE(button->y(), line.top() + (line.height() - 20) / 2);
        QCOMPARE(button->property("block_position").toInt(), fence.position());
    }

    // Deleting the first block leaves one button, serving the other block.
    QTextCursor first(document->findBlockByNumber(1));
    // Removes blocks 1 to 3, the whole python block, leaving "texto", "medio" and the "```sh"
    // fence as block 2.
    first.setPosition(document->findBlockByNumber(4).position(), QTextCursor::KeepAnchor);
    first.removeSelectedText();
    QTRY_COMPARE(visible().size(), 1);
    QCOMPARE(document->findBlockByNumber(2).text(), QStringLiteral("```sh"));
    QCOMPARE(visible().first()->property("block_position").toInt(), document->findBlockByNumber(2).position());
    QCOMPARE(editor.copy_buttons().size(), 2); // never destroyed

    // A fence below the screen gets its button once scrolling shows it.
    QString far = QStringLiteral("arriba\n");
    // With "arriba" and 300 numbered lines, the fence becomes block 301, well below a 500-high
    // view.
    for (int i = 0; i < 300; ++i)
        far += QStringLiteral("línea %1\n").arg(i);
    editor.setPlainText(far + QStringLiteral("```sh\necho abajo\n```"));
    QTRY_COMPARE(visible().size(), 0);
    editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum());
    QTRY_COMPARE(visible().size(), 1);
    QCOMPARE(visible().first()->property("block_position").toInt(),
             editor.document()->findBlockByNumber(301).position());

    // A picture above the block arrives and pushes the fence down: the button follows.
    save_png(fx.path(QStringLiteral("images/alta.png")), 200, 300);
    editor.verticalScrollBar()->setValue(0);
    editor.document()->setBaseUrl(QUrl::fromLocalFile(fx.root() + QLatin1Char('/')));
    editor.setPlainText(QStringLiteral("![alta](images/alta.png)\n```sh\nls\n```"));
    editor.render_images();
    QVERIFY(ImageCache::instance().wait_for_idle());
    const QTextBlock fence = editor.document()->findBlockByNumber(1);
    // Waits until the picture is laid out and the fence sits below it.
    QTRY_VERIFY(editor.cursorRect(QTextCursor(fence)).top() > 250);
    QTRY_COMPARE(visible().size(), 1);
    const QRect line = editor.cursorRect(QTextCursor(fence));
    // The button must move with the fence and stay centred on its line.
    QTRY_COMPARE(visible().first()->y(), line.top() + (line.height() - 20) / 2);
}

void TestNoteEditorObjects::codeBackgrounds()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 400, 400));
    // Each of the 60 x characters becomes "ab ", giving 180 characters with spaces, so the line
    // wraps in a 400-wide view.
    const QString long_line = QStringLiteral("print('%1')")
                                  .arg(QString(60, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("ab ")));
    editor.setPlainText(QStringLiteral("texto\n```python\n") + long_line + QStringLiteral("\n```\nfin"));
    editor.update_extra_selections();

    // Every visual line of the wrapped code line is tinted, to the right edge.
    const QTextBlock code = editor.document()->findBlockByNumber(2);
    QVERIFY(code.layout()->lineCount() > 1);
    // Two selections for the fence lines plus one for every visual line of the code line.
    QCOMPARE(editor.extraSelections().size(), 2 + code.layout()->lineCount());
    const QImage shot = editor.viewport()->grab().toImage();
    const QTextLine last_line = code.layout()->lineAt(code.layout()->lineCount() - 1);
    // The middle of the last visual line, in viewport coordinates: block top plus line offset plus
    // half the line height, minus the scroll position.
    const int y = int(editor.document()->documentLayout()->blockBoundingRect(code).top() + last_line.y()
                      + last_line.height() / 2)
        - editor.verticalScrollBar()->value();
    // A pixel 3 from the viewport's right edge must carry the code background, so the tint reaches
    // the edge.
    QCOMPARE(shot.pixelColor(shot.width() - 3, y), editor.code_bg_color());

    // A note of the same shape: the tint follows the new text.
    editor.setPlainText(QStringLiteral("texto\n```python\nb = 1\n```\nfin"));
    editor.update_extra_selections();
    QList<int> tinted;
    for (const QTextEdit::ExtraSelection &selection : editor.extraSelections())
        tinted << selection.cursor.blockNumber();
    // Blocks 1 and 3 are the fences and block 2 is the single code line. No selection is left from
    // the earlier, longer line.
    QCOMPARE(tinted, (QList<int>{1, 2, 3}));
}

void TestNoteEditorObjects::copyCodeBlock()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.show();
    // Waits until the window is exposed, so the copy button can be laid out and made visible.
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.setPlainText(QStringLiteral("```python\na = 1\nb = 2\n```\ndespués"));
    QTRY_VERIFY(!editor.copy_buttons().isEmpty() && editor.copy_buttons().first()->isVisibleTo(editor.viewport()));
    QToolButton *button = editor.copy_buttons().first();

    // Cleared first, so the text read back must come from the button's click.
    QApplication::clipboard()->clear();
    button->click();
    // Only the code between the fences is copied, without the fence lines.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a = 1\nb = 2"));
    QCOMPARE(button->text(), QStringLiteral("Copied!"));
    // The longer word fits the button and the button stays inside the view.
    QVERIFY(button->width() >= button->sizeHint().width());
    QVERIFY(button->geometry().right() < editor.viewport()->width());
    // The label goes back to "Copy" within five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Copy"), 5000);
}

QTEST_MAIN(TestNoteEditorObjects)
#include "test_note_editor_objects.moc"
