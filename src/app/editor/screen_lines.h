#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QTextBlock>

#include <utility>

class QPainter;
class QTextDocument;

// What the editor draws over the lines on screen, from the first to the last
// block in view: only those are read, so the cost does not grow with the note.
namespace ScreenLines {

// The last laid-out block of `document` whose top is at or above `y`,
// found by halving over the blocks Qt has laid out: asking Qt where a point
// is (QTextEdit::cursorForPosition) walks a long note's frames, several
// milliseconds at every paint of a note with thousands of tables. Inside a
// table, cells share heights and the search may stop in another cell of the
// row: blocks_between takes the whole table.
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

} // namespace ScreenLines
