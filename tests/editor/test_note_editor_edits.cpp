// The user's changes to a note: pastes, keys, undo, read mode and edits
// made while the note is still loading.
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

// Removes every object replacement character, so a rendered picture or table adds nothing and the
// result can be compared with the Markdown text around it.
QString plain(const NoteEditor &editor)
{
    return editor.toPlainText().remove(QChar::ObjectReplacementCharacter);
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
        // The HTML body holds only "x". The picture link and the table travel as the plain text,
        // so the two forms of this paste differ.
        data->setHtml(QStringLiteral("<meta name=\"qrichtext\" content=\"1\" /><p>x</p>"));
        data->setText(QStringLiteral("![y](images/y.png)\n| a | b |\n|---|---|\n| 1 | 2 |"));
    } else {
        // Any kind other than the three named ones falls here, so "picture" gives a 4 by 4 green
        // image to paste.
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
    // The list is built once and shared by both data-driven tests. Each entry must match a branch
    // of change_note. The last one reaches the final else, whose QCOMPARE fails on any entry that
    // matches no branch.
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
    // Made editable first, because the typed " hoy" below must be accepted. The second preparation
    // in the read-mode test also starts from edit mode, so read mode has to be set after this
    // call.
    editor.setReadOnly(false);
    // setPlainText clears the undo and redo history, so each preparation starts with only the
    // steps made below.
    editor.setPlainText(QStringLiteral("# Tareas\n- [ ] Enviar acta\n![a](images/x.png)\n***"));
    // The picture line gets its image object, which the "Backspace after a picture" path needs.
    editor.render_images();
    const QTextBlock task = editor.document()->findBlockByNumber(1);
    QTextCursor cursor(task);
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    // Typed keys become the undo step that the undo paths take back.
    QTest::keyClicks(&editor, QStringLiteral(" hoy"));
    cursor = editor.textCursor();
    // The "!" goes in its own edit block and is undone at once, which leaves exactly one step for
    // the redo paths.
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("!"));
    cursor.endEditBlock();
    editor.document()->undo();
    // Cleared so that isModified in the read-mode check sees only what the change path did.
    editor.document()->setModified(false);
    // The offset is the block's start plus the index in its text. For example, with the task block
    // at 9 and text "- [ ] Enviar acta hoy", "acta" is at index 13, so the selection runs from 22
    // to 26.
    const int acta = task.position() + int(task.text().indexOf(QLatin1String("acta")));
    cursor.setPosition(acta);
    cursor.setPosition(acta + 4, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

// line is a zero-based block number. In the prepared note, 2 is the picture line and 3 is the
// "***" line.
void put_cursor_at_end_of_line(NoteEditor &editor, int line)
{
    QTextCursor cursor(editor.document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
}

void change_note(NoteEditor &editor, const QString &path)
{
    // This is the last space-separated word, for example "html" from "paste() html". Paths with no
    // space give the whole path, which no branch reads.
    const QString kind = path.section(QLatin1Char(' '), -1);
    if (path == QLatin1String("undo()")) {
        editor.undo();
    } else if (path == QLatin1String("redo()")) {
        editor.redo();
    } else if (path == QLatin1String("cut()")) {
        editor.cut();
    } else if (path.startsWith(QLatin1String("paste() "))) {
        // release() hands the data to the clipboard, which takes ownership of it.
        QApplication::clipboard()->setMimeData(pasted(kind).release());
        editor.paste();
    } else if (path.startsWith(QLatin1String("insertFromMimeData() "))) {
        // The data bypasses the clipboard. The temporary unique_ptr frees it once the call
        // returns.
        editor.insertFromMimeData(pasted(kind).get());
    } else if (path.startsWith(QLatin1String("drop "))) {
        const std::unique_ptr<QMimeData> data = pasted(kind);
        // The centre of the cursor rectangle at the note's start, so the drop lands at the
        // beginning of the first line.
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
        // Key_X with no modifier types "x", which replaces the selected "acta".
        QTest::keyClick(&editor, Qt::Key_X);
    } else if (path == QLatin1String("key Backspace after a picture")) {
        // Block 2 is the picture line. The tests' confirm_image_deletion answers yes, so the
        // picture object is deleted in edit mode.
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
        // Level 1, applied to the block holding the selection.
        editor.toggle_header(1);
    } else if (path == QLatin1String("_wrap_selection()")) {
        // The selection is wrapped in "~~".
        editor._wrap_selection(QStringLiteral("~~"));
    } else if (path == QLatin1String("insert_table()")) {
        editor.insert_table();
    } else if (path == QLatin1String("insert_code_block()")) {
        editor.insert_code_block();
    } else {
        // A failing QCOMPARE here returns from change_note, and the failure is recorded against
        // the running test row.
        QCOMPARE(path, QStringLiteral("generate_toc()"));
        editor.generate_toc();
    }
}

} // namespace

// Qt Test runs initTestCase once, then init before every test slot and before every data row of a
// data-driven slot.
class TestNoteEditorEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void imageDeletionQuestion();
    void paste_data();
    void paste();
    void pasteFailureInsertsNothing();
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

void TestNoteEditorEdits::initTestCase()
{
    // Redirects QStandardPaths to test locations, so anything the editor writes there stays out of
    // the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
}

void TestNoteEditorEdits::init()
{
    // The cache is cleared only after pending loads finish, so a load begun by the previous test
    // cannot refill it afterwards.
    ImageCache::instance().wait_for_idle();
    ImageCache::instance().clear();
}

void TestNoteEditorEdits::imageDeletionQuestion()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    int asked = 0;
    bool answer = false;
    // Replaces the question with a counter. Its answer comes from the local answer, which the test
    // flips later.
    editor.confirm_image_deletion = [&](QWidget *) {
        ++asked;
        return answer;
    };
    // After render_images the plain text is this link followed by one object replacement
    // character.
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

    // In read-only mode the Backspace must neither ask nor delete.
    editor.setReadOnly(true);
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(asked, 1); // read-only: no question, nothing deleted
    editor.setReadOnly(false);

    answer = true;
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QCOMPARE(asked, 2);
    QCOMPARE(editor.toPlainText(), QStringLiteral("![a](x.png)")); // only the picture goes
}

// clang-format off
void TestNoteEditorEdits::paste_data()
{
    // note is the note's path in the vault, name_taken says whether the file name already exists,
    // and link is the Markdown the paste must insert.
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("name_taken");
    QTest::addColumn<QString>("link");
    QTest::newRow("nominal: note at the root") << "n.md" << false << "![Image](images/image_1700000000000.png)";
    // The image folder stays at the vault root, so a note two folders deep links to it through
    // "../../".
    QTest::newRow("nominal: note two folders deep") << "a/b/n.md" << false
                                                    << "![Image](../../images/image_1700000000000.png)";
    QTest::newRow("nominal: a taken name gets a counter") << "n.md" << true
                                                          << "![Image](images/image_1700000000000_1.png)";
}
// clang-format on

void TestNoteEditorEdits::paste()
{
    QFETCH(QString, note);
    QFETCH(bool, name_taken);
    QFETCH(QString, link);
    VaultFixture fx;
    FileManager fm(fx.root());
    // A file already holds the chosen name. The paste must pick "_1" and leave this file's bytes
    // untouched.
    if (name_taken)
        fx.add(QStringLiteral("images/image_1700000000000.png"), "ocupado");
    NoteEditor editor(&fm);
    editor.set_note_path(note);
    // A fixed name makes the inserted link predictable.
    editor.pasted_image_name = [] { return QStringLiteral("image_1700000000000.png"); };

    // 2000 pixels wide, wider than the 1200 checked below, so the reduction shows.
    QImage picture(2000, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QMimeData data;
    data.setImageData(picture);
    QVERIFY(editor.canInsertFromMimeData(&data));
    editor.insertFromMimeData(&data);

    QCOMPARE(plain(editor), link);
    // The link's last path part with its ")" chopped gives the file name. For example,
    // "![Image](../../images/image_1700000000000.png)" gives "image_1700000000000.png", looked up
    // under the vault's images folder.
    const QString stored = fx.path(QStringLiteral("images/") + link.section(QLatin1Char('/'), -1).chopped(1));
    QVERIFY2(QFileInfo(stored).isFile(), qPrintable(stored));
    QCOMPARE(ImageCache::instance().image(stored).width(), 1200); // reduced like every picture
    // The taken file still holds "ocupado", so the counter kept the paste from overwriting it.
    if (name_taken)
        QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("images/image_1700000000000.png"))),
                 QByteArray("ocupado"));
}

void TestNoteEditorEdits::pasteFailureInsertsNothing()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.pasted_image_name = [] { return QStringLiteral("../fuera.png"); }; // the store refuses it
    // Counts the status messages. The failure must give exactly one.
    QSignalSpy status(&editor, &NoteEditor::status_message);
    QImage picture(10, 10, QImage::Format_RGB32);
    QMimeData data;
    data.setImageData(picture);
    // Captures standard output, where the failure's error line is written.
    CoutCapture out;
    editor.insertFromMimeData(&data);
    // The editor stays empty: no link and no picture object for a store that failed.
    QCOMPARE(editor.toPlainText(), QString());
    QCOMPARE(status.size(), 1);
    QVERIFY(out.text().startsWith(QStringLiteral("Error saving image: ")));
}

void TestNoteEditorEdits::readModeLeavesTheNoteAlone_data()
{
    QTest::addColumn<QString>("path");
    // One row per change path, each named with a "robustness: " prefix.
    for (const QString &path : change_paths())
        QTest::newRow(qPrintable(QStringLiteral("robustness: ") + path)) << path;
}

void TestNoteEditorEdits::readModeLeavesTheNoteAlone()
{
    QFETCH(QString, path);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.confirm_image_deletion = [](QWidget *) { return true; };
    editor.pasted_image_name = [] { return QStringLiteral("image_1700000000000.png"); };
    // The editor is shown at 600 by 400 before any change, since the drop path aims at a point
    // taken from cursorRect.
    QVERIFY(shown(editor, 600, 400));

    // In edit mode the change is made...
    prepare_note(editor);
    const QString before = editor.toPlainText();
    change_note(editor, path);
    // The first half proves every path really changes the prepared note, so the read-mode half
    // cannot pass because a path does nothing.
    QVERIFY2(editor.toPlainText() != before, qPrintable(editor.toPlainText()));

    // ...in read mode nothing changes, and there is nothing to save.
    prepare_note(editor);
    editor.setReadOnly(true);
    change_note(editor, path);
    QCOMPARE(editor.toPlainText(), before);
    // A read-mode change must not mark the document modified, which prepare_note had cleared.
    QVERIFY(!editor.document()->isModified());
}

// clang-format off
void TestNoteEditorEdits::pasteIsOneUndoStep_data()
{
    // picture expects an object replacement character in the result, and table expects a child
    // frame under the root frame.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("table");
    QTest::newRow("nominal: plain text") << "text" << false << false;
    QTest::newRow("nominal: rich text with a picture and a table") << "html" << true << true;
    QTest::newRow("nominal: a picture") << "picture" << true << false;
    QTest::newRow("nominal: text of ours with a picture link and a table") << "ours" << true << true;
}
// clang-format on

void TestNoteEditorEdits::pasteIsOneUndoStep()
{
    QFETCH(QString, kind);
    QFETCH(bool, picture);
    QFETCH(bool, table);
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.pasted_image_name = [] { return QStringLiteral("image_1700000000000.png"); };
    // " dos" is typed after "uno" as the history step that must survive the paste's undo.
    editor.setPlainText(QStringLiteral("uno"));
    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, QStringLiteral(" dos"));
    QApplication::clipboard()->setMimeData(pasted(kind).release());
    QTest::keySequence(&editor, QKeySequence::Paste);
    // The result is longer than the 7 characters of "uno dos", so something was pasted.
    QVERIFY(plain(editor).size() > 7);
    QCOMPARE(editor.toPlainText().contains(QChar::ObjectReplacementCharacter), picture);
    // A QTextTable is a QTextFrame, so a table shows up as a child frame of the root frame.
    QCOMPARE(!editor.document()->rootFrame()->childFrames().isEmpty(), table);

    // One Ctrl+Z takes the whole paste back, its pictures and tables too...
    QTest::keySequence(&editor, QKeySequence::Undo);
    // The text must be exactly "uno dos", with no leftover object character or frame.
    QCOMPARE(editor.toPlainText(), QStringLiteral("uno dos"));
    QVERIFY(editor.document()->rootFrame()->childFrames().isEmpty());
    // ...and the history before it is still there.
    QTest::keySequence(&editor, QKeySequence::Undo);
    // The whole typed " dos" goes in one undo, leaving the text set before any typing.
    QCOMPARE(editor.toPlainText(), QStringLiteral("uno"));
}

// clang-format off
void TestNoteEditorEdits::renderingKeepsTheHistory_data()
{
    // Each row names what is rendered after the user's one keystroke.
    QTest::addColumn<QString>("rendering");
    QTest::newRow("nominal: a chunk of the note appended") << "chunk";
    QTest::newRow("nominal: pictures rendered") << "pictures";
    QTest::newRow("nominal: tables rendered") << "tables";
}
// clang-format on

void TestNoteEditorEdits::renderingKeepsTheHistory()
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
        // In the chunk row only the head is loaded before the keystroke. The tail arrives later
        // through append_chunk.
        editor.set_loading_state(true);
        editor.append_chunk(head);
    } else {
        // In the other rows the whole Markdown is set at once, and rendering comes after the
        // keystroke.
        editor.setPlainText(head + tail);
    }
    editor.moveCursor(QTextCursor::Start);
    // The one user edit: an "x" typed at the very start.
    QTest::keyClick(&editor, Qt::Key_X);
    if (rendering == QLatin1String("chunk"))
        editor.append_chunk(tail);
    else if (rendering == QLatin1String("pictures"))
        editor.render_images();
    else
        editor.render_tables();
    QVERIFY(editor.toPlainText() != QLatin1Char('x') + head + tail); // something was rendered
    // to_markdown must give back the source text, with rendered pictures and tables turned back
    // into their Markdown.
    QCOMPARE(editor.to_markdown(), QLatin1Char('x') + head + tail);

    // Undoing all there is to undo takes away what was typed, and nothing else.
    for (int i = 0; i < 3; ++i)
        editor.undo();
    QCOMPARE(editor.to_markdown(), head + tail);
    // Three redos in turn must bring back exactly the typed "x".
    for (int i = 0; i < 3; ++i)
        editor.redo();
    QCOMPARE(editor.to_markdown(), QLatin1Char('x') + head + tail);
}

void TestNoteEditorEdits::newEditorHasNothingToUndo()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.undo(); // would give the text its margin back
    // A root frame margin of 0 is what a stray undo must not change.
    QCOMPARE(editor.document()->rootFrame()->frameFormat().margin(), 0.0);
    // Nothing was done to the note, so it must not count as modified.
    QVERIFY(!editor.document()->isModified());
}

void TestNoteEditorEdits::editWhileLoadingCompletesTheLoad_data()
{
    // The same change paths as the read-mode test, each named with a "nominal: " prefix.
    QTest::addColumn<QString>("path");
    for (const QString &path : change_paths())
        QTest::newRow(qPrintable(QStringLiteral("nominal: ") + path)) << path;
}

void TestNoteEditorEdits::editWhileLoadingCompletesTheLoad()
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
    // The head matches prepare_note's note plus a final newline. The rest adds a table and a
    // closing "fin".
    const QString head = QStringLiteral("# Tareas\n- [ ] Enviar acta\n![a](images/x.png)\n***\n");
    const QString rest = QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\nfin");
    // A loading placeholder is shown, then cleared by an empty setPlainText before the first chunk
    // arrives.
    editor.setHtml(QStringLiteral("<h2>Cargando...</h2>"));
    editor.set_loading_state(true);
    editor.setPlainText(QString());
    editor.append_chunk(head);
    // The handler is tied to the editor as its context, so the connection ends with the editor. It
    // appends the rest and ends loading before the change is made.
    connect(&editor, &NoteEditor::edit_while_loading, &editor, [&] {
        editor.append_chunk(rest);
        editor.set_loading_state(false);
    });
    const QTextBlock task = editor.document()->findBlockByNumber(1);
    QTextCursor acta(editor.document());
    acta.setPosition(task.position() + int(task.text().indexOf(QLatin1String("acta"))));
    // The selection covers "acta" up to the end of the word, the same text prepare_note selects
    // with four characters.
    acta.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    editor.setTextCursor(acta);

    change_note(editor, path);
    QVERIFY(!editor.is_loading());
    // The rest is still last in the note, so it arrived and no change landed after it.
    QVERIFY2(editor.to_markdown().endsWith(rest), qPrintable(editor.to_markdown()));
    const QString edited = editor.toPlainText();

    editor.undo();
    editor.undo();
    // Two undos must come back to exactly head plus rest: whatever the change added is gone and
    // none of the loaded text went with it.
    QCOMPARE(editor.to_markdown(), head + rest);
    editor.redo();
    editor.redo();
    // Two redos must restore the note exactly as the change left it.
    QCOMPARE(editor.toPlainText(), edited);
}

void TestNoteEditorEdits::typingWhileLoadingStaysWhereTyped()
{
    // The cursor is after the last text that has arrived: the rest of the
    // note comes in first, and what is typed stays after that text.
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.set_loading_state(true);
    // The cursor moved to End below sits right after "dos", the last text that has arrived.
    editor.append_chunk(QStringLiteral("uno\ndos"));
    connect(&editor, &NoteEditor::edit_while_loading, &editor, [&] {
        // The rest starts with " y tres" on the same line, so the typed "!" lands between "dos"
        // and " y tres".
        editor.append_chunk(QStringLiteral(" y tres\ncuatro"));
        editor.set_loading_state(false);
    });
    editor.moveCursor(QTextCursor::End);
    QTest::keyClicks(&editor, QStringLiteral("!"));
    QCOMPARE(editor.toPlainText(), QStringLiteral("uno\ndos! y tres\ncuatro"));

    QTest::keySequence(&editor, QKeySequence::Undo);
    // One undo removes only the "!". The appended text stays.
    QCOMPARE(editor.toPlainText(), QStringLiteral("uno\ndos y tres\ncuatro"));
    QTest::keySequence(&editor, QKeySequence::Undo);
    // A second undo changes nothing: appending the rest of the note is no undo step.
    QCOMPARE(editor.toPlainText(), QStringLiteral("uno\ndos y tres\ncuatro"));
}

// Supplies main, which creates the application object that the widgets and clipboard need and runs
// every slot in turn.
QTEST_MAIN(TestNoteEditorEdits)
#include "test_note_editor_edits.moc"
