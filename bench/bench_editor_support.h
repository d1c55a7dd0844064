#pragma once

// What the editor benchmarks share: running the event loop until the
// editor is idle, the editor and the plain QTextEdit it is measured
// against, the cursor's places and the rows of the report.

#include "editor/highlighter.h"
#include "editor/note_editor.h"
#include "spelling/spelling_service.h"
#include "storage/file_manager.h"

#include "bench_timing.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <memory>

inline constexpr double frame_budget_ms = 16.0;

// ---- Event and layout helpers ------------------------------------------------------

// QCoreApplication::processEvents() runs one pass; zero-interval timers and
// events posted by that pass need more.
inline void drain_events()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (int pass = 0; pass < 100 && dispatcher->processEvents(QEventLoop::AllEvents); ++pass) { }
}

// Runs the event loop until spelling has answered every queued word (the
// dictionary loads first); returns the longest pass of the loop meanwhile.
inline double drain_spelling()
{
    SpellingService &spelling = SpellingService::shared();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QElapsedTimer overall;
    overall.start();
    double longest_ms = 0;
    while (spelling.enabled() && (spelling.has_queued() || !spelling.is_ready()) && overall.elapsed() < 300000)
        longest_ms = std::max(longest_ms, time_ms([&] { dispatcher->processEvents(QEventLoop::AllEvents); }));
    drain_events();
    return longest_ms;
}

// Paints now rather than at the next event-loop turn, so the paint is inside
// the measured time.
inline void settle(QTextEdit &edit)
{
    drain_events();
    edit.viewport()->repaint();
    drain_events();
}

// The layout runs lazily in 10 ms timer steps after a big change; asking for
// the last block's rectangle finishes it now, so later timings do not pay for it.
inline void finish_layout(QTextEdit &edit)
{
    const QTextDocument *document = edit.document();
    document->documentLayout()->blockBoundingRect(document->lastBlock());
}

inline void show_and_wait(QTextEdit &edit)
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

// A QTextEdit with the editor's font size, text column and fixed text
// direction, so both wrap the same lines and neither pays for guessing the
// direction of every paragraph.
class ReferenceEdit : public QTextEdit
{
public:
    explicit ReferenceEdit(int point_size)
    {
        QFont larger = font();
        larger.setPointSize(point_size);
        setFont(larger);
        QTextOption option = document()->defaultTextOption();
        option.setTextDirection(Qt::LeftToRight);
        document()->setDefaultTextOption(option);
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

inline Editor make_editor(FileManager &fm)
{
    Editor made;
    made.editor = std::make_unique<NoteEditor>(&fm);
    made.highlighter = made.editor->highlighter();
    made.highlighter->set_theme(QStringLiteral("Dark"));
    made.editor->apply_theme(QStringLiteral("Dark"));
    show_and_wait(*made.editor);
    return made;
}

enum class Where { Start, Middle, End };

inline const char *where_name(Where where)
{
    switch (where) {
    case Where::Start:
        return "start";
    case Where::Middle:
        return "middle";
    case Where::End:
        return "end";
    }
    return "";
}

// In the middle, at the start of a line, so the keystrokes go into text.
inline void place_cursor(QTextEdit &edit, Where where)
{
    QTextCursor cursor(edit.document());
    if (where == Where::End)
        cursor.movePosition(QTextCursor::End);
    else if (where == Where::Middle)
        cursor = QTextCursor(edit.document()->findBlockByNumber(edit.document()->blockCount() / 2));
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
    settle(edit);
}

// ---- Report ------------------------------------------------------------------------

inline const char *verdict(bool ok)
{
    return ok ? "ok" : "OVER BUDGET";
}

inline void row(const char *label, const char *editor, const char *reference, const char *budget = "")
{
    std::printf("%-58s %12s %12s  %s\n", label, editor, reference, budget);
}

inline QByteArray ms(double value, int decimals = 0)
{
    return QByteArray::number(value, 'f', decimals) + " ms";
}

inline QByteArray within(double value, double budget, const char *unit = " ms")
{
    return "<= " + QByteArray::number(budget, 'f', budget < 10 ? 1 : 0) + unit + ' ' + verdict(value <= budget);
}

// Typing a query into the find bar over `editor`, against Qt's own search
// of the reference's same text (bench_editor_find.cpp). Returns whether
// every budget held.
bool find_report(NoteEditor &editor, ReferenceEdit &reference, int rounds);
