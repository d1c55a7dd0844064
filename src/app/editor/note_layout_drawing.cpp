// The layout's drawing and its answers about places: where a block is,
// which position lies under a point.
#include "editor/note_layout.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>

// Offsets each selection to the block's own character positions, without clipping. For example, a
// selection from 10 to 30 over a block at position 20 of length 15 gives the range (−10, 20),
// which overlaps the block and is kept. The block's background, text and cursor are then painted
// in that order.
void NoteLayout::draw_block(QPainter *painter, const PaintContext &context, const QTextBlock &block,
                            const QPointF &at) const
{
    QTextLayout *layout = block.layout();
    // The layout keeps `at` as its own position, so the draw and cursor calls below pass a zero
    // offset; blockBoundingRect sets the same position.
    layout->setPosition(at);
    const int position = block.position();
    const int length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection &range : context.selections) {
        const int start = range.cursor.selectionStart() - position;
        const int end = range.cursor.selectionEnd() - position;
        // Kept only when the range is non-empty and overlaps the block's [0, length) span.
        if (start < length && end > 0 && end > start) {
            selections.append({start, end - start, range.format});
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection)
                   && block.contains(range.cursor.position())) {
            // A full-width selection needs no selected text: its cursor names the line.
            const QTextLine line = layout->lineForTextPosition(range.cursor.position() - position);
            QTextLayout::FormatRange whole{line.textStart(), line.textLength(), range.format};
            // A block's length counts its separator, so a line ending at length − 1 is the block's
            // last line. For "abc" (length 4), the line (0, 3) grows to (0, 4).
            if (whole.start + whole.length == length - 1)
                ++whole.length; // the line break too
            selections.append(whole);
        }
    }
    // The fill covers the layout's own rectangle, which does not include its position, moved to
    // `at`.
    const QBrush background = block.blockFormat().background();
    if (background.style() != Qt::NoBrush)
        painter->fillRect(layout->boundingRect().translated(at), background);
    layout->draw(painter, QPointF(), selections, context.clip.isValid() ? context.clip : QRectF());
    const int cursor = context.cursorPosition;
    // A cursor position below −1 marks a cursor inside the preedit text, at offset −(cursor + 2).
    // For example, −5 draws three characters past the preedit's start.
    const bool preedit = cursor < -1 && !layout->preeditAreaText().isEmpty();
    if ((cursor >= position && cursor < position + length) || preedit) {
        const int at_char = cursor < -1 ? layout->preeditAreaPosition() - (cursor + 2) : cursor - position;
        // The width comes from the "cursorWidth" property when it is set, and is 1 otherwise.
        layout->drawCursor(painter, QPointF(), at_char,
                           property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1);
    }
}

// Draws each cell block at its table-relative place, skipping those outside the clip. Then, when
// the border is positive, it fills one strip per row edge and one per column edge.
void NoteLayout::draw_table(QPainter *painter, const PaintContext &context, QTextTable *table, const QPointF &at) const
{
    const Table &geometry = table_geometry(table);
    const QTextTableFormat format = table->format();
    const qreal border = format.border();
    const QRectF clip = context.clip;
    // The first and the last slot are the table's marks, drawn as its borders.
    for (std::size_t slot = 1; slot + 1 < geometry.block_at.size(); ++slot) {
        const QTextBlock block = document()->findBlockByNumber(geometry.first_block + int(slot));
        const QPointF place = at + geometry.block_at[slot];
        // Skips a block lying wholly below the clip's bottom or wholly above its top.
        if (clip.isValid()
            && (place.y() > clip.bottom() || place.y() + block.layout()->boundingRect().height() < clip.top()))
            continue;
        draw_block(painter, context, block, place);
    }
    if (border <= 0)
        return;
    painter->save();
    // Unless the table says otherwise, the text's colour, softened: legible
    // on every theme's background.
    QColor line = context.palette.color(QPalette::Text);
    line.setAlphaF(0.55);
    const QBrush brush = format.hasProperty(QTextFormat::FrameBorderBrush) ? format.borderBrush() : QBrush(line);
    // The horizontal strips run to the last column edge plus one border width, so they meet the
    // right-hand vertical strip's far side.
    const qreal right = geometry.column_x.back() + border;
    const qreal bottom = geometry.height;
    for (const qreal y : geometry.row_y)
        painter->fillRect(QRectF(at.x(), at.y() + y, right, border), brush);
    for (const qreal x : geometry.column_x)
        painter->fillRect(QRectF(at.x() + x, at.y(), border, bottom), brush);
    painter->restore();
}

// Walks the index from the entry at the clip's top until past its bottom, laying out estimated
// entries on the way. A table is drawn once, from its head. Height changes found this way are
// announced later, and the idle slices are started while estimates remain.
void NoteLayout::draw(QPainter *painter, const PaintContext &context)
{
    if (m_width <= 0)
        return;
    const qreal old_total = m_heights.total();
    const QPointF at = origin();
    // Without a valid clip, the walk runs from 0 to `unbounded`, that is, everything.
    const qreal top = context.clip.isValid() ? context.clip.top() : 0;
    const qreal bottom = context.clip.isValid() ? context.clip.bottom() : unbounded;
    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    // The index holds heights relative to the origin, so the origin's y is taken off.
    int index = m_heights.at(top - at.y());
    qreal y = at.y() + m_heights.top(index);
    while (index < m_heights.size() && y <= bottom) {
        const QTextBlock block = document()->findBlockByNumber(index);
        // ensure returns the entry after the block, or after the whole table, so a table's rows
        // are not visited again.
        const int next = ensure(index);
        if (QTextTable *table = table_of(block)) {
            const int head = first_table_block(table);
            // The clip may begin inside a table; restarting y at the head's top draws the table
            // whole.
            y = at.y() + m_heights.top(head);
            draw_table(painter, context, table, QPointF(at.x(), y));
            y += m_heights.height(head);
        } else {
            draw_block(painter, context, block, QPointF(at.x(), y));
            y += m_heights.height(index);
        }
        index = next;
    }
    painter->restore();
    if (m_heights.total() != old_total) {
        // Not from inside a paint: the scroll bars follow on the next pass.
        QMetaObject::invokeMethod(
            this, [this, old_total] { announce(old_total); }, Qt::QueuedConnection);
    }
    // Starting the timer only when it is idle keeps repeated paints from pushing the slices back.
    if (!is_complete() && !m_slices.isActive())
        m_slices.start(quiet_ms);
}

int NoteLayout::hit_block(const QTextBlock &block, const QPointF &at, const QPointF &point,
                          Qt::HitTestAccuracy accuracy) const
{
    const QTextLayout *layout = block.layout();
    if (layout->lineCount() == 0)
        return accuracy == Qt::ExactHit ? -1 : block.position();
    const QPointF local = point - at;
    int number = 0;
    while (number + 1 < layout->lineCount() && layout->lineAt(number + 1).y() <= local.y())
        ++number;
    const QTextLine line = layout->lineAt(number);
    if (accuracy == Qt::ExactHit
        && (local.y() < line.y() || local.y() > line.y() + line.height() || local.x() < line.x()
            || local.x() > line.x() + line.naturalTextWidth()))
        return -1;
    return block.position() + line.xToCursor(local.x());
}

int NoteLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const
{
    if (m_width <= 0 || m_heights.size() == 0)
        return -1;
    const QPointF at = origin();
    const int index = m_heights.at(point.y() - at.y());
    ensure(index);
    const QTextBlock block = document()->findBlockByNumber(index);
    QTextTable *table = table_of(block);
    if (!table)
        return hit_block(block, QPointF(at.x(), at.y() + m_heights.top(index)), point, accuracy);
    const Table &geometry = table_geometry(table);
    const QPointF corner(at.x(), at.y() + m_heights.top(geometry.first_block));
    const QPointF local = point - corner;
    // Gives the index of the interval that holds `value`, clamped to [0, edges − 2]. With edges
    // {0, 20, 40}: 25 gives 1, 50 gives 2 clamped to 1, and −5 gives −1 clamped to 0. Points
    // outside the table therefore land in the nearest row or column.
    const auto edge = [](const std::vector<qreal> &edges, qreal value) {
        const auto found = std::upper_bound(edges.begin(), edges.end(), value);
        return int(std::clamp<std::ptrdiff_t>(found - edges.begin() - 1, 0, std::ptrdiff_t(edges.size()) - 2));
    };
    const QTextTableCell cell = table->cellAt(edge(geometry.row_y, local.y()), edge(geometry.column_x, local.x()));
    QTextBlock chosen;
    // The cell's first block is taken first, then replaced by each later block whose top is at or
    // above the point. The last such block wins.
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        const QTextBlock candidate = it.currentBlock();
        if (!candidate.isValid())
            continue;
        const std::size_t slot = std::size_t(candidate.blockNumber() - geometry.first_block);
        if (!chosen.isValid() || (slot < geometry.block_at.size() && geometry.block_at[slot].y() <= local.y()))
            chosen = candidate;
    }
    if (!chosen.isValid())
        return -1;
    const std::size_t slot = std::size_t(chosen.blockNumber() - geometry.first_block);
    return hit_block(chosen, corner + geometry.block_at[slot], point, accuracy);
}

// Lays out the block's entry if it is still an estimate and queues an announcement when the total
// changed. It then builds the rectangle: from the index for a plain block, or from the table
// geometry for a cell block or mark.
QRectF NoteLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (!block.isValid() || m_width <= 0 || block.blockNumber() >= m_heights.size())
        return QRectF();
    const QPointF at = origin();
    const int index = block.blockNumber();
    const qreal old_total = m_heights.total();
    ensure(index);
    if (m_heights.total() != old_total)
        QMetaObject::invokeMethod(
            const_cast<NoteLayout *>(this), [this, old_total] { announce(old_total); }, Qt::QueuedConnection);
    QRectF rect;
    if (QTextTable *table = table_of(block)) {
        const Table &geometry = table_geometry(table);
        const std::size_t slot = std::size_t(index - geometry.first_block);
        const QPointF corner(at.x(), at.y() + m_heights.top(geometry.first_block));
        const QTextTableCell cell = table->cellAt(block.position());
        const qreal border = table->format().border();
        // A position outside every cell gives an invalid cell; that is one of the table's mark
        // lines.
        if (!cell.isValid()) {
            // A table's mark: a line without height at its top or bottom.
            const qreal y = index == geometry.first_block ? 0 : geometry.height;
            rect = QRectF(corner + QPointF(0, y), QSizeF(geometry.column_x.back() + border, 0));
        } else {
            const qreal padding = table->format().cellPadding();
            const std::size_t column = std::size_t(cell.column());
            // The column's span less one border and the padding on both sides. Edges 10 and 110,
            // border 1 and padding 4 give 91.
            const qreal width = geometry.column_x[column + 1] - geometry.column_x[column] - border - 2 * padding;
            rect = QRectF(corner + (slot < geometry.block_at.size() ? geometry.block_at[slot] : QPointF()),
                          QSizeF(width, block.layout()->boundingRect().height()));
        }
    } else {
        rect = QRectF(at.x(), at.y() + m_heights.top(index), m_width, m_heights.height(index));
    }
    // As in draw_block, the layout's position matches the rectangle returned, so later cursor and
    // drawing calls agree with it.
    block.layout()->setPosition(rect.topLeft());
    return rect;
}

// A table's rectangle starts at its head's top, laid out first. Any other frame gets the whole
// document's size from (0, 0).
QRectF NoteLayout::frameBoundingRect(QTextFrame *frame) const
{
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        const int head = first_table_block(table);
        ensure(head);
        const Table &geometry = table_geometry(table);
        return QRectF(origin().x(), origin().y() + m_heights.top(head),
                      geometry.column_x.back() + table->format().border(), geometry.height);
    }
    return QRectF(QPointF(0, 0), documentSize());
}
