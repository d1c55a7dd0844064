#include "editor/screen_lines.h"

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
    const auto block = [&](int number) { return document.findBlockByNumber(number); };
    // Qt lays a note out from the top (a change clears the layout of what
    // it touched and lays that out again at once), so the blocks with a
    // layout come first; asking for a block's place beyond them would make
    // Qt lay out the note down to it.
    int last = document.blockCount() - 1;
    if (last > 0 && block(last).layout()->lineCount() == 0) {
        int low = 0;
        while (low < last) {
            const int middle = low + (last - low + 1) / 2;
            if (block(middle).layout()->lineCount() > 0)
                low = middle;
            else
                last = middle - 1;
        }
    }
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    int low = 0;
    while (low < last) {
        const int middle = low + (last - low + 1) / 2;
        if (layout->blockBoundingRect(block(middle)).top() <= y)
            low = middle;
        else
            last = middle - 1;
    }
    return block(low);
}

std::pair<QTextBlock, QTextBlock> blocks_between(const QTextDocument &document, qreal top, qreal bottom)
{
    // A block inside a table widens to the whole table, and one line more.
    const auto widen = [](QTextBlock block, bool before) {
        if (const QTextTable *table = QTextCursor(block).currentTable())
            block = before ? table->firstCursorPosition().block() : table->lastCursorPosition().block();
        const QTextBlock beyond = before ? block.previous() : block.next();
        return beyond.isValid() ? beyond : block;
    };
    return {widen(block_at(document, top), true), widen(block_at(document, bottom), false)};
}

QList<int> code_line_starts(const QTextBlock &first, const QTextBlock &last)
{
    QList<int> starts;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block.userState() > 0) {
            const QTextLayout *layout = block.layout();
            const int lines = layout ? std::max(1, layout->lineCount()) : 1;
            for (int line = 0; line < lines; ++line)
                starts.append(block.position() + (line == 0 ? 0 : layout->lineAt(line).textStart()));
        }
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
            const QRectF rect = block.document()->documentLayout()->blockBoundingRect(block).translated(offset);
            // Where Qt puts its own line: at the bottom, or mid-height when the block is empty.
            const qreal y = block.length() == 1 ? rect.top() + rect.height() / 2 : rect.bottom();
            painter.drawLine(QLineF(rect.left(), y, rect.right(), y));
        }
        if (block == last)
            break;
    }
}

} // namespace ScreenLines
