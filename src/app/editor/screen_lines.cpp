#include "editor/screen_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace ScreenLines {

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
