#include "editor/markdown_serializer.h"

#include "editor/table_objects.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace MarkdownSerializer {

namespace {

QString block_text(const QTextBlock &block)
{
    QString text = block.text().remove(QChar::ObjectReplacementCharacter);
    // A rule that holds no marker of its own (pasted, or from an older
    // version of the editor) is still a rule in Markdown.
    if (text.isEmpty() && block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        return QStringLiteral("---");
    return text;
}

QString frame_text(const QTextFrame *frame);

// A table takes the line it was rendered on: the block before it and the
// block after it are that line's text before and after the table, so the
// table is glued to them, with a line break only where they hold text (a
// table inserted in the middle of a line still gets lines of its own).
QString children_text(const QTextFrame *frame)
{
    QString out;
    bool first = true;
    bool after_frame = false;
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *child = it.currentFrame()) {
            if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
                out += QLatin1Char('\n');
            out += frame_text(child);
            after_frame = true;
            first = false;
            continue;
        }
        const QString text = block_text(it.currentBlock());
        if (after_frame) {
            if (!text.isEmpty())
                out += QLatin1Char('\n');
        } else if (!first) {
            out += QLatin1Char('\n');
        }
        out += text;
        after_frame = false;
        first = false;
    }
    return out;
}

QString frame_text(const QTextFrame *frame)
{
    if (const auto *table = qobject_cast<const QTextTable *>(frame))
        return TableObjects::to_markdown(table);
    return children_text(frame);
}

} // namespace

QString to_markdown(const QTextDocument *document)
{
    return children_text(document->rootFrame());
}

} // namespace MarkdownSerializer
