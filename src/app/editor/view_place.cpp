#include "editor/view_place.h"

#include "editor/note_layout.h"
#include "editor/screen_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QtMath>

namespace ViewPlace {

int top_block(const QTextEdit &editor)
{
    return ScreenLines::block_at(*editor.document(), editor.verticalScrollBar()->value()).blockNumber();
}

void show_at_top(QTextEdit &editor, int number)
{
    QTextDocument *document = editor.document();
    const QTextBlock block = document->findBlockByNumber(number);
    if (!block.isValid())
        return;
    editor.setTextCursor(QTextCursor(block));
    // The block and a screen below it get their true heights first: on
    // estimates alone the scroll range could end above the block. The
    // layout then keeps the view on it while the blocks above settle.
    if (auto *layout = qobject_cast<NoteLayout *>(document->documentLayout()))
        layout->lay_out_from(number, editor.viewport()->height());
    // Rounded down, the view would start in the line above, and that line
    // would be the top block the next time the place is taken.
    editor.verticalScrollBar()->setValue(qCeil(document->documentLayout()->blockBoundingRect(block).top()));
}

} // namespace ViewPlace
