#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QTextBlock>

#include <utility>

class QPainter;
class QTextDocument;

// What the editor draws over the lines on screen, from the first to the last
// block in view: only those are read, so the cost does not grow with the note.
namespace ScreenLines {

// The block at document height `y` (the first of a table's when `y` is in
// one), from the editor's layout's index of heights: nothing is laid out
// to answer. Other layouts are asked with their hit test.
QTextBlock block_at(const QTextDocument &document, qreal y);
// The blocks from document height `top` to `bottom`, with one line more at
// either end (beyond the whole table when the end is in one): the first and
// the last.
std::pair<QTextBlock, QTextBlock> blocks_between(const QTextDocument &document, qreal top, qreal bottom);

// The document position of each visual line of code (a block with a code
// state, one entry per wrapped line), where a full-width background goes.
QList<int> code_line_starts(const QTextBlock &first, const QTextBlock &last);

// The rule under each block that carries Qt's trailing ruler, drawn in
// `color`; `offset` maps document to viewport coordinates.
void paint_rules(QPainter &painter, const QTextBlock &first, const QTextBlock &last, const QPointF &offset,
                 const QColor &color);

// A task's box drawn as a check box where the line styler hid its "[ ]"
// or "[x]" (see MarkdownLineStyler::task_box_property).
struct TaskBox
{
    int position = -1; // of the "[" in the document
    bool done = false;
    QRectF rect; // in document coordinates
};
QList<TaskBox> task_boxes(const QTextBlock &first, const QTextBlock &last);
void paint_task_boxes(QPainter &painter, const QList<TaskBox> &boxes, const QPointF &offset, const QColor &color);

} // namespace ScreenLines
