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

QString plain(const NoteEditor &editor)
{
    return editor.toPlainText().remove(QChar::ObjectReplacementCharacter);
}

bool has_rule(const QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            return true;
    }
    return false;
}

void save_png(const QString &path, int width, int height)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path, "PNG"));
}

// Display widths of the image objects, in document order: the widths of the
// pictures the document shows for them.
QList<int> image_widths(const QTextDocument *document)
{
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

// What a paste or a drop can bring, by kind: "text", "html" (from a browser,
// with a picture and a table), "ours" (copied from a note: Qt marks the rich
// text, the plain text is the Markdown) and "picture".
std::unique_ptr<QMimeData> pasted(const QString &kind)
{
    auto data = std::make_unique<QMimeData>();
    if (kind == QLatin1String("text")) {
        data->setText(QStringLiteral("pegado"));
    } else if (kind == QLatin1String("html")) {
        data->setHtml(QStringLiteral("<p>tres <b>cuatro</b> <img src=\"images/y.png\"></p>"
                                     "<table><tr><th>a</th><th>b</th></tr><tr><td>1</td><td>2</td></tr></table>"));
    } else if (kind == QLatin1String("ours")) {
        data->setHtml(QStringLiteral("<meta name=\"qrichtext\" content=\"1\" /><p>x</p>"));
        data->setText(QStringLiteral("![y](images/y.png)\n| a | b |\n|---|---|\n| 1 | 2 |"));
    } else {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::green);
        data->setImageData(picture);
    }
    return data;
}

// Every way the user changes a note: the editor's own functions (what the
// window's actions and the toolbar call), keys typed into it, the input
// method, the clipboard and a drop. A trailing word names what is pasted.
const QStringList &change_paths()
{
    static const QStringList paths = {
        QStringLiteral("undo()"),
        QStringLiteral("redo()"),
        QStringLiteral("cut()"),
        QStringLiteral("paste() text"),
        QStringLiteral("paste() html"),
        QStringLiteral("paste() picture"),
        QStringLiteral("insertFromMimeData() text"),
        QStringLiteral("insertFromMimeData() html"),
        QStringLiteral("insertFromMimeData() ours"),
        QStringLiteral("insertFromMimeData() picture"),
        QStringLiteral("drop text"),
        QStringLiteral("key Ctrl+Z"),
        QStringLiteral("key Ctrl+Shift+Z"),
        QStringLiteral("key Ctrl+X"),
        QStringLiteral("key Ctrl+V"),
        QStringLiteral("key a letter"),
        QStringLiteral("key Backspace after a picture"),
        QStringLiteral("key Enter after a rule marker"),
        QStringLiteral("input method text"),
        QStringLiteral("toggle_bold()"),
        QStringLiteral("toggle_italic()"),
        QStringLiteral("toggle_underline()"),
        QStringLiteral("toggle_highlight()"),
        QStringLiteral("toggle_header()"),
        QStringLiteral("_wrap_selection()"),
        QStringLiteral("insert_table()"),
        QStringLiteral("insert_code_block()"),
        QStringLiteral("generate_toc()"),
    };
    return paths;
}

// The note every change path starts from: a heading (for the outline), a
// task, a picture and a rule marker, with " hoy" typed (a step to undo) and
// "!" added and undone (a step to redo); "acta" is selected.
void prepare_note(NoteEditor &editor)
{
    editor.setReadOnly(false);
    editor.setPlainText(QStringLiteral("# Tareas\n- [ ] Enviar acta\n![a](images/x.png)\n***"));
    editor.render_images();
    const QTextBlock task = editor.document()->findBlockByNumber(1);
    QTextCursor cursor(task);
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    QTest::keyClicks(&editor, QStringLiteral(" hoy"));
    cursor = editor.textCursor();
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("!"));
    cursor.endEditBlock();
    editor.document()->undo();
    editor.document()->setModified(false);
    const int acta = task.position() + int(task.text().indexOf(QLatin1String("acta")));
    cursor.setPosition(acta);
    cursor.setPosition(acta + 4, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

void put_cursor_at_end_of_line(NoteEditor &editor, int line)
{
    QTextCursor cursor(editor.document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
}

void change_note(NoteEditor &editor, const QString &path)
{
    const QString kind = path.section(QLatin1Char(' '), -1);
    if (path == QLatin1String("undo()")) {
        editor.undo();
    } else if (path == QLatin1String("redo()")) {
        editor.redo();
    } else if (path == QLatin1String("cut()")) {
        editor.cut();
    } else if (path.startsWith(QLatin1String("paste() "))) {
        QApplication::clipboard()->setMimeData(pasted(kind).release());
        editor.paste();
    } else if (path.startsWith(QLatin1String("insertFromMimeData() "))) {
        editor.insertFromMimeData(pasted(kind).get());
    } else if (path.startsWith(QLatin1String("drop "))) {
        const std::unique_ptr<QMimeData> data = pasted(kind);
        const QPoint at = editor.cursorRect(QTextCursor(editor.document()->firstBlock())).center();
        // A drop goes where the drag entered and was accepted.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &drop);
    } else if (path == QLatin1String("key Ctrl+Z")) {
        QTest::keySequence(&editor, QKeySequence::Undo);
    } else if (path == QLatin1String("key Ctrl+Shift+Z")) {
        QTest::keySequence(&editor, QKeySequence::Redo);
    } else if (path == QLatin1String("key Ctrl+X")) {
        QTest::keySequence(&editor, QKeySequence::Cut);
    } else if (path == QLatin1String("key Ctrl+V")) {
        QApplication::clipboard()->setMimeData(pasted(QStringLiteral("text")).release());
        QTest::keySequence(&editor, QKeySequence::Paste);
    } else if (path == QLatin1String("key a letter")) {
        QTest::keyClick(&editor, Qt::Key_X);
    } else if (path == QLatin1String("key Backspace after a picture")) {
        put_cursor_at_end_of_line(editor, 2);
        QTest::keyClick(&editor, Qt::Key_Backspace);
    } else if (path == QLatin1String("key Enter after a rule marker")) {
        put_cursor_at_end_of_line(editor, 3);
        QTest::keyClick(&editor, Qt::Key_Return);
    } else if (path == QLatin1String("input method text")) {
        // An accent composed through the input method arrives as committed text.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("é"));
        QApplication::sendEvent(&editor, &composed);
    } else if (path == QLatin1String("toggle_bold()")) {
        editor.toggle_bold();
    } else if (path == QLatin1String("toggle_italic()")) {
        editor.toggle_italic();
    } else if (path == QLatin1String("toggle_underline()")) {
        editor.toggle_underline();
    } else if (path == QLatin1String("toggle_highlight()")) {
        editor.toggle_highlight();
    } else if (path == QLatin1String("toggle_header()")) {
        editor.toggle_header(1);
    } else if (path == QLatin1String("_wrap_selection()")) {
        editor._wrap_selection(QStringLiteral("~~"));
    } else if (path == QLatin1String("insert_table()")) {
        editor.insert_table();
    } else if (path == QLatin1String("insert_code_block()")) {
        editor.insert_code_block();
    } else {
        QCOMPARE(path, QStringLiteral("generate_toc()"));
        editor.generate_toc();
    }
}

} // namespace

class TestNoteEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void ruleLine_data();
    void ruleLine();
    void ruleVisibleInEveryTheme_data();
    void ruleVisibleInEveryTheme();
    void imageDeletionQuestion();
    void zoomAndTheme();
    void margins_data();
    void margins();
    void wheel();
    void paste_data();
    void paste();
    void pasteFailureInsertsNothing();
    void codeBlockAndTable();
    void imagesResolveAndSize();
    void editorsWaitingForTheSamePicture();
    void activeLineRehighlightsTwoBlocks();
    void readOnlyHidesEveryMarker();
    void copyButtons();
    void codeBackgrounds();
    void themeChangeKeepsTheView();
    void viewStaysWhileTheLayoutSettles();
    void copyCodeBlock();
    void outlineAndHeaderLinks();
    void layoutAfterNewWidthSurvivesChanges_data();
    void layoutAfterNewWidthSurvivesChanges();
    void replacedTextForgetsTheActiveLine_data();
    void replacedTextForgetsTheActiveLine();
    void readModeLeavesTheNoteAlone_data();
    void readModeLeavesTheNoteAlone();
    void pasteIsOneUndoStep_data();
    void pasteIsOneUndoStep();
    void renderingKeepsTheHistory_data();
    void renderingKeepsTheHistory();
    void newEditorHasNothingToUndo();
    void editWhileLoadingCompletesTheLoad_data();
    void editWhileLoadingCompletesTheLoad();
    void typingWhileLoadingStaysWhereTyped();
};

void TestNoteEditor::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestNoteEditor::init()
{
    ImageCache::instance().wait_for_idle();
    ImageCache::instance().clear();
}

// clang-format off
void TestNoteEditor::ruleLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("becomes_rule");
    QTest::newRow("nominal: three asterisks") << "***" << true;
    QTest::newRow("nominal: mixed markers with spaces around") << "  -_-  " << true;
    QTest::newRow("robustness: spaces inside") << "- - -" << false;
    QTest::newRow("robustness: two dashes") << "--" << false;
}
// clang-format on

void TestNoteEditor::ruleLine()
{
    QFETCH(QString, line);
    QFETCH(bool, becomes_rule);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.setPlainText(QStringLiteral("uno\n") + line);
    editor.moveCursor(QTextCursor::End);
    QTest::keyClick(&editor, Qt::Key_Return);

    QCOMPARE(has_rule(editor.document()), becomes_rule);
    // Either way the marker the user typed is what the note keeps.
    QCOMPARE(editor.to_markdown(), QStringLiteral("uno\n") + line + QLatin1Char('\n'));
    if (becomes_rule) {
        editor.undo(); // one step takes the whole conversion back
        QCOMPARE(editor.toPlainText(), QStringLiteral("uno\n") + line);
        QVERIFY(!has_rule(editor.document()));
    }

    // Read-only, Enter changes nothing.
    editor.setPlainText(QStringLiteral("***"));
    editor.moveCursor(QTextCursor::End);
    editor.setReadOnly(true);
    QTest::keyClick(&editor, Qt::Key_Return);
    QVERIFY(!has_rule(editor.document()));
}

void TestNoteEditor::ruleVisibleInEveryTheme_data()
{
    QTest::addColumn<QString>("theme");
    for (const char *theme : {"Light", "Dark", "Dracula", "AnuPpuccin"})
        QTest::newRow(theme) << QString::fromLatin1(theme);
}

void TestNoteEditor::ruleVisibleInEveryTheme()
{
    QFETCH(QString, theme);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.resize(700, 300);
    editor.apply_theme(theme);
    editor.setPlainText(QStringLiteral("uno\n---"));
    editor.moveCursor(QTextCursor::End);
    QTest::keyClick(&editor, Qt::Key_Return);
    QVERIFY(has_rule(editor.document()));

    // The ruler is a long horizontal run of one colour, far from the background.
    const QImage shot = editor.viewport()->grab().toImage();
    const QColor background = shot.pixelColor(shot.width() - 2, shot.height() - 2);
    int longest = 0;
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 1; x < shot.width(); ++x) {
            const QColor here = shot.pixelColor(x, y);
            const int contrast = std::abs(here.red() - background.red()) + std::abs(here.green() - background.green())
                + std::abs(here.blue() - background.blue());
            run = (here == shot.pixelColor(x - 1, y) && contrast > 90) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    QVERIFY2(longest > NoteEditor::column_width / 2, qPrintable(QString::number(longest)));
}

void TestNoteEditor::imageDeletionQuestion()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    int asked = 0;
    bool answer = false;
    editor.confirm_image_deletion = [&](QWidget *) {
        ++asked;
        return answer;
    };
    editor.setPlainText(QStringLiteral("![a](x.png)"));
    editor.render_images();
    const QString before = editor.toPlainText();
    QVERIFY(before.endsWith(QChar::ObjectReplacementCharacter));

    editor.moveCursor(QTextCursor::Start);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(asked, 0); // at the start there is nothing to delete

    editor.moveCursor(QTextCursor::End);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(asked, 1);
    QCOMPARE(editor.toPlainText(), before); // "No" keeps the picture

    editor.setReadOnly(true);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(asked, 1); // read-only: no question, nothing deleted
    editor.setReadOnly(false);

    answer = true;
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(asked, 2);
    QCOMPARE(editor.toPlainText(), QStringLiteral("![a](x.png)")); // only the picture goes
}

void TestNoteEditor::zoomAndTheme()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QCOMPARE(QString::fromLatin1(editor.metaObject()->className()), QStringLiteral("NoteEditor"));
    editor.apply_theme(QStringLiteral("Dracula"), QStringLiteral("#123456"), QStringLiteral("#abcdef"),
                       QStringLiteral("#fedcba"));
    QCOMPARE(editor.code_bg_color, QColor(0x37, 0x3A, 0x47));
    for (int i = 0; i < 10; ++i)
        editor.textZoomOut();
    QCOMPARE(editor.current_font_size, 8);
    QCOMPARE(editor.font().pointSize(), 8);
    for (int i = 0; i < 30; ++i)
        editor.textZoomIn();
    QCOMPARE(editor.current_font_size, 38);
    QVERIFY(editor.styleSheet().contains(QLatin1String("#123456")));
    QVERIFY(editor.styleSheet().contains(QLatin1String("#abcdef")));
    editor.apply_theme(QStringLiteral("Light"));
    QVERIFY(editor.styleSheet().contains(QLatin1String("#123456"))); // remembered
}

// clang-format off
void TestNoteEditor::margins_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("side");
    QTest::newRow("nominal: narrow window") << 799 << 30;
    QTest::newRow("nominal: wide window centres an 800 px column") << 1001 << 100;
}
// clang-format on

void TestNoteEditor::margins()
{
    QFETCH(int, width);
    QFETCH(int, side);
    struct Probe : NoteEditor
    {
        using NoteEditor::NoteEditor;
        using NoteEditor::viewportMargins;
    };
    VaultFixture fx;
    FileManager fm(fx.root());
    Probe editor(&fm);
    editor.resize(width, 600);
    editor.show();
    QTRY_COMPARE(editor.viewportMargins(), QMargins(side, 20, side, 20));
}

void TestNoteEditor::wheel()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.resize(400, 300);
    editor.setPlainText(QString(QStringLiteral("línea\n")).repeated(500));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.verticalScrollBar()->setValue(1000);
    const QPoint at(100, 100);
    QWheelEvent ctrl(at, editor.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.viewport(), &ctrl);
    QCOMPARE(editor.verticalScrollBar()->value(), 1000);
    QCOMPARE(editor.font().pointSize(), 14);
    QWheelEvent notch(at, editor.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.viewport(), &notch);
    QCOMPARE(editor.verticalScrollBar()->value(), 1060);
}

// clang-format off
void TestNoteEditor::paste_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("name_taken");
    QTest::addColumn<QString>("link");
    QTest::newRow("nominal: note at the root") << "n.md" << false << "![Image](images/image_1700000000000.png)";
    QTest::newRow("nominal: note two folders deep") << "a/b/n.md" << false
                                                    << "![Image](../../images/image_1700000000000.png)";
    QTest::newRow("nominal: a taken name gets a counter") << "n.md" << true
                                                          << "![Image](images/image_1700000000000_1.png)";
}
// clang-format on

void TestNoteEditor::paste()
{
    QFETCH(QString, note);
    QFETCH(bool, name_taken);
    QFETCH(QString, link);
    VaultFixture fx;
    FileManager fm(fx.root());
    if (name_taken)
        fx.add(QStringLiteral("images/image_1700000000000.png"), "ocupado");
    NoteEditor editor(&fm);
    editor.current_note_path = note;
    editor.pasted_image_name = [] { return QStringLiteral("image_1700000000000.png"); };

    QImage picture(2000, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QMimeData data;
    data.setImageData(picture);
    QVERIFY(editor.canInsertFromMimeData(&data));
    editor.insertFromMimeData(&data);

    QCOMPARE(plain(editor), link);
    const QString stored = fx.path(QStringLiteral("images/") + link.section(QLatin1Char('/'), -1).chopped(1));
    QVERIFY2(QFileInfo(stored).isFile(), qPrintable(stored));
    QCOMPARE(ImageCache::instance().image(stored).width(), 1200); // reduced like every picture
    if (name_taken)
        QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("images/image_1700000000000.png"))),
                 QByteArray("ocupado"));
}

void TestNoteEditor::pasteFailureInsertsNothing()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.pasted_image_name = [] { return QStringLiteral("../fuera.png"); }; // the store refuses it
    QSignalSpy status(&editor, &NoteEditor::status_message);
    QImage picture(10, 10, QImage::Format_RGB32);
    QMimeData data;
    data.setImageData(picture);
    CoutCapture out;
    editor.insertFromMimeData(&data);
    QCOMPARE(editor.toPlainText(), QString());
    QCOMPARE(status.size(), 1);
    QVERIFY(out.text().startsWith(QStringLiteral("Error saving image: ")));
}

void TestNoteEditor::codeBlockAndTable()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.insert_code_block();
    QCOMPARE(editor.toPlainText(), QStringLiteral("```python\n\n```"));
    QCOMPARE(editor.textCursor().blockNumber(), 1);

    NoteEditor tables(&fm);
    tables.insert_table(3, 2);
    QTextTable *table = tables.textCursor().currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(table->format().width(), QTextLength(QTextLength::PercentageLength, 100));

    // The table entries join the menu only inside a table.
    QVERIFY(shown(tables, 600, 400));
    const QRect cell = tables.cursorRect(table->cellAt(0, 0).firstCursorPosition());
    std::unique_ptr<QMenu> menu(tables.build_context_menu(cell.center()));
    QVERIFY(menu);
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    QVERIFY(texts.contains(QStringLiteral("Eliminar Tabla")));
    QCOMPARE(texts.indexOf(QStringLiteral("Insertar Fila Arriba")) + 1,
             texts.indexOf(QStringLiteral("Insertar Fila Abajo")));
    menu->actions().constLast()->trigger();
    QVERIFY(!tables.textCursor().currentTable());
    QVERIFY(tables.document()->rootFrame()->childFrames().isEmpty()); // no empty frame left
}

void TestNoteEditor::imagesResolveAndSize()
{
    VaultFixture fx;
    save_png(fx.path(QStringLiteral("images/x.png")), 3000, 30);
    save_png(fx.path(QStringLiteral("assets/w.png")), 500, 20);
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.document()->setBaseUrl(QUrl::fromLocalFile(fx.path(QStringLiteral("sub/"))));
    editor.setPlainText(QStringLiteral("![a](images/x.png)\n![[w.png|300]]"));
    editor.render_images();
    editor.update_image_sizes(); // asks for the pictures: the loads start off the GUI thread
    QVERIFY(ImageCache::instance().wait_for_idle());
    QTRY_COMPARE(image_widths(editor.document()), (QList<int>{800, 500}));
    QCOMPARE(ImageCache::instance().image(fx.path(QStringLiteral("sub/images/x.png"))).width(), 1200);

    for (int i = 0; i < 3; ++i)
        editor.imageZoomIn();
    QCOMPARE(image_widths(editor.document()), (QList<int>{1064, 665}));
}

void TestNoteEditor::editorsWaitingForTheSamePicture()
{
    VaultFixture fx;
    save_png(fx.path(QStringLiteral("images/y.png")), 300, 30);
    FileManager fm(fx.root());
    auto first = std::make_unique<NoteEditor>(&fm);
    NoteEditor second(&fm);
    QVERIFY(shown(second, 900, 600));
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
    QTRY_COMPARE(image_widths(second.document()), QList<int>{300});
    // The line is laid out again for the picture, not for the 100-pixel placeholder.
    QTRY_VERIFY(second.document()->documentLayout()->blockBoundingRect(line).height() < 60);
    QVERIFY(!ImageCache::instance().is_loading(fx.path(QStringLiteral("images/y.png"))));
}

void TestNoteEditor::activeLineRehighlightsTwoBlocks()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.setPlainText(QStringLiteral("uno **a**\ndos **b**\ntres\ncuatro"));
    editor.moveCursor(QTextCursor::Start);
    editor.update_highlighting();
    const QTextBlock first = editor.document()->findBlockByNumber(0);
    const QTextBlock second = editor.document()->findBlockByNumber(1);
    QCOMPARE(describe_formats(first), QStringLiteral("....iibii"));

    const MarkdownHighlighter *highlighter = editor.highlighter();
    const qint64 before = highlighter->highlighted_blocks();
    editor.moveCursor(QTextCursor::EndOfBlock); // same line: nothing to do
    QCOMPARE(highlighter->highlighted_blocks(), before);
    editor.moveCursor(QTextCursor::Down);
    QCOMPARE(highlighter->highlighted_blocks(), before + 2);
    QCOMPARE(describe_formats(first), QStringLiteral("....hhbhh"));
    QCOMPARE(describe_formats(second), QStringLiteral("....iibii"));
}

void TestNoteEditor::readOnlyHidesEveryMarker()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.setPlainText(QStringLiteral("a **b** `c`"));
    editor.moveCursor(QTextCursor::End);
    editor.update_highlighting();
    const QTextBlock line = editor.document()->firstBlock();
    QCOMPARE(describe_formats(line), QStringLiteral("..iibii.gcg"));
    editor.setReadOnly(true);
    QCOMPARE(describe_formats(line), QStringLiteral("..hhbhh.hch"));
    editor.setReadOnly(false);
    QCOMPARE(describe_formats(line), QStringLiteral("..iibii.gcg"));
}

void TestNoteEditor::copyButtons()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 700, 500));
    editor.setPlainText(QStringLiteral("texto\n```python\na = 1\n```\nmedio\n```sh\nls\n```"));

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
        const QTextBlock fence = document->findBlockByNumber(i == 0 ? 1 : 5);
        QCOMPARE(button->text(), QStringLiteral("Copy"));
        // At least 40 wide, wider where "Copied!" needs it; 15 from the right.
        QCOMPARE(button->height(), 20);
        QVERIFY(button->width() >= 40);
        QCOMPARE(button->x() + button->width(), editor.viewport()->width() - 15);
        const QRect line = editor.cursorRect(QTextCursor(fence));
        QCOMPARE(button->y(), line.top() + (line.height() - 20) / 2);
        QCOMPARE(button->property("block_position").toInt(), fence.position());
    }

    // Deleting the first block leaves one button, serving the other block.
    QTextCursor first(document->findBlockByNumber(1));
    first.setPosition(document->findBlockByNumber(4).position(), QTextCursor::KeepAnchor);
    first.removeSelectedText();
    QTRY_COMPARE(visible().size(), 1);
    QCOMPARE(document->findBlockByNumber(2).text(), QStringLiteral("```sh"));
    QCOMPARE(visible().first()->property("block_position").toInt(), document->findBlockByNumber(2).position());
    QCOMPARE(editor.copy_buttons().size(), 2); // never destroyed

    // A fence below the screen gets its button once scrolling shows it.
    QString far = QStringLiteral("arriba\n");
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
    QTRY_VERIFY(editor.cursorRect(QTextCursor(fence)).top() > 250);
    QTRY_COMPARE(visible().size(), 1);
    const QRect line = editor.cursorRect(QTextCursor(fence));
    QTRY_COMPARE(visible().first()->y(), line.top() + (line.height() - 20) / 2);
}

void TestNoteEditor::codeBackgrounds()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 400, 400));
    const QString long_line = QStringLiteral("print('%1')")
                                  .arg(QString(60, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("ab ")));
    editor.setPlainText(QStringLiteral("texto\n```python\n") + long_line + QStringLiteral("\n```\nfin"));
    editor.update_extra_selections();

    // Every visual line of the wrapped code line is tinted, to the right edge.
    const QTextBlock code = editor.document()->findBlockByNumber(2);
    QVERIFY(code.layout()->lineCount() > 1);
    QCOMPARE(editor.extraSelections().size(), 2 + code.layout()->lineCount());
    const QImage shot = editor.viewport()->grab().toImage();
    const QTextLine last_line = code.layout()->lineAt(code.layout()->lineCount() - 1);
    const int y = int(editor.document()->documentLayout()->blockBoundingRect(code).top() + last_line.y()
                      + last_line.height() / 2)
        - editor.verticalScrollBar()->value();
    QCOMPARE(shot.pixelColor(shot.width() - 3, y), editor.code_bg_color);

    // A note of the same shape: the tint follows the new text.
    editor.setPlainText(QStringLiteral("texto\n```python\nb = 1\n```\nfin"));
    editor.update_extra_selections();
    QList<int> tinted;
    for (const QTextEdit::ExtraSelection &selection : editor.extraSelections())
        tinted << selection.cursor.blockNumber();
    QCOMPARE(tinted, (QList<int>{1, 2, 3}));
}

void TestNoteEditor::themeChangeKeepsTheView()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 600, 400));
    QString note;
    for (int i = 0; i < 30000; ++i)
        note += QStringLiteral("línea %1 con **negrita** y `código`\n").arg(i);
    editor.setPlainText(note);
    QScrollBar *bar = editor.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QVERIFY(bar->value() > 0);
    // The text at the view's top stays there.
    const auto top_of_view = [&] { return editor.cursorForPosition(QPoint(0, 0)).position(); };
    const int where = top_of_view();

    editor.apply_theme(QStringLiteral("Dark"));
    QCOMPARE(top_of_view(), where);
    editor.setReadOnly(true);
    QCOMPARE(top_of_view(), where);
    QTest::qWait(100); // the lines above settle meanwhile
    QCOMPARE(top_of_view(), where);
}

void TestNoteEditor::viewStaysWhileTheLayoutSettles()
{
    // Scrolled far down as soon as a long note is in, before the lines
    // above the view have their real heights: as they get them, the text at
    // the top of the view stays there.
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 600, 400));
    QString note;
    for (int i = 0; i < 6000; ++i) {
        note += QStringLiteral("## Título %1\n\nUn párrafo con **negrita**, `código` y palabras que llenan más de una "
                               "línea de la columna del editor, %1.\n\n")
                    .arg(i);
    }
    editor.setPlainText(note);
    auto *layout = qobject_cast<NoteLayout *>(editor.document()->documentLayout());
    QVERIFY(!layout->is_complete());
    QScrollBar *bar = editor.verticalScrollBar();
    bar->setValue(bar->maximum() * 3 / 4);
    QCoreApplication::processEvents();
    const auto top_of_view = [&] { return editor.cursorForPosition(QPoint(0, 0)).position(); };
    const int where = top_of_view();
    QTRY_VERIFY_WITH_TIMEOUT(layout->is_complete(), 30000);
    QCoreApplication::processEvents();
    QCOMPARE(top_of_view(), where);
}

void TestNoteEditor::copyCodeBlock()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.setPlainText(QStringLiteral("```python\na = 1\nb = 2\n```\ndespués"));
    QTRY_VERIFY(!editor.copy_buttons().isEmpty() && editor.copy_buttons().first()->isVisibleTo(editor.viewport()));
    QToolButton *button = editor.copy_buttons().first();

    QApplication::clipboard()->clear();
    button->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a = 1\nb = 2"));
    QCOMPARE(button->text(), QStringLiteral("Copied!"));
    // The longer word fits the button and the button stays inside the view.
    QVERIFY(button->width() >= button->sizeHint().width());
    QVERIFY(button->geometry().right() < editor.viewport()->width());
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Copy"), 5000);
}

void TestNoteEditor::outlineAndHeaderLinks()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 600, 400));
    editor.setPlainText(QStringLiteral("\n# Intro\ntexto\n## Detalle"));
    editor.moveCursor(QTextCursor::Start);
    editor.generate_toc();
    QCOMPARE(editor.to_markdown(),
             QStringLiteral("## Índice\n* [[#Intro]]\n  * [[#Detalle]]\n\n\n# Intro\ntexto\n## Detalle"));

    // A click on a link jumps to its heading; the case of the letters does not matter.
    const QTextBlock link = editor.document()->findBlockByNumber(2); // "  * [[#Detalle]]"
    QTextCursor on_link(link);
    on_link.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 8);
    const QPoint at = editor.cursorRect(on_link).center();
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(editor.textCursor().block().text(), QStringLiteral("## Detalle"));

    editor.scroll_to_header(QStringLiteral("#intro"));
    QCOMPARE(editor.textCursor().block().text(), QStringLiteral("# Intro"));
    editor.scroll_to_header(QStringLiteral("#nada")); // no match: the cursor stays
    QCOMPARE(editor.textCursor().block().text(), QStringLiteral("# Intro"));
}

void TestNoteEditor::layoutAfterNewWidthSurvivesChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("robustness: the cursor moves to another line") << "cursor";
    QTest::newRow("robustness: a key is typed near the top") << "key";
}

void TestNoteEditor::layoutAfterNewWidthSurvivesChanges()
{
    // A long note laid out again for a new width, and changed before the
    // layout has finished: every line still gets its place at the new width,
    // and the note the height a fresh layout of the same text gives it.
    QFETCH(QString, change);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 800, 600));
    QString text;
    for (int i = 0; text.size() < 300000; ++i)
        text += QStringLiteral("Línea %1 con **negrita**, `código` y unas palabras más para llenarla.\n").arg(i);
    editor.setPlainText(text);
    auto *layout = qobject_cast<NoteLayout *>(editor.document()->documentLayout());
    QVERIFY(layout);
    QTRY_VERIFY_WITH_TIMEOUT(layout->is_complete(), 30000);

    editor.resize(700, 600);
    QCoreApplication::processEvents();
    QVERIFY2(!layout->is_complete(), "the new width should still be being laid out");
    editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(3)));
    if (change == QLatin1String("key"))
        QTest::keyClick(&editor, Qt::Key_X);
    QTRY_VERIFY_WITH_TIMEOUT(layout->is_complete(), 30000);

    NoteEditor fresh(&fm);
    QVERIFY(shown(fresh, 700, 600));
    fresh.setPlainText(editor.toPlainText());
    fresh.setTextCursor(QTextCursor(fresh.document()->findBlockByNumber(3)));
    auto *fresh_layout = qobject_cast<NoteLayout *>(fresh.document()->documentLayout());
    fresh_layout->complete();
    QCOMPARE(layout->documentSize().height(), fresh_layout->documentSize().height());
}

// clang-format off
void TestNoteEditor::replacedTextForgetsTheActiveLine_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::newRow("robustness: a notice in HTML, then a short note") << "html";
    QTest::newRow("robustness: a short note at once") << "plain";
    QTest::newRow("robustness: cleared, then a short note") << "clear";
}
// clang-format on

void TestNoteEditor::replacedTextForgetsTheActiveLine()
{
    // The line the cursor leaves is styled again; after the whole text has
    // been replaced that line is no longer there to style.
    QFETCH(QString, replacement);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 600, 400));
    // Long enough for the text that replaces it to leave the old lines'
    // memory unmapped.
    const int lines = 10000;
    QString note;
    for (int i = 0; i < lines; ++i)
        note += QStringLiteral("línea %1 con **negrita**\n").arg(i);
    editor.setPlainText(note);
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(editor.textCursor().blockNumber(), lines);

    if (replacement == QLatin1String("html"))
        editor.setHtml(QStringLiteral("<h2>Cargando...</h2>"));
    else if (replacement == QLatin1String("clear"))
        editor.clear();
    editor.setPlainText(QStringLiteral("uno **a**\ndos **b**"));
    QTest::keyClick(&editor, Qt::Key_Down);

    // Only the cursor's line shows its markers.
    QCOMPARE(describe_formats(editor.document()->findBlockByNumber(0)), QStringLiteral("....hhbhh"));
    QCOMPARE(describe_formats(editor.document()->findBlockByNumber(1)), QStringLiteral("....iibii"));
}

void TestNoteEditor::readModeLeavesTheNoteAlone_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &path : change_paths())
        QTest::newRow(qPrintable(QStringLiteral("robustness: ") + path)) << path;
}

void TestNoteEditor::readModeLeavesTheNoteAlone()
{
    QFETCH(QString, path);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.confirm_image_deletion = [](QWidget *) { return true; };
    editor.pasted_image_name = [] { return QStringLiteral("image_1700000000000.png"); };
    QVERIFY(shown(editor, 600, 400));

    // In edit mode the change is made...
    prepare_note(editor);
    const QString before = editor.toPlainText();
    change_note(editor, path);
    QVERIFY2(editor.toPlainText() != before, qPrintable(editor.toPlainText()));

    // ...in read mode nothing changes, and there is nothing to save.
    prepare_note(editor);
    editor.setReadOnly(true);
    change_note(editor, path);
    QCOMPARE(editor.toPlainText(), before);
    QVERIFY(!editor.document()->isModified());
}

// clang-format off
void TestNoteEditor::pasteIsOneUndoStep_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("table");
    QTest::newRow("nominal: plain text") << "text" << false << false;
    QTest::newRow("nominal: rich text with a picture and a table") << "html" << true << true;
    QTest::newRow("nominal: a picture") << "picture" << true << false;
    QTest::newRow("nominal: text of ours with a picture link and a table") << "ours" << true << true;
}
// clang-format on

void TestNoteEditor::pasteIsOneUndoStep()
{
    QFETCH(QString, kind);
    QFETCH(bool, picture);
    QFETCH(bool, table);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.pasted_image_name = [] { return QStringLiteral("image_1700000000000.png"); };
    editor.setPlainText(QStringLiteral("uno"));
    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, QStringLiteral(" dos"));
    QApplication::clipboard()->setMimeData(pasted(kind).release());
    QTest::keySequence(&editor, QKeySequence::Paste);
    QVERIFY(plain(editor).size() > 7);
    QCOMPARE(editor.toPlainText().contains(QChar::ObjectReplacementCharacter), picture);
    QCOMPARE(!editor.document()->rootFrame()->childFrames().isEmpty(), table);

    // One Ctrl+Z takes the whole paste back, its pictures and tables too...
    QTest::keySequence(&editor, QKeySequence::Undo);
    QCOMPARE(editor.toPlainText(), QStringLiteral("uno dos"));
    QVERIFY(editor.document()->rootFrame()->childFrames().isEmpty());
    // ...and the history before it is still there.
    QTest::keySequence(&editor, QKeySequence::Undo);
    QCOMPARE(editor.toPlainText(), QStringLiteral("uno"));
}

// clang-format off
void TestNoteEditor::renderingKeepsTheHistory_data()
{
    QTest::addColumn<QString>("rendering");
    QTest::newRow("nominal: a chunk of the note appended") << "chunk";
    QTest::newRow("nominal: pictures rendered") << "pictures";
    QTest::newRow("nominal: tables rendered") << "tables";
}
// clang-format on

void TestNoteEditor::renderingKeepsTheHistory()
{
    // Showing pictures and tables, or more of a note being loaded, is no
    // edit of the user's: what was typed before can still be undone, and
    // undoing never takes any of the note's text away.
    QFETCH(QString, rendering);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    const QString head = QStringLiteral("uno\n");
    const QString tail = QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n![a](images/x.png)");
    if (rendering == QLatin1String("chunk")) {
        editor.set_loading_state(true);
        editor.append_chunk(head);
    } else {
        editor.setPlainText(head + tail);
    }
    editor.moveCursor(QTextCursor::Start);
    QTest::keyClick(&editor, Qt::Key_X);
    if (rendering == QLatin1String("chunk"))
        editor.append_chunk(tail);
    else if (rendering == QLatin1String("pictures"))
        editor.render_images();
    else
        editor.render_tables();
    QVERIFY(editor.toPlainText() != QLatin1Char('x') + head + tail); // something was rendered
    QCOMPARE(editor.to_markdown(), QLatin1Char('x') + head + tail);

    // Undoing all there is to undo takes away what was typed, and nothing else.
    for (int i = 0; i < 3; ++i)
        editor.undo();
    QCOMPARE(editor.to_markdown(), head + tail);
    for (int i = 0; i < 3; ++i)
        editor.redo();
    QCOMPARE(editor.to_markdown(), QLatin1Char('x') + head + tail);
}

void TestNoteEditor::newEditorHasNothingToUndo()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.undo(); // would give the text its margin back
    QCOMPARE(editor.document()->rootFrame()->frameFormat().margin(), 0.0);
    QVERIFY(!editor.document()->isModified());
}

void TestNoteEditor::editWhileLoadingCompletesTheLoad_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &path : change_paths())
        QTest::newRow(qPrintable(QStringLiteral("nominal: ") + path)) << path;
}

void TestNoteEditor::editWhileLoadingCompletesTheLoad()
{
    // Told of the user's first change, the owner completes the load before
    // it: the change is made to the whole note, and undoing never takes any
    // of the loaded text away.
    QFETCH(QString, path);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.confirm_image_deletion = [](QWidget *) { return true; };
    editor.pasted_image_name = [] { return QStringLiteral("image_1700000000000.png"); };
    QVERIFY(shown(editor, 600, 400));
    const QString head = QStringLiteral("# Tareas\n- [ ] Enviar acta\n![a](images/x.png)\n***\n");
    const QString rest = QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\nfin");
    editor.setHtml(QStringLiteral("<h2>Cargando...</h2>"));
    editor.set_loading_state(true);
    editor.setPlainText(QString());
    editor.append_chunk(head);
    connect(&editor, &NoteEditor::edit_while_loading, &editor, [&] {
        editor.append_chunk(rest);
        editor.set_loading_state(false);
    });
    const QTextBlock task = editor.document()->findBlockByNumber(1);
    QTextCursor acta(editor.document());
    acta.setPosition(task.position() + int(task.text().indexOf(QLatin1String("acta"))));
    acta.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    editor.setTextCursor(acta);

    change_note(editor, path);
    QVERIFY(!editor.is_loading);
    QVERIFY2(editor.to_markdown().endsWith(rest), qPrintable(editor.to_markdown()));
    const QString edited = editor.toPlainText();

    editor.undo();
    editor.undo();
    QCOMPARE(editor.to_markdown(), head + rest);
    editor.redo();
    editor.redo();
    QCOMPARE(editor.toPlainText(), edited);
}

void TestNoteEditor::typingWhileLoadingStaysWhereTyped()
{
    // The cursor is after the last text that has arrived: the rest of the
    // note comes in first, and what is typed stays after that text.
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.set_loading_state(true);
    editor.append_chunk(QStringLiteral("uno\ndos"));
    connect(&editor, &NoteEditor::edit_while_loading, &editor, [&] {
        editor.append_chunk(QStringLiteral(" y tres\ncuatro"));
        editor.set_loading_state(false);
    });
    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, QStringLiteral("!"));
    QCOMPARE(editor.toPlainText(), QStringLiteral("uno\ndos! y tres\ncuatro"));

    QTest::keySequence(&editor, QKeySequence::Undo);
    QCOMPARE(editor.toPlainText(), QStringLiteral("uno\ndos y tres\ncuatro"));
    QTest::keySequence(&editor, QKeySequence::Undo);
    QCOMPARE(editor.toPlainText(), QStringLiteral("uno\ndos y tres\ncuatro"));
}

QTEST_MAIN(TestNoteEditor)
#include "test_note_editor.moc"
