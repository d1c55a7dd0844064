/*
 * Reads only the blocks between two document heights and works out what the editor draws over
 * them: where code lines start, horizontal rules, and task check boxes. blocks_between picks the
 * first and last block, using NoteLayout's own lookup when the document has that layout and Qt's
 * hit test otherwise. The other functions walk from first to last inclusive. Positions and
 * rectangles come out in document coordinates, and the paint functions shift them by the offset
 * they are given.
 */
#include "editor/screen_lines.h"

#include "editor/markdown_line_styler.h"
#include "editor/note_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>

namespace ScreenLines {

QTextBlock block_at(const QTextDocument &document, qreal y)
{
    // Only a NoteLayout has block_at. Any other layout falls back to a fuzzy hit test at x = 0,
    // and findBlock turns the position it returns into a block.
    if (const auto *ours = qobject_cast<const NoteLayout *>(document.documentLayout()))
        return ours->block_at(y);
    return document.findBlock(document.documentLayout()->hitTest(QPointF(0, y), Qt::FuzzyHit));
}

std::pair<QTextBlock, QTextBlock> blocks_between(const QTextDocument &document, qreal top, qreal bottom)
{
    // A block inside a table widens to the whole table, and one line more.
    const auto *ours = qobject_cast<const NoteLayout *>(document.documentLayout());
    // `before` selects the upper end. A block in a table is replaced by the block found just
    // outside the table's first (or last) position, and then moved one block further out.
    const auto widen = [&](QTextBlock block, bool before) {
        if (const QTextTable *table = ours ? ours->table_of(block) : QTextCursor(block).currentTable())
            block = document.findBlock(before ? table->firstPosition() - 1 : table->lastPosition() + 1);
        // `beyond` is invalid at the document's first or last block, so that end stays on the
        // block itself.
        const QTextBlock beyond = before ? block.previous() : block.next();
        return beyond.isValid() ? beyond : block;
    };
    return {widen(block_at(document, top), true), widen(block_at(document, bottom), false)};
}

QList<int> code_line_starts(const QTextBlock &first, const QTextBlock &last)
{
    QList<int> starts;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        // A positive user state marks a code block. A block wrapped into three lines gives three
        // starts: its position, then its position plus each later line's textStart.
        if (block.userState() > 0) {
            const QTextLayout *layout = block.layout();
            const int lines = layout ? std::max(1, layout->lineCount()) : 1;
            for (int line = 0; line < lines; ++line)
                starts.append(block.position() + (line == 0 ? 0 : layout->lineAt(line).textStart()));
        }
        // The range is inclusive of last. If last is never reached, the walk ends at the
        // document's end.
        if (block == last)
            break;
    }
    return starts;
}

void paint_rules(QPainter &painter, const QTextBlock &first, const QTextBlock &last, const QPointF &offset,
                 const QColor &color)
{
    painter.setPen(QPen(color, 1));
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            // blockBoundingRect is in document coordinates; `offset` moves it into the viewport.
            const QRectF rect = block.document()->documentLayout()->blockBoundingRect(block).translated(offset);
            // Where Qt puts its own line: at the bottom, or mid-height when the block is empty.
            const qreal y = block.length() == 1 ? rect.top() + rect.height() / 2 : rect.bottom();
            painter.drawLine(QLineF(rect.left(), y, rect.right(), y));
        }
        if (block == last)
            break;
    }
}

QList<TaskBox> task_boxes(const QTextBlock &first, const QTextBlock &last)
{
    QList<TaskBox> boxes;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        // Only ranges carrying task_box_property are boxes, and that property's bool says whether
        // the task is done. A block with no layout gives no ranges.
        for (const QTextLayout::FormatRange &range : layout ? layout->formats() : QList<QTextLayout::FormatRange>()) {
            if (!range.format.hasProperty(MarkdownLineStyler::task_box_property))
                continue;
            const QTextLine line = layout->lineForTextPosition(range.start);
            // A range whose start lies in no laid-out line is skipped.
            if (!line.isValid())
                continue;
            const QRectF block_rect = block.document()->documentLayout()->blockBoundingRect(block);
            // The box spans from the x of the range's first character to the x just past its last,
            // over the line's height. For example, x 10 to 28 gives a box 18 wide at the block's
            // left + 10.
            const qreal left = line.cursorToX(range.start);
            const qreal right = line.cursorToX(range.start + range.length);
            boxes.append({block.position() + range.start,
                          range.format.boolProperty(MarkdownLineStyler::task_box_property),
                          QRectF(block_rect.left() + left, block_rect.top() + line.y(), right - left, line.height())});
        }
        if (block == last)
            break;
    }
    return boxes;
}

void paint_task_boxes(QPainter &painter, const QList<TaskBox> &boxes, const QPointF &offset, const QColor &color)
{
    painter.setPen(color);
    for (const TaskBox &box : boxes) {
        const QRectF rect = box.rect.translated(offset);
        QFont font = painter.font();
        // The glyph is three quarters of the box height, never under 8 px: a 20 px box gives 15
        // px, and a 9 px box gives 8 instead of 6.
        font.setPixelSize(std::max(8, int(rect.height() * 0.75)));
        painter.setFont(font);
        painter.drawText(rect, Qt::AlignCenter, box.done ? QStringLiteral("☑") : QStringLiteral("☐"));
    }
}

} // namespace ScreenLines
