/*
 * Tests NoteEditor on a temporary vault from VaultFixture: turning a line into a horizontal rule
 * on Enter, themes, zoom, margins and the wheel, the styling of the cursor's line, read-only
 * display, outline links, and keeping the view steady while NoteLayout lays out long notes piece
 * by piece. Most tests build a FileManager on the fixture's root and an editor on that manager,
 * and many show the editor first, because layout and grabbing need a visible viewport.
 * Highlighting is checked through describe_formats strings, one letter per character, so each test
 * compares the letter a character gets on and off the cursor's line.
 */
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

// A rule shows as a block format carrying BlockTrailingHorizontalRulerWidth; every block is
// scanned and the first match ends the search.
bool has_rule(const QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            return true;
    }
    return false;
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
    void zoomAndTheme();
    void margins_data();
    void margins();
    void wheel();
    void activeLineRehighlightsTwoBlocks();
    void readOnlyHidesEveryMarker();
    void themeChangeKeepsTheView();
    void viewStaysWhileTheLayoutSettles();
    void outlineAndHeaderLinks();
    void layoutAfterNewWidthSurvivesChanges_data();
    void layoutAfterNewWidthSurvivesChanges();
    void replacedTextForgetsTheActiveLine_data();
    void replacedTextForgetsTheActiveLine();
};

// Qt's test mode sends standard paths to test locations, so settings written by the editor stay
// out of the user's own.
void TestNoteEditor::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Runs before each test function, so each starts with an empty image cache; the cache is waited on
// until idle before it is cleared.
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
    // Three or more rule characters, mixed or not, with spaces only around them become a rule; a
    // space between them or only two characters do not.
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

    // Either way to_markdown returns the typed marker followed by the newline that Enter added.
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
    // Each name becomes one data row, so the rule must be visible in every listed theme.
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
    // The background colour is taken two pixels in from the bottom-right corner, which lies below
    // the two short lines.
    const QColor background = shot.pixelColor(shot.width() - 2, shot.height() - 2);
    int longest = 0;
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 1; x < shot.width(); ++x) {
            const QColor here = shot.pixelColor(x, y);
            // Contrast is the summed absolute difference of the three channels, from 0 up to 765;
            // a pixel counts only above 90.
            const int contrast = std::abs(here.red() - background.red()) + std::abs(here.green() - background.green())
                + std::abs(here.blue() - background.blue());
            // A run grows while a pixel equals its left neighbour and stands out from the
            // background, so x starts at 1 to have a neighbour.
            run = (here == shot.pixelColor(x - 1, y) && contrast > 90) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    // The longest run must be over half the editor's column width, which a short mark or text
    // stroke would not reach.
    QVERIFY2(longest > NoteEditor::column_width / 2, qPrintable(QString::number(longest)));
}

void TestNoteEditor::zoomAndTheme()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QCOMPARE(QString::fromLatin1(editor.metaObject()->className()), QStringLiteral("NoteEditor"));
    // Whatever colours are passed, the code background for Dracula is fixed, while the passed
    // colours show up in the style sheet.
    editor.apply_theme(QStringLiteral("Dracula"), QStringLiteral("#123456"), QStringLiteral("#abcdef"),
                       QStringLiteral("#fedcba"));
    QCOMPARE(editor.code_bg_color(), QColor(0x37, 0x3A, 0x47));
    // Ten steps out settle at 8 points, and thirty steps in end at 38, both in font_size and in
    // the widget font.
    for (int i = 0; i < 10; ++i)
        editor.textZoomOut();
    QCOMPARE(editor.font_size(), 8);
    QCOMPARE(editor.font().pointSize(), 8);
    for (int i = 0; i < 30; ++i)
        editor.textZoomIn();
    QCOMPARE(editor.font_size(), 38);
    QVERIFY(editor.styleSheet().contains(QLatin1String("#123456")));
    QVERIFY(editor.styleSheet().contains(QLatin1String("#abcdef")));
    // A theme applied without colours keeps those passed before.
    editor.apply_theme(QStringLiteral("Light"));
    QVERIFY(editor.styleSheet().contains(QLatin1String("#123456"))); // remembered
}

// clang-format off
void TestNoteEditor::margins_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("side");
    // A 1001 px window leaves 201 px beside an 800 px column, split by integer division into 100
    // on each side; below 800 the sides are 30. Top and bottom are always 20 in these rows.
    QTest::newRow("nominal: narrow window") << 799 << 30;
    QTest::newRow("nominal: wide window centres an 800 px column") << 1001 << 100;
}
// clang-format on

void TestNoteEditor::margins()
{
    QFETCH(int, width);
    QFETCH(int, side);
    // Exposes the protected viewportMargins through a using-declaration so the test can read it.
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
    // Retried because margins are applied only once resize and show events are processed.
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
    // A notch of -120 with Ctrl held zooms: the scroll value stays at 1000 and the point size
    // becomes 14.
    QWheelEvent ctrl(at, editor.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.viewport(), &ctrl);
    QCOMPARE(editor.verticalScrollBar()->value(), 1000);
    QCOMPARE(editor.font().pointSize(), 14);
    QWheelEvent notch(at, editor.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The same notch without Ctrl scrolls by 60, from 1000 to 1060.
    QApplication::sendEvent(editor.viewport(), &notch);
    QCOMPARE(editor.verticalScrollBar()->value(), 1060);
}

void TestNoteEditor::activeLineRehighlightsTwoBlocks()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    editor.setPlainText(QStringLiteral("uno **a**\ndos **b**\ntres\ncuatro"));
    editor.moveCursor(QTextCursor::Start);
    // Forces styling so the first line is styled as the cursor's line before its format string is
    // read.
    editor.update_highlighting();
    const QTextBlock first = editor.document()->findBlockByNumber(0);
    const QTextBlock second = editor.document()->findBlockByNumber(1);
    QCOMPARE(describe_formats(first), QStringLiteral("....iibii"));

    const MarkdownHighlighter *highlighter = editor.highlighter();
    const qint64 before = highlighter->highlighted_blocks();
    // Moving within the same block restyles nothing.
    editor.moveCursor(QTextCursor::EndOfBlock); // same line: nothing to do
    QCOMPARE(highlighter->highlighted_blocks(), before);
    // Moving to the next line restyles exactly two blocks, the one left and the one entered: the
    // first line's "*" markers turn from "i" to "h" and the second line's turn to "i".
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
    // Read-only turns every marker, the backticks included, into "h" on the cursor's line too, and
    // leaving read-only restores the earlier formats.
    editor.setReadOnly(true);
    QCOMPARE(describe_formats(line), QStringLiteral("..hhbhh.hch"));
    editor.setReadOnly(false);
    QCOMPARE(describe_formats(line), QStringLiteral("..iibii.gcg"));
}

void TestNoteEditor::themeChangeKeepsTheView()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 600, 400));
    QString note;
    // 30000 lines make a document far taller than the viewport, so scrolling to half the maximum
    // lands deep in the text.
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
    // Checked again after a wait, so later layout passes must not shift the view either.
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
    // Right after a note this long is set the layout is not complete, so scrolling happens before
    // the lines above have their final heights.
    QVERIFY(!layout->is_complete());
    QScrollBar *bar = editor.verticalScrollBar();
    // Three quarters down puts thousands of not yet measured lines above the view.
    bar->setValue(bar->maximum() * 3 / 4);
    QCoreApplication::processEvents();
    const auto top_of_view = [&] { return editor.cursorForPosition(QPoint(0, 0)).position(); };
    const int where = top_of_view();
    QTRY_VERIFY_WITH_TIMEOUT(layout->is_complete(), 30000);
    QCoreApplication::processEvents();
    QCOMPARE(top_of_view(), where);
}

void TestNoteEditor::outlineAndHeaderLinks()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    NoteEditor editor(&fm);
    QVERIFY(shown(editor, 600, 400));
    editor.setPlainText(QStringLiteral("\n# Intro\ntexto\n## Detalle"));
    editor.moveCursor(QTextCursor::Start);
    // The outline is inserted at the cursor as a "## Índice" heading with "[[#...]]" links,
    // indented two spaces per heading level and followed by blank lines before the note.
    editor.generate_toc();
    QCOMPARE(editor.to_markdown(),
             QStringLiteral("## Índice\n* [[#Intro]]\n  * [[#Detalle]]\n\n\n# Intro\ntexto\n## Detalle"));

    // A click on a link jumps to its heading; the case of the letters does not matter.
    const QTextBlock link = editor.document()->findBlockByNumber(2); // "  * [[#Detalle]]"
    QTextCursor on_link(link);
    // Eight characters into "  * [[#Detalle]]" is just after the "D", inside the link.
    on_link.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 8);
    const QPoint at = editor.cursorRect(on_link).center();
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(editor.textCursor().block().text(), QStringLiteral("## Detalle"));

    // "#intro" finds "# Intro", so the match ignores case.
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
    // At least 300000 characters, so a relayout cannot finish in one event pass.
    for (int i = 0; text.size() < 300000; ++i)
        text += QStringLiteral("Línea %1 con **negrita**, `código` y unas palabras más para llenarla.\n").arg(i);
    editor.setPlainText(text);
    auto *layout = qobject_cast<NoteLayout *>(editor.document()->documentLayout());
    QVERIFY(layout);
    QTRY_VERIFY_WITH_TIMEOUT(layout->is_complete(), 30000);

    // A narrower window starts a new layout at the new width, and one event pass must leave it
    // unfinished.
    editor.resize(700, 600);
    QCoreApplication::processEvents();
    QVERIFY2(!layout->is_complete(), "the new width should still be being laid out");
    // Moving to another block changes the cursor's line, which restyles it while the layout is
    // still running.
    editor.setTextCursor(QTextCursor(editor.document()->findBlockByNumber(3)));
    if (change == QLatin1String("key"))
        QTest::keyClick(&editor, Qt::Key_X);
    QTRY_VERIFY_WITH_TIMEOUT(layout->is_complete(), 30000);

    // A second editor at the same width, with the same text and cursor line, completes its layout
    // at once through complete(); both heights must match.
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
    // 10000 lines each ending in "\n" make 10001 blocks, so Ctrl+End lands on block 10000, the
    // empty last one.
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(editor.textCursor().blockNumber(), lines);

    // The short note replaces the long one directly, after an HTML notice, or after clear.
    if (replacement == QLatin1String("html"))
        editor.setHtml(QStringLiteral("<h2>Cargando...</h2>"));
    else if (replacement == QLatin1String("clear"))
        editor.clear();
    editor.setPlainText(QStringLiteral("uno **a**\ndos **b**"));
    // Down makes the second line the cursor's line, so the first line is restyled as the line
    // left.
    QTest::keyClick(&editor, Qt::Key_Down);

    // Only the cursor's line shows its markers.
    QCOMPARE(describe_formats(editor.document()->findBlockByNumber(0)), QStringLiteral("....hhbhh"));
    QCOMPARE(describe_formats(editor.document()->findBlockByNumber(1)), QStringLiteral("....iibii"));
}

QTEST_MAIN(TestNoteEditor)
#include "test_note_editor.moc"
