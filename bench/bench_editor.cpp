// Times loading, highlighting, typing and moving the cursor in the note editor
// (with its Markdown highlighter) on a 5 MB note, next to a plain QTextEdit
// that holds the same text, loaded the same way, in the same run: what Qt's
// text layout costs by itself is the floor, and the gap above it is ours.
// A few settings are then tried on the bench's own widgets, to show which
// changes would pay off before anyone touches the editor.
//
// Usage: bench_editor [megabytes] [keystrokes]
//        bench_editor --profile-start|--profile-end [--plain] [megabytes] [keystrokes]
// The second form loads the note into the editor only (with --plain, into a
// plain QTextEdit only) and types at its start (or end), for a profiler; with
// callgrind, collect just the keystrokes:
//   valgrind --tool=callgrind --toggle-collect='*profiled_keystrokes*'
//            ./build-bench/bench_editor --profile-start 1 3

#include "editor/highlighter.h"
#include "editor/note_editor.h"
#include "storage/file_manager.h"

#include "bench_timing.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QRawFont>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int chunk_size = 10000;
constexpr double end_budget_ms = 16.0;
constexpr double start_budget_ms = 33.0;
constexpr qint64 line_change_budget = 2;
constexpr std::uint32_t note_seed = 20240611;

// ---- The note ---------------------------------------------------------------------

// Draws with `engine() % n` rather than std::uniform_int_distribution, whose
// output differs between standard libraries: the note must be the same text
// wherever the bench runs.
class NoteWriter
{
public:
    explicit NoteWriter(std::uint32_t seed)
        : m_engine(seed)
    {
    }

    QString write(qsizetype target_chars)
    {
        m_text.reserve(target_chars + 4096);
        m_text += QStringLiteral("# Benchmark note\n\nOpening paragraph before everything else.\n\n");
        while (m_text.size() < target_chars)
            section();
        // Ends on a plain line so that typing at the end is typing in text.
        m_text += QStringLiteral("Closing paragraph of the note.");
        return m_text;
    }

private:
    std::uint32_t pick(std::uint32_t n) { return m_engine() % n; }

    QString word()
    {
        static const char *const words[]
            = {"note",      "vault",  "editor", "layout", "marker", "heading", "block",  "cursor",
               "paragraph", "sample", "render", "quick",  "brown",  "lazy",    "window", "theme",
               "folder",    "search", "table",  "image",  "syntax", "line",    "text",   "value"};
        return QString::fromLatin1(words[pick(std::size(words))]);
    }

    QString words(int count)
    {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << word();
        return list.join(QLatin1Char(' '));
    }

    QString inline_piece()
    {
        switch (pick(8)) {
        case 0:
            return QStringLiteral("**%1**").arg(words(2));
        case 1:
            return QStringLiteral("*%1*").arg(words(2));
        case 2:
            return QStringLiteral("`%1()`").arg(word());
        case 3:
            return QStringLiteral("==%1==").arg(words(2));
        case 4:
            return QStringLiteral("[[#%1 %2]]").arg(word()).arg(pick(500));
        case 5:
            return QStringLiteral("[%1](https://example.com/%2)").arg(word(), word());
        case 6:
            return QStringLiteral("![a](images/%1_%2.png)").arg(word()).arg(pick(100));
        default:
            return words(3);
        }
    }

    void paragraph()
    {
        const int lines = 1 + int(pick(3));
        for (int line = 0; line < lines; ++line) {
            QStringList parts;
            const int pieces = 5 + int(pick(8));
            for (int i = 0; i < pieces; ++i)
                parts << (pick(2) ? inline_piece() : words(1 + int(pick(4))));
            m_text += parts.join(QLatin1Char(' '));
            m_text += QStringLiteral(".\n");
        }
        m_text += QLatin1Char('\n');
    }

    void bullets()
    {
        const int items = 2 + int(pick(4));
        for (int i = 0; i < items; ++i)
            m_text += QStringLiteral("- %1 %2\n").arg(words(3), inline_piece());
        m_text += QLatin1Char('\n');
    }

    void code_fence()
    {
        struct Language
        {
            const char *name;
            std::vector<const char *> lines;
        };
        static const Language languages[] = {
            {"python",
             {"def compute_%1(value):", "    return value * %1  # scaled",
              "class Holder%1:", "    items = [1, 2, 3, \"%1\"]", "print(f\"result {compute_%1(2)}\")"}},
            {"cpp",
             {"int compute_%1(int value) {", "    std::vector<int> items{1, 2, %1};",
              "    return value * %1; // scaled", "}", "#include <vector>"}},
            {"js",
             {"const compute%1 = (value) => value * %1;", "console.log(`result ${compute%1(2)}`);",
              "function holder%1() { return { id: %1 }; }", "// a comment about %1"}},
            {"sh",
             {"for f in *.md; do echo \"$f %1\"; done", "export COUNT=%1", "grep -rn 'note' . | head -%1",
              "if [ -f file%1 ]; then rm file%1; fi"}},
            {"json",
             {"{\"id\": %1, \"name\": \"item\", \"tags\": [\"a\", \"b\"]}", "  \"count\": %1,",
              "  \"nested\": {\"flag\": true, \"value\": null},"}},
            {"foo", {"unknown language line %1", "foo bar baz %1 qux"}},
        };
        const Language &language = languages[pick(std::size(languages))];
        m_text += QStringLiteral("```%1\n").arg(QLatin1String(language.name));
        const int lines = 3 + int(pick(10));
        for (int i = 0; i < lines; ++i)
            m_text += QString::fromLatin1(language.lines[pick(std::uint32_t(language.lines.size()))])
                          .replace(QLatin1String("%1"), QString::number(pick(1000)))
                + QLatin1Char('\n');
        m_text += QStringLiteral("```\n\n");
    }

    void table()
    {
        m_text += QStringLiteral("| %1 | %2 | %3 |\n|---|---|---|\n").arg(word(), word(), word());
        const int rows = 2 + int(pick(4));
        for (int i = 0; i < rows; ++i)
            m_text += QStringLiteral("| %1 | %2 | %3 |\n").arg(pick(1000)).arg(word(), inline_piece());
        m_text += QLatin1Char('\n');
    }

    void section()
    {
        const int level = 1 + int(pick(6));
        m_text += QStringLiteral("%1 %2 %3\n\n").arg(QString(level, QLatin1Char('#')), word()).arg(pick(500));
        const int parts = 2 + int(pick(4));
        for (int i = 0; i < parts; ++i) {
            switch (pick(6)) {
            case 0:
                code_fence();
                break;
            case 1:
                table();
                break;
            case 2:
                bullets();
                break;
            default:
                paragraph();
            }
        }
    }

    std::mt19937 m_engine;
    QString m_text;
};

// ---- Event and layout helpers ------------------------------------------------------

// QCoreApplication::processEvents() runs one pass; zero-interval timers and
// events posted by that pass need more.
void drain_events()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (int pass = 0; pass < 100 && dispatcher->processEvents(QEventLoop::AllEvents); ++pass) { }
}

// Paints now rather than at the next event-loop turn, so the paint is inside
// the measured time.
void settle(QTextEdit &edit)
{
    drain_events();
    edit.viewport()->repaint();
    drain_events();
}

// The layout runs lazily in 10 ms timer steps after a big change; asking for
// the last block's rectangle finishes it now, so later timings do not pay for it.
void finish_layout(QTextEdit &edit)
{
    const QTextDocument *document = edit.document();
    document->documentLayout()->blockBoundingRect(document->lastBlock());
}

void show_and_wait(QTextEdit &edit)
{
    edit.resize(1000, 800);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QElapsedTimer clock;
    clock.start();
    while (!(edit.windowHandle() && edit.windowHandle()->isExposed()) && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle(edit);
}

// ---- The widgets -------------------------------------------------------------------

// A QTextEdit with the editor's font size and text column, so both wrap the
// same lines.
class ReferenceEdit : public QTextEdit
{
public:
    explicit ReferenceEdit(int point_size)
    {
        QFont larger = font();
        larger.setPointSize(point_size);
        setFont(larger);
        show_and_wait(*this);
        const int side = (width() - NoteEditor::column_width) / 2;
        setViewportMargins(side, 20, side, 20);
    }
};

// The editor as its owner sets it up.
struct Editor
{
    std::unique_ptr<NoteEditor> editor;
    MarkdownHighlighter *highlighter = nullptr;
};

Editor make_editor(FileManager &fm)
{
    Editor made;
    made.editor = std::make_unique<NoteEditor>(&fm);
    made.highlighter = made.editor->highlighter();
    made.highlighter->set_theme(QStringLiteral("Dark"));
    made.editor->apply_theme(QStringLiteral("Dark"));
    show_and_wait(*made.editor);
    return made;
}

// Hides Markdown markers with a given format and does nothing else, so that
// the cost of the font a hidden marker resolves to shows on its own.
class MarkerHider : public QSyntaxHighlighter
{
public:
    MarkerHider(QTextDocument *document, const QTextCharFormat &hidden)
        : QSyntaxHighlighter(document)
        , m_hidden(hidden)
    {
    }

protected:
    void highlightBlock(const QString &text) override
    {
        static const QRegularExpression marker(QStringLiteral(R"(\*\*|\*|`|==|\[\[|\]\]|^#+ |!\[.*?\]\(.*?\))"));
        for (QRegularExpressionMatchIterator it = marker.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), m_hidden);
        }
    }

private:
    QTextCharFormat m_hidden;
};

// What the highlighter uses for a hidden marker.
QTextCharFormat hidden_as_in_editor()
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::transparent));
    format.setFontPointSize(0.1);
    format.setFontStretch(0);
    return format;
}

// Nearly as narrow, in a font size that still maps to the text's own font.
QTextCharFormat hidden_at_one_pixel()
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::transparent));
    format.setProperty(QTextFormat::FontPixelSize, 1);
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(-0.5);
    return format;
}

// The family and pixel size a format's text is actually drawn with.
QString resolved_font(const QTextCharFormat &format)
{
    QTextLayout layout(QStringLiteral("**"), QApplication::font());
    QTextLayout::FormatRange range;
    range.start = 0;
    range.length = 2;
    range.format = format;
    layout.setFormats({range});
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return QStringLiteral("?");
    return QStringLiteral("%1 at %2 px, 2 markers %3 px wide")
        .arg(runs.first().rawFont().familyName())
        .arg(runs.first().rawFont().pixelSize())
        .arg(line.naturalTextWidth(), 0, 'f', 1);
}

// ---- Loading -----------------------------------------------------------------------

struct LoadTimes
{
    double insert_ms = 0;
    double layout_ms = 0;
};

// The way notes are opened: one setPlainText of the first chunk (the first
// paint comes early), then the rest appended chunk by chunk at the end.
LoadTimes load_chunked(QTextEdit &edit, NoteEditor *editor, const QString &text)
{
    LoadTimes times;
    times.insert_ms = time_ms([&] {
        if (editor)
            editor->set_loading_state(true);
        edit.setPlainText(text.left(chunk_size));
        QTextCursor cursor(edit.document());
        cursor.movePosition(QTextCursor::End);
        for (qsizetype at = chunk_size; at < text.size(); at += chunk_size)
            cursor.insertText(text.mid(at, chunk_size));
        if (editor)
            editor->set_loading_state(false);
    });
    times.layout_ms = time_ms([&] {
        finish_layout(edit);
        settle(edit);
    });
    return times;
}

// The note split into root-level frames of `lines_per_frame` lines. A frame's
// content is positioned relative to the frame, so an edit lays out its own
// frame and only moves the frames after it.
double load_in_frames(QTextEdit &edit, const QString &text, int lines_per_frame)
{
    return time_ms([&] {
        const QStringList lines = text.split(QLatin1Char('\n'));
        QTextFrameFormat flat;
        flat.setBorder(0);
        flat.setMargin(0);
        flat.setPadding(0);
        QTextCursor cursor(edit.document());
        for (qsizetype first = 0; first < lines.size(); first += lines_per_frame) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertFrame(flat);
            cursor.insertText(lines.mid(first, lines_per_frame).join(QLatin1Char('\n')));
        }
        finish_layout(edit);
        settle(edit);
    });
}

// QTextDocumentLayout::documentChanged returns at once while the page size
// is null, so formats can change on every block without each change walking
// the layout of the rest of the note.
template <typename Run> void with_layout_parked(QTextDocument &document, const Run &run)
{
    const QSizeF page = document.pageSize();
    document.setPageSize(QSizeF(0, 0));
    run();
    document.setPageSize(page);
}

// ---- Typing ------------------------------------------------------------------------

void place_cursor(QTextEdit &edit, QTextCursor::MoveOperation where)
{
    edit.moveCursor(where);
    edit.ensureCursorVisible();
    settle(edit);
}

// One keystroke's time, split where the work happens: the key event itself
// (editing, the highlighter and the layout all run inside it), the events it
// left queued (timers, and the update that paints the changed area), and a
// forced repaint of the whole viewport.
struct Keystroke
{
    double total_ms = 0;
    double key_ms = 0;
    double events_ms = 0;
    double paint_ms = 0;
};

// Sent rather than posted so the editor's own key handling is timed too.
Keystroke type_x(QTextEdit &edit)
{
    Keystroke stroke;
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&edit, &press);
    QApplication::sendEvent(&edit, &release);
    stroke.key_ms = double(clock.nsecsElapsed()) / 1e6;
    drain_events();
    stroke.events_ms = double(clock.nsecsElapsed()) / 1e6 - stroke.key_ms;
    edit.viewport()->repaint();
    drain_events();
    stroke.total_ms = double(clock.nsecsElapsed()) / 1e6;
    stroke.paint_ms = stroke.total_ms - stroke.key_ms - stroke.events_ms;
    return stroke;
}

// Medians taken part by part, so the parts need not add up to the total.
Keystroke typing_median(QTextEdit &edit, QTextCursor::MoveOperation where, int keystrokes)
{
    place_cursor(edit, where);
    std::vector<double> total, key, events, paint;
    for (int i = 0; i < keystrokes; ++i) {
        const Keystroke stroke = type_x(edit);
        total.push_back(stroke.total_ms);
        key.push_back(stroke.key_ms);
        events.push_back(stroke.events_ms);
        paint.push_back(stroke.paint_ms);
    }
    return {median(total), median(key), median(events), median(paint)};
}

struct Typing
{
    Keystroke end;
    Keystroke start;
};

Typing typing_medians(QTextEdit &edit, int keystrokes)
{
    Typing typing;
    typing.end = typing_median(edit, QTextCursor::End, keystrokes);
    typing.start = typing_median(edit, QTextCursor::Start, keystrokes);
    return typing;
}

// Kept out of line so a profiler can collect exactly these calls.
[[gnu::noinline]] void profiled_keystrokes(QTextEdit &edit, int keystrokes)
{
    for (int i = 0; i < keystrokes; ++i)
        std::printf("  keystroke %d: %.1f ms\n", i + 1, type_x(edit).total_ms);
}

// A heading (one short line) at or after `from`, so that Down certainly
// leaves its block.
QTextBlock heading_from(QTextBlock from)
{
    for (QTextBlock block = from; block.isValid(); block = block.next()) {
        if (block.text().startsWith(QLatin1Char('#')) && block.next().isValid())
            return block;
    }
    return from;
}

// ---- Report ------------------------------------------------------------------------

const char *verdict(bool ok)
{
    return ok ? "ok" : "OVER BUDGET";
}

void row(const char *label, const char *editor, const char *reference, const char *budget = "")
{
    std::printf("%-58s %12s %12s  %s\n", label, editor, reference, budget);
}

QByteArray ms(double value, int decimals = 0)
{
    return QByteArray::number(value, 'f', decimals) + " ms";
}

struct NoteStats
{
    int lines = 0;
    int headings = 0;
    int fences = 0;
};

NoteStats note_stats(const QString &text)
{
    NoteStats stats;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        ++stats.lines;
        if (line.startsWith(QLatin1Char('#')))
            ++stats.headings;
        else if (line.startsWith(QLatin1String("```")) && line.size() > 3)
            ++stats.fences;
    }
    return stats;
}

struct Options
{
    bool profile = false;
    bool plain = false;
    QTextCursor::MoveOperation profile_at = QTextCursor::Start;
    double megabytes = 5.0;
    int keystrokes = 15;
};

Options parse_options(int argc, char *argv[])
{
    Options options;
    int next = 1;
    const bool at_start = next < argc && std::strcmp(argv[next], "--profile-start") == 0;
    const bool at_end = next < argc && std::strcmp(argv[next], "--profile-end") == 0;
    if (at_start || at_end) {
        options.profile = true;
        options.profile_at = at_start ? QTextCursor::Start : QTextCursor::End;
        options.megabytes = 1.0;
        options.keystrokes = 3;
        if (++next < argc && std::strcmp(argv[next], "--plain") == 0) {
            options.plain = true;
            ++next;
        }
    }
    if (next < argc)
        options.megabytes = std::max(0.05, std::atof(argv[next++]));
    if (next < argc)
        options.keystrokes = std::max(1, std::atoi(argv[next++]));
    return options;
}

int profile(const Options &options, const QString &text, FileManager &fm)
{
    Editor made = make_editor(fm);
    std::unique_ptr<ReferenceEdit> plain;
    QTextEdit *typed_in = nullptr;
    if (options.plain) {
        plain = std::make_unique<ReferenceEdit>(made.editor->current_font_size);
        load_chunked(*plain, nullptr, text);
        typed_in = plain.get();
    } else {
        load_chunked(*made.editor, made.editor.get(), text);
        made.editor->update_extra_selections();
        typed_in = made.editor.get();
    }
    place_cursor(*typed_in, options.profile_at);
    std::printf("typing at the %s of the note in %s:\n", options.profile_at == QTextCursor::Start ? "start" : "end",
                options.plain ? "a plain QTextEdit" : "the editor");
    profiled_keystrokes(*typed_in, options.keystrokes);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parse_options(argc, argv);

    const QString text = NoteWriter(note_seed).write(qsizetype(options.megabytes * 1024 * 1024));
    const NoteStats stats = note_stats(text);
    std::printf("note: %lld characters, %d lines, %d headings, %d code blocks (seed %u)\n",
                static_cast<long long>(text.size()), stats.lines, stats.headings, stats.fences, note_seed);

    QTemporaryDir vault;
    FileManager fm(vault.path());
    if (options.profile)
        return profile(options, text, fm);

    Editor made = make_editor(fm);
    NoteEditor &editor = *made.editor;
    MarkdownHighlighter *hl = made.highlighter;
    ReferenceEdit reference(editor.current_font_size);
    const int n = options.keystrokes;
    char label[96];

    std::printf("hidden markers (0.1 pt) are drawn in: %s\n", qPrintable(resolved_font(hidden_as_in_editor())));
    std::printf("\n");
    row("", "editor", "QTextEdit", "budget");

    // Loading comes first, as opening the note does.
    const qint64 blocks_before_load = hl->highlighted_blocks();
    const LoadTimes editor_load = load_chunked(editor, &editor, text);
    const qint64 blocks_in_load = hl->highlighted_blocks() - blocks_before_load;
    const double code_backgrounds_ms = time_ms([&] {
        editor.update_extra_selections();
        settle(editor);
    });
    const LoadTimes reference_load = load_chunked(reference, nullptr, text);
    row("load: chunked insertion", ms(editor_load.insert_ms), ms(reference_load.insert_ms));
    row("load: rest of the layout + first paint", ms(editor_load.layout_ms), ms(reference_load.layout_ms));
    std::snprintf(label, sizeof label, "load: code backgrounds (%lld extra selections)",
                  static_cast<long long>(editor.extraSelections().size()));
    row(label, ms(code_backgrounds_ms), "-");
    row("load: blocks highlighted", QByteArray::number(blocks_in_load), "-");

    // The whole note highlighted once more, as a theme change does. A plain
    // rehighlight() of a laid-out note grows with the square of its length
    // (each block's new formats relayout everything after it), so on the full
    // note it runs with the layout parked, and as is only on the note's start.
    const qint64 blocks_before_rehighlight = hl->highlighted_blocks();
    const double rehighlight_ms = time_ms([&] { with_layout_parked(*editor.document(), [&] { hl->rehighlight(); }); });
    const qint64 rehighlighted_blocks = hl->highlighted_blocks() - blocks_before_rehighlight;
    const double relayout_ms = time_ms([&] {
        finish_layout(editor);
        settle(editor);
    });
    std::snprintf(label, sizeof label, "rehighlight(), layout parked: %lld blocks",
                  static_cast<long long>(rehighlighted_blocks));
    row(label, ms(rehighlight_ms), "-");
    row("  then the whole layout again + paint", ms(relayout_ms), "-");
    double prefix_ms = 0;
    int prefix_lines = 0;
    for (const int kilobytes : {32, 64, 128}) {
        Editor part = make_editor(fm);
        load_chunked(*part.editor, part.editor.get(), text.left(kilobytes * 1024));
        prefix_ms = time_ms([&] { part.highlighter->rehighlight(); });
        prefix_lines = part.editor->document()->blockCount();
        std::snprintf(label, sizeof label, "rehighlight() as is: first %d KB (%d lines)", kilobytes, prefix_lines);
        row(label, ms(prefix_ms), "-");
    }
    const double scale = double(editor.document()->blockCount()) / prefix_lines;
    row("  whole note, extrapolated (square of lines)",
        QByteArray::number(prefix_ms * scale * scale / 60000, 'f', 0) + " min", "-");

    // Typing.
    const Typing editor_typing = typing_medians(editor, n);
    const Typing reference_typing = typing_medians(reference, n);
    auto parts = [&](const Keystroke &a, const Keystroke &b) {
        row("  key event (edit, highlight, layout)", ms(a.key_ms, 1), ms(b.key_ms, 1));
        row("  queued events (timers, Qt's own update paint)", ms(a.events_ms, 1), ms(b.events_ms, 1));
        row("  forced full repaint", ms(a.paint_ms, 1), ms(b.paint_ms, 1));
    };
    std::snprintf(label, sizeof label, "typed char at the end (median of %d)", n);
    row(label, ms(editor_typing.end.total_ms, 1), ms(reference_typing.end.total_ms, 1),
        QByteArray("<= ") + ms(end_budget_ms) + ' ' + verdict(editor_typing.end.total_ms <= end_budget_ms));
    parts(editor_typing.end, reference_typing.end);
    std::snprintf(label, sizeof label, "typed char at the start (median of %d)", n);
    row(label, ms(editor_typing.start.total_ms, 1), ms(reference_typing.start.total_ms, 1),
        QByteArray("<= ") + ms(start_budget_ms) + ' ' + verdict(editor_typing.start.total_ms <= start_budget_ms));
    parts(editor_typing.start, reference_typing.start);
    const double walk_ms = time_ms([&] { editor.update_extra_selections(); });
    row("update_extra_selections(), nothing changed", ms(walk_ms, 1), "-");

    // Moving to another line re-highlights the line left and the line entered.
    bool lines_ok = true;
    const QTextDocument &document = *editor.document();
    for (const QTextBlock &from :
         {document.findBlockByNumber(document.blockCount() / 2), document.firstBlock().next()}) {
        const QTextBlock heading = heading_from(from);
        editor.setTextCursor(QTextCursor(heading));
        editor.ensureCursorVisible();
        settle(editor);
        const qint64 before = hl->highlighted_blocks();
        const double key_ms = time_ms([&] { editor.moveCursor(QTextCursor::Down); });
        const qint64 rehighlighted = hl->highlighted_blocks() - before;
        const double paint_ms = time_ms([&] { settle(editor); });
        const bool moved = editor.textCursor().block() != heading;
        const bool ok = moved && rehighlighted == line_change_budget;
        lines_ok = lines_ok && ok;
        std::snprintf(label, sizeof label, "cursor Down from line %d of %d", heading.blockNumber() + 1,
                      document.blockCount());
        row(label, ms(key_ms + paint_ms, 1), "-");
        row("  moveCursor (re-highlights, their layout)", ms(key_ms, 1), "-");
        row("  queued events + forced full repaint", ms(paint_ms, 1), "-");
        row("  blocks re-highlighted", QByteArray::number(rehighlighted), "-",
            QByteArray("== ") + QByteArray::number(line_change_budget) + ' '
                + (moved ? verdict(ok) : "CURSOR DID NOT MOVE"));
    }

    // Settings tried on the bench's own widgets; the editor's code is as is.
    std::printf("\nexperiments: typed char, median of %d\n", n);
    row("", "at the end", "at the start", "start: key / events / repaint");
    auto experiment = [&](const char *what, const Typing &typing) {
        const Keystroke &start = typing.start;
        row(what, ms(typing.end.total_ms, 1), ms(start.total_ms, 1),
            QByteArray::number(start.key_ms, 'f', 1) + " / " + QByteArray::number(start.events_ms, 'f', 1) + " / "
                + QByteArray::number(start.paint_ms, 'f', 1));
    };
    experiment("editor as set up (from above)", editor_typing);
    editor.setExtraSelections({});
    experiment("editor without the code-background extra selections", typing_medians(editor, n));
    experiment("QTextEdit as is (from above)", reference_typing);
    {
        QTextOption option = reference.document()->defaultTextOption();
        option.setTextDirection(Qt::LeftToRight);
        reference.document()->setDefaultTextOption(option);
        const double ltr_relayout_ms = time_ms([&] {
            finish_layout(reference);
            settle(reference);
        });
        std::snprintf(label, sizeof label, "QTextEdit, text direction LeftToRight (relayout %.0f ms)", ltr_relayout_ms);
        experiment(label, typing_medians(reference, n));
    }
    {
        ReferenceEdit framed(editor.current_font_size);
        const double framed_load_ms = load_in_frames(framed, text, 1000);
        std::snprintf(label, sizeof label, "QTextEdit, 1000-line QTextFrames (load %.0f ms)", framed_load_ms);
        experiment(label, typing_medians(framed, n));
    }
    const QString first_megabyte = text.left(1024 * 1024);
    for (const bool as_in_editor : {true, false}) {
        ReferenceEdit hiding(editor.current_font_size);
        new MarkerHider(hiding.document(), as_in_editor ? hidden_as_in_editor() : hidden_at_one_pixel());
        const LoadTimes load = load_chunked(hiding, nullptr, first_megabyte);
        std::snprintf(label, sizeof label, "QTextEdit, 1 MB, markers hidden at %s (load %.0f ms)",
                      as_in_editor ? "0.1 pt" : "1 px", load.insert_ms + load.layout_ms);
        experiment(label, typing_medians(hiding, n));
    }
    std::printf("hidden markers at 1 px, -0.5 px spacing are drawn in: %s\n",
                qPrintable(resolved_font(hidden_at_one_pixel())));

    const bool all_ok
        = editor_typing.end.total_ms <= end_budget_ms && editor_typing.start.total_ms <= start_budget_ms && lines_ok;
    return all_ok ? 0 : 1;
}
