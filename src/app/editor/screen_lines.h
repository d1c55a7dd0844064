#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QTextBlock>

class QPainter;

// What the editor draws over the lines on screen, from the first to the last
// block in view: only those are read, so the cost does not grow with the note.
namespace ScreenLines {

// The document position of each visual line of code (a block with a code
// state, one entry per wrapped line), where a full-width background goes.
QList<int> code_line_starts(const QTextBlock &first, const QTextBlock &last);

// The rule under each block that carries Qt's trailing ruler, drawn in
// `color`; `offset` maps document to viewport coordinates.
void paint_rules(QPainter &painter, const QTextBlock &first, const QTextBlock &last, const QPointF &offset,
                 const QColor &color);

} // namespace ScreenLines
