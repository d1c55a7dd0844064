// Times loading, highlighting, typing and moving the cursor in the note editor
// (with its Markdown highlighter) on a 5 MB and a 1 MB note, next to a plain
// QTextEdit with a fixed left-to-right direction that holds the same text,
// loaded the same way, in the same run: what Qt's text layout costs by itself
// is the floor, and the gap above it is ours.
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
#include "spelling/spelling_service.h"
#include "storage/file_manager.h"

#include "bench_editor_support.h"
#include "bench_note_writer.h"
#include "bench_timing.h"
#include "spelling_note_writer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLineEdit>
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
#include <QThread>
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
constexpr double recovery_copy_budget_ms = 50.0;
constexpr double repaint_budget_ms = 8.0;
constexpr double start_ratio_budget = 1.2; // typing at the start, against the reference
constexpr double line_ratio_budget = 1.2; // a line change, against typing at the start
constexpr double small_note_megabytes = 1.0;
constexpr qint64 line_change_blocks = 2;
constexpr std::uint32_t note_seed = 20240611;
constexpr double spelling_slice_budget_ms = 8.0;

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
Keystroke typing_median(QTextEdit &edit, Where where, int keystrokes)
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
    Where profile_at = Where::Start;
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
        options.profile_at = at_start ? Where::Start : Where::End;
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
        plain = std::make_unique<ReferenceEdit>(made.editor->font_size());
        load_chunked(*plain, nullptr, text);
        typed_in = plain.get();
    } else {
        load_chunked(*made.editor, made.editor.get(), text);
        made.editor->update_extra_selections();
        typed_in = made.editor.get();
    }
    place_cursor(*typed_in, options.profile_at);
    std::printf("typing at the %s of the note in %s:\n", where_name(options.profile_at),
                options.plain ? "a plain QTextEdit" : "the editor");
    profiled_keystrokes(*typed_in, options.keystrokes);
    return 0;
}

} // namespace

// Moving to another line re-highlights the line left and the line entered;
// Down from a heading (one short line) certainly leaves its block.
struct LineChange
{
    double total_ms = 0;
    double move_ms = 0;
    qint64 rehighlighted = 0;
    bool moved = false;
};

LineChange line_change(NoteEditor &editor, Where where)
{
    const QTextDocument &document = *editor.document();
    const QTextBlock from
        = where == Where::Start ? document.firstBlock().next() : document.findBlockByNumber(document.blockCount() / 2);
    const QTextBlock heading = heading_from(from);
    editor.setTextCursor(QTextCursor(heading));
    editor.ensureCursorVisible();
    settle(editor);
    LineChange change;
    const qint64 before = editor.highlighter()->highlighted_blocks();
    change.move_ms = time_ms([&] { editor.moveCursor(QTextCursor::Down); });
    change.rehighlighted = editor.highlighter()->highlighted_blocks() - before;
    change.total_ms = change.move_ms + time_ms([&] { settle(editor); });
    change.moved = editor.textCursor().block() != heading;
    return change;
}

// Typing and moving between lines in a loaded note, against the reference
// holding the same text. Returns whether every budget held.
bool typing_report(NoteEditor &editor, ReferenceEdit &reference, double megabytes, int n)
{
    const bool long_note = megabytes > small_note_megabytes;
    char label[96];
    bool ok = true;
    auto parts = [&](const Keystroke &a, const Keystroke &b) {
        row("  key event (edit, highlight, layout)", ms(a.key_ms, 1), ms(b.key_ms, 1));
        row("  queued events (timers, Qt's own update paint)", ms(a.events_ms, 1), ms(b.events_ms, 1));
        row("  forced full repaint", ms(a.paint_ms, 1), ms(b.paint_ms, 1),
            within(a.paint_ms, repaint_budget_ms).constData());
        ok = ok && a.paint_ms <= repaint_budget_ms;
    };
    double start_ms = 0;
    for (const Where where : {Where::End, Where::Middle, Where::Start}) {
        const Keystroke mine = typing_median(editor, where, n);
        const Keystroke plain = typing_median(reference, where, n);
        QByteArray budget;
        bool held = false;
        if (where == Where::Start && long_note) {
            const double ratio = mine.total_ms / plain.total_ms;
            held = ratio <= start_ratio_budget;
            budget = QByteArray::number(ratio, 'f', 2) + "x " + within(ratio, start_ratio_budget, "x");
        } else {
            held = mine.total_ms <= frame_budget_ms;
            budget = within(mine.total_ms, frame_budget_ms);
        }
        ok = ok && held;
        if (where == Where::Start)
            start_ms = mine.total_ms;
        std::snprintf(label, sizeof label, "typed char at the %s (median of %d)", where_name(where), n);
        row(label, ms(mine.total_ms, 1), ms(plain.total_ms, 1), budget.constData());
        parts(mine, plain);
    }
    for (const Where where : {Where::Start, Where::Middle}) {
        const LineChange change = line_change(editor, where);
        QByteArray budget;
        bool held = false;
        if (long_note && where == Where::Start) {
            const double ratio = change.total_ms / start_ms;
            held = ratio <= line_ratio_budget;
            budget = QByteArray::number(ratio, 'f', 2) + "x typing " + within(ratio, line_ratio_budget, "x");
        } else if (long_note) {
            held = true;
            budget = "(no budget)";
        } else {
            held = change.total_ms <= frame_budget_ms;
            budget = within(change.total_ms, frame_budget_ms);
        }
        held = held && change.moved && change.rehighlighted == line_change_blocks;
        ok = ok && held;
        std::snprintf(label, sizeof label, "cursor Down near the %s (%lld lines re-highlighted%s)", where_name(where),
                      static_cast<long long>(change.rehighlighted), change.moved ? "" : ", DID NOT MOVE");
        row(label, ms(change.total_ms, 1), "-", budget.constData());
        row("  moveCursor (re-highlights, their layout)", ms(change.move_ms, 1), "-");
    }
    // A pause in typing takes the note's text for its recovery copy on the
    // GUI thread; the writing happens elsewhere. Reference: the plain text.
    std::vector<double> copies;
    std::vector<double> plain_copies;
    for (int round = 0; round < 5; ++round) {
        copies.push_back(time_ms([&] { (void)editor.to_markdown(); }));
        plain_copies.push_back(time_ms([&] { (void)reference.toPlainText(); }));
    }
    const double copy_ms = median(copies);
    ok = ok && copy_ms <= recovery_copy_budget_ms;
    row("text taken for the recovery copy (median of 5)", ms(copy_ms, 1), ms(median(plain_copies), 1),
        within(copy_ms, recovery_copy_budget_ms).constData());
    return ok;
}

// Spelling a 1 MB note of many different words in the background, then
// typing at its start with spelling on and off, against the plain QTextEdit.
bool spelling_report(FileManager &fm, int n)
{
    SpellingService &spelling = SpellingService::shared();
    const QString text = spanish_like_note(qsizetype(small_note_megabytes * 1024 * 1024), note_seed);
    Editor made = make_editor(fm);
    ReferenceEdit reference(made.editor->font_size());
    spelling.set_enabled(true);
    spelling.reset_longest_slice();
    // Loading already runs slices between its chunks: the note is spelled
    // when the queue is empty, counted from the start of the load.
    double load_ms = 0;
    double longest_pass_ms = 0;
    const double spell_ms = time_ms([&] {
        load_ms = load_chunked(*made.editor, made.editor.get(), text).insert_ms;
        longest_pass_ms = drain_spelling();
    });
    const double slice_ms = double(spelling.longest_slice_ns()) / 1e6;
    load_chunked(reference, nullptr, text);
    std::printf("\n%.1f MB note of made-up Spanish words, spelling %s\n", small_note_megabytes,
                spelling.available() ? "on" : "NOT AVAILABLE (no dictionary)");
    row("load: chunked insertion, spelling on", ms(load_ms), "-");
    row("loaded and spelled to the last word", ms(spell_ms), "-");
    row("  longest slice", ms(slice_ms, 2), "-", within(slice_ms, spelling_slice_budget_ms).constData());
    row("  longest pass of the event loop after the load", ms(longest_pass_ms, 2), "-");
    const Keystroke on = typing_median(*made.editor, Where::Start, n);
    spelling.set_enabled(false);
    drain_events();
    const Keystroke off = typing_median(*made.editor, Where::Start, n);
    spelling.set_enabled(true);
    drain_spelling();
    const Keystroke plain = typing_median(reference, Where::Start, n);
    row("typed char at the start, spelling on", ms(on.total_ms, 1), ms(plain.total_ms, 1),
        within(on.total_ms, frame_budget_ms).constData());
    const QByteArray ratio = QByteArray::number(on.total_ms / off.total_ms, 'f', 2) + "x spelling off";
    row("typed char at the start, spelling off", ms(off.total_ms, 1), ms(plain.total_ms, 1), ratio.constData());
    return slice_ms <= spelling_slice_budget_ms && on.total_ms <= frame_budget_ms && spelling.available();
}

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
    ReferenceEdit reference(editor.font_size());
    char label[96];
    std::printf("\n");
    row("", "editor", "QTextEdit", "budget");

    // Loading comes first, as opening the note does.
    const qint64 blocks_before_load = hl->highlighted_blocks();
    const LoadTimes editor_load = load_chunked(editor, &editor, text);
    // Spelling's background work ends before anything else is timed.
    drain_spelling();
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

    // The whole note highlighted once more, as a theme change does, with the
    // layout parked (as is, each block's new formats would lay out
    // everything after it again).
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

    std::printf("\n%.1f MB note\n", options.megabytes);
    bool all_ok = typing_report(editor, reference, options.megabytes, options.keystrokes);
    if (options.megabytes > small_note_megabytes) {
        const QString small = text.left(qsizetype(small_note_megabytes * 1024 * 1024));
        Editor small_made = make_editor(fm);
        ReferenceEdit small_reference(editor.font_size());
        load_chunked(*small_made.editor, small_made.editor.get(), small);
        small_made.editor->update_extra_selections();
        load_chunked(small_reference, nullptr, small);
        std::printf("\n%.1f MB note (its first part)\n", small_note_megabytes);
        all_ok = typing_report(*small_made.editor, small_reference, small_note_megabytes, options.keystrokes) && all_ok;
        all_ok = find_report(*small_made.editor, small_reference, 3) && all_ok;
    } else {
        all_ok = find_report(editor, reference, 3) && all_ok;
    }
    all_ok = spelling_report(fm, options.keystrokes) && all_ok;
    return all_ok ? 0 : 1;
}
