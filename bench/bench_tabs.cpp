// Times opening a long note in a tab the way the window does (a deferred
// first screen, then one piece per pass of the event loop) and switching
// between two open tabs, next to a plain QTextEdit in the same run that
// shows the same first screen and then takes the rest in 10,000-character
// chunks, one per pass.
//
// Usage: bench_tabs [megabytes]

#include "editor/markdown_line_styler.h"
#include "editor/note_editor.h"
#include "storage/file_manager.h"
#include "tabs/editor_area.h"
#include "tabs/tabbed_editor_area.h"
#include "window/warmup_worker.h"
#include "workspace/workspace.h"

#include "bench_event_timing.h"
#include "bench_note_writer.h"
#include "bench_timing.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int chunk_size = 10000;
constexpr double first_view_budget_ms = 50.0;
constexpr double first_view_ratio_budget = 2.0;
constexpr double pass_budget_ms = 16.0;
constexpr double load_ratio_budget = 1.5;
constexpr double switch_budget_ms = 16.0;

void show_and_wait(QWidget &widget)
{
    widget.resize(1000, 800);
    widget.show();
    QElapsedTimer clock;
    clock.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// One pass of the event loop; waits for a timer or a worker's answer when
// nothing is due (the window is idle then, not busy: the longest event, not
// the longest pass, tells how long it stops answering).
void pass()
{
    QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

struct Load
{
    double first_view_ms = 0; // the click until the first screen is painted
    int first_view_chars = 0;
    double total_ms = 0;
    double longest_event_ms = 0;
    int passes = 0;
};

EventTimingApp &timing()
{
    return *static_cast<EventTimingApp *>(QCoreApplication::instance());
}

// Starts watching the longest event handled.
void start_watch()
{
    timing().longest_ms = 0;
    timing().recording = true;
}

// `open` starts the load (the pane's own load_note, or a new tab's).
template <typename Open> Load load_in_pane(EditorArea &pane, const Open &open)
{
    Load load;
    bool finished = false;
    const QMetaObject::Connection done
        = QObject::connect(&pane, &EditorArea::note_loaded, &pane, [&finished] { finished = true; });
    QElapsedTimer clock;
    clock.start();
    start_watch();
    open();
    // Until the "Cargando..." notice gives way to the note.
    const QTextDocument *document = pane.text_editor()->document();
    while (document->firstBlock().text().startsWith(QLatin1String("Cargando")) && !finished)
        pass();
    pane.text_editor()->viewport()->repaint();
    load.first_view_ms = double(clock.nsecsElapsed()) / 1e6;
    load.first_view_chars = document->characterCount() - 1;
    while (!finished) {
        pass();
        ++load.passes;
    }
    load.total_ms = double(clock.nsecsElapsed()) / 1e6;
    load.longest_event_ms = timing().longest_ms;
    QObject::disconnect(done);
    return load;
}

// The first `first_chars` characters at once, then the rest in chunks into a
// plain QTextEdit, one per pass of the event loop.
Load load_in_plain(QTextEdit &edit, const QString &text, int first_chars)
{
    Load load;
    QElapsedTimer clock;
    clock.start();
    start_watch();
    edit.setPlainText(text.left(first_chars));
    edit.viewport()->repaint();
    load.first_view_ms = double(clock.nsecsElapsed()) / 1e6;
    load.first_view_chars = first_chars;
    for (qsizetype at = first_chars; at < text.size(); at += chunk_size) {
        QTimer::singleShot(0, &edit, [&edit, &text, at] {
            QTextCursor cursor(edit.document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(text.mid(at, chunk_size));
        });
        pass();
        ++load.passes;
    }
    load.total_ms = double(clock.nsecsElapsed()) / 1e6;
    load.longest_event_ms = timing().longest_ms;
    return load;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EventTimingApp app(argc, argv);
    app.print_over_ms = qEnvironmentVariableIsSet("BENCH_EVENTS") ? 3 : 0;
    const double megabytes = argc > 1 ? std::max(0.05, std::atof(argv[1])) : 5.0;
    const QString text = NoteWriter(20240611).write(qsizetype(megabytes * 1024 * 1024));
    QTemporaryDir vault;
    for (const char *name : {"largo.md", "otro.md", "calentar.md"}) {
        QFile file(vault.filePath(QString::fromLatin1(name)));
        const QString content = qstrcmp(name, "calentar.md") == 0 ? text.left(chunk_size) : text;
        if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0)
            return 2;
    }
    Workspace workspace(vault.path());
    std::printf("note: %lld characters\n\n", static_cast<long long>(text.size()));

    TabbedEditorArea tabs(workspace);
    show_and_wait(tabs);
    EditorArea &first = *tabs.get_current_editor();
    // The window opens its first note behind the splash: fonts, the lexer,
    // the picture readers and the styles are warm before any note is
    // chosen. The same here: the splash's warm-up, then a first note.
    WarmupWorker warmup;
    QEventLoop warm;
    QObject::connect(&warmup, &WarmupWorker::finished_warmup, &warm, &QEventLoop::quit);
    warmup.start();
    warm.exec();
    MarkdownLineStyler::start_warming_lexers();
    load_in_pane(first, [&] { first.load_note(QStringLiteral("calentar.md"), false, QStringLiteral("calentar")); });
    const Load mine
        = load_in_pane(first, [&] { first.load_note(QStringLiteral("largo.md"), false, QStringLiteral("largo")); });
    QTextEdit plain;
    show_and_wait(plain);
    const Load reference = load_in_plain(plain, text, mine.first_view_chars);

    std::printf("%-44s %12s %12s  %s\n", "", "tab", "QTextEdit", "budget");
    const double first_ratio = mine.first_view_ms / reference.first_view_ms;
    const bool first_ok = mine.first_view_ms <= first_view_budget_ms && first_ratio <= first_view_ratio_budget;
    char first_label[64];
    std::snprintf(first_label, sizeof first_label, "first screen (%d characters)", mine.first_view_chars);
    std::printf("%-44s %9.1f ms %9.1f ms  %.2fx <= %.0fx, <= %.0f ms %s\n", first_label, mine.first_view_ms,
                reference.first_view_ms, first_ratio, first_view_ratio_budget, first_view_budget_ms, verdict(first_ok));
    const double ratio = mine.total_ms / reference.total_ms;
    const bool ratio_ok = ratio <= load_ratio_budget;
    std::printf("%-44s %9.0f ms %9.0f ms  %.2fx <= %.1fx %s\n", "whole load", mine.total_ms, reference.total_ms, ratio,
                load_ratio_budget, verdict(ratio_ok));
    const bool pass_ok = mine.longest_event_ms <= pass_budget_ms;
    std::printf("%-44s %9.1f ms %9.1f ms  <= %.0f ms %s\n", "longest event while it loads", mine.longest_event_ms,
                reference.longest_event_ms, pass_budget_ms, verdict(pass_ok));

    // Two tabs holding long notes; switching shows the other one.
    tabs.open_note_in_new_tab(QStringLiteral("otro.md"));
    load_in_pane(*tabs.get_current_editor(), [] {});
    std::vector<double> switches, show_parts, paint_parts;

    for (int i = 0; i < 10; ++i) {
        double show_ms = 0, paint_ms = 0;
        switches.push_back(time_ms([&] {
            show_ms = time_ms([&] { tabs.tab_widget()->setCurrentIndex(i % 2); });
            paint_ms = time_ms([&] { tabs.text_editor()->viewport()->repaint(); });
            QCoreApplication::processEvents();
        }));
        show_parts.push_back(show_ms);
        paint_parts.push_back(paint_ms);
    }
    std::printf("  tab shown %.1f ms, its editor painted %.1f ms\n", median(show_parts), median(paint_parts));
    const double switch_ms = median(switches);
    const bool switch_ok = switch_ms <= switch_budget_ms;
    std::printf("%-44s %9.1f ms %12s  <= %.0f ms %s\n", "switching between two tabs (median of 10)", switch_ms, "-",
                switch_budget_ms, verdict(switch_ok));
    return first_ok && ratio_ok && pass_ok && switch_ok ? 0 : 1;
}
