// The editor's engine next to the two Qt offers, each holding the same
// generated note in the same run: the editor (NoteLayout, laying out only
// what a change touches or the view shows), the line-based block layout of
// QPlainTextEdit with the editor's own highlighter (the engine line editors
// use; its formats per line are the editor's, tables and pictures stay
// text), and a plain QTextEdit (QTextDocumentLayout, which moves every
// later block at each change). Made to choose the engine; kept to watch it.
//
// Usage: bench_engine [megabytes] [keystrokes]

#include "editor/highlighter.h"
#include "editor/note_editor.h"
#include "storage/file_manager.h"

#include "bench_note_writer.h"
#include "bench_timing.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Seed for NoteWriter: the same value gives the same note on every run, so the three editors and
// repeated runs all time identical text.
constexpr std::uint32_t note_seed = 20240611;

// Handles pending events until a pass finds none, capped at 100 passes so a source that posts new
// events on every pass cannot stall the timed loop.
void drain_events()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (int pass = 0; pass < 100 && dispatcher->processEvents(QEventLoop::AllEvents); ++pass) { }
}

// Drains once so posted layout work runs, repaints the viewport at once so painting falls inside
// the timed region, then drains again for whatever the paint posted.
void settle(QAbstractScrollArea &area)
{
    drain_events();
    area.viewport()->repaint();
    drain_events();
}

// Gives each editor the same font size and a 1000×800 window, so all three lay out the same lines
// at the same width before any timing starts.
void show_and_wait(QAbstractScrollArea &area, int point_size)
{
    QFont larger = area.font();
    larger.setPointSize(point_size);
    area.setFont(larger);
    area.resize(1000, 800);
    area.show();
    area.activateWindow();
    area.setFocus();
    QElapsedTimer clock;
    clock.start();
    // Waits for the window to be exposed, giving up after 5 s; until then repaint() would paint
    // nothing, and the timings would leave painting out.
    while (!(area.windowHandle() && area.windowHandle()->isExposed()) && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle(area);
}

// The prototype: the editor's highlighter over a QPlainTextEdit, markers
// shown on the cursor's line as in the editor.
class LineEditor : public QPlainTextEdit
{
public:
    // The highlighter's lambda reports whether a block is the cursor's block. The
    // cursorPositionChanged handler restyles only the line the cursor left and the line it
    // entered, and only when the block changes, so a move within one line costs no restyling.
    LineEditor()
    {
        QTextOption option = document()->defaultTextOption();
        option.setTextDirection(Qt::LeftToRight);
        document()->setDefaultTextOption(option);
        m_highlighter = new MarkdownHighlighter(
            document(), [this](const QTextBlock &block) { return block == textCursor().block(); });
        m_highlighter->set_theme(QStringLiteral("Dark"));
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
            const QTextBlock now = textCursor().block();
            if (now != m_line) {
                m_highlighter->restyle_lines(m_line, now);
                m_line = now;
            }
        });
    }
    // Centres a column of NoteEditor::column_width in the current width: with a width of 1000 and
    // a column of 700, each side gets 150. It reads width(), so it is called after show_and_wait
    // has resized the window.
    void set_side_margins()
    {
        const int side = (width() - NoteEditor::column_width) / 2;
        setViewportMargins(side, 20, side, 20);
    }

private:
    MarkdownHighlighter *m_highlighter = nullptr;
    QTextBlock m_line;
};

// The reference: a QTextEdit with the same column and a fixed direction.
class PlainEdit : public QTextEdit
{
public:
    PlainEdit()
    {
        QTextOption option = document()->defaultTextOption();
        option.setTextDirection(Qt::LeftToRight);
        document()->setDefaultTextOption(option);
    }
    void set_side_margins()
    {
        const int side = (width() - NoteEditor::column_width) / 2;
        setViewportMargins(side, 20, side, 20);
    }
};

// Times setPlainText together with the layout: asking for the last block's bounding rect makes the
// layout reach the end of the document, and settle adds the first paint.
template <typename Edit> double load(Edit &edit, const QString &text)
{
    return time_ms([&] {
        edit.setPlainText(text);
        edit.document()->documentLayout()->blockBoundingRect(edit.document()->lastBlock());
        settle(edit);
    });
}

// sendEvent delivers the key at once rather than posting it, so the time covers key handling,
// highlighting, layout and the forced repaint of one typed "x".
double type_x(QAbstractScrollArea &area)
{
    return time_ms([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&area, &press);
        QApplication::sendEvent(&area, &release);
        drain_events();
        area.viewport()->repaint();
        drain_events();
    });
}

// Sends only a press, with no text, so the key moves the cursor down one line without changing the
// document.
double key_down(QAbstractScrollArea &area)
{
    return time_ms([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&area, &press);
        drain_events();
        area.viewport()->repaint();
        drain_events();
    });
}

// Places the cursor at the start of the block at that share of the block count: 10,000 blocks at
// 0.5 gives block 5000. ensureCursorVisible scrolls there, so later repaints cover that part of
// the note.
template <typename Edit> void place(Edit &edit, double fraction)
{
    QTextDocument *document = edit.document();
    QTextCursor cursor(document->findBlockByNumber(int(document->blockCount() * fraction)));
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
    settle(edit);
}

// Returns the median of the per-keystroke times. Each keystroke leaves an "x" in the document, and
// the next place() call works on that changed text.
template <typename Edit> double typing(Edit &edit, double fraction, int keystrokes)
{
    place(edit, fraction);
    std::vector<double> times;
    for (int i = 0; i < keystrokes; ++i)
        times.push_back(type_x(edit));
    return median(times);
}

template <typename Edit> double moving(Edit &edit, double fraction, int keystrokes)
{
    place(edit, fraction);
    std::vector<double> times;
    for (int i = 0; i < keystrokes; ++i)
        times.push_back(key_down(edit));
    return median(times);
}

void row(const char *label, double editor, double line_based, double plain)
{
    std::printf("%-34s %10.1f ms %10.1f ms %10.1f ms\n", label, editor, line_based, plain);
}

} // namespace

// Defaults to the offscreen platform unless QT_QPA_PLATFORM is already set, so the bench runs
// without a display.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A missing or unparsable size reads as 0 from atof and is raised to 0.05 MB. The keystroke
    // count has a floor of 1.
    const double megabytes = argc > 1 ? std::max(0.05, std::atof(argv[1])) : 1.0;
    const int keystrokes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    // The target is in QString characters: 1.0 gives 1,048,576. The printed megabytes repeat the
    // request, while the character count shows the actual size of the note.
    const QString text = NoteWriter(note_seed).write(qsizetype(megabytes * 1024 * 1024));
    std::printf("note: %lld characters, %.2f MB\n", static_cast<long long>(text.size()), megabytes);

    // The editor's FileManager works over a temporary folder, so the bench writes nothing into a
    // real vault.
    QTemporaryDir vault;
    FileManager fm(vault.path());
    NoteEditor editor(&fm);
    editor.highlighter()->set_theme(QStringLiteral("Dark"));
    editor.apply_theme(QStringLiteral("Dark"));
    show_and_wait(editor, editor.font_size());
    LineEditor line_based;
    show_and_wait(line_based, editor.font_size());
    line_based.set_side_margins();
    PlainEdit plain;
    show_and_wait(plain, editor.font_size());
    plain.set_side_margins();

    std::printf("%-34s %13s %13s %13s\n", "", "editor", "line-based", "QTextEdit");
    // Times the editor the same way load() does, with setPlainText wrapped in the editor's loading
    // state, so the first row compares like with like.
    const double editor_load = time_ms([&] {
        editor.set_loading_state(true);
        editor.setPlainText(text);
        editor.set_loading_state(false);
        editor.document()->documentLayout()->blockBoundingRect(editor.document()->lastBlock());
        settle(editor);
    });
    // C++ leaves the evaluation order of function arguments unspecified, so the three loads may
    // run in any order.
    row("whole note in, laid out, painted", editor_load, load(line_based, text), load(plain, text));
    for (const auto &[label, fraction] :
         {std::pair{"typed char near the start", 0.02}, std::pair{"typed char in the middle", 0.5},
          std::pair{"typed char near the end", 0.98}}) {
        // Each editor types at the start, then the middle, then the end, so later positions see
        // the characters typed earlier.
        row(label, typing(editor, fraction, keystrokes), typing(line_based, fraction, keystrokes),
            typing(plain, fraction, keystrokes));
    }
    // Moving is timed only near the start and in the middle.
    for (const auto &[label, fraction] :
         {std::pair{"Down near the start", 0.02}, std::pair{"Down in the middle", 0.5}}) {
        row(label, moving(editor, fraction, keystrokes), moving(line_based, fraction, keystrokes),
            moving(plain, fraction, keystrokes));
    }
    return 0;
}
