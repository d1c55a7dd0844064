#include "editor/markdown_serializer.h"

#include "editor/table_objects.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <utility>

namespace MarkdownSerializer {

namespace {

// Each block's text is cut from the document's raw text, taken once: asking
// every block for its text walks the fragments again and costs several times
// as much on a long note, and the recovery copy takes the text on the GUI
// thread whenever typing pauses.
class Writer
{
public:
    explicit Writer(const QTextDocument *document)
        : m_raw(document->toRawText())
    {
        m_out.reserve(m_raw.size());
    }

    QString take(const QTextFrame *root)
    {
        append_children(root);
        return std::move(m_out);
    }

private:
    void append_block(const QTextBlock &block)
    {
        if (m_position < 0)
            m_position = block.position();
        const int length = block.length();
        const QStringView text = QStringView(m_raw).mid(m_position, length - 1);
        m_position += length;
        // A rule that holds no marker of its own (pasted, or from an older
        // version of the editor) is still a rule in Markdown.
        if (text.isEmpty() && is_rule(block)) {
            m_out += u"---";
            return;
        }
        if (!text.contains(QChar::ObjectReplacementCharacter)) {
            m_out += text;
            return;
        }
        for (const QChar c : text) {
            if (c != QChar::ObjectReplacementCharacter)
                m_out += c;
        }
    }

    void append_frame(const QTextFrame *frame)
    {
        if (const auto *table = qobject_cast<const QTextTable *>(frame))
            m_out += TableObjects::to_markdown(table);
        else
            append_children(frame);
        // The next block's place is asked again rather than reckoned past the
        // frame's boundary characters.
        m_position = -1;
    }

    // A table takes the line it was rendered on: the block before it and the
    // block after it are that line's text before and after the table, so the
    // table is glued to them, with a line break only where they hold text (a
    // table inserted in the middle of a line still gets lines of its own).
    void append_children(const QTextFrame *frame)
    {
        bool first = true;
        bool after_frame = false;
        m_position = -1;
        for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
            if (const QTextFrame *child = it.currentFrame()) {
                if (!m_out.isEmpty() && !m_out.endsWith(QLatin1Char('\n')))
                    m_out += QLatin1Char('\n');
                append_frame(child);
                after_frame = true;
                first = false;
                continue;
            }
            if (after_frame) {
                const qsizetype mark = m_out.size();
                append_block(it.currentBlock());
                if (m_out.size() > mark)
                    m_out.insert(mark, QLatin1Char('\n'));
            } else {
                if (!first)
                    m_out += QLatin1Char('\n');
                append_block(it.currentBlock());
            }
            after_frame = false;
            first = false;
        }
    }

    static bool is_rule(const QTextBlock &block)
    {
        return block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    }

    QString m_raw;
    QString m_out;
    int m_position = -1;
};

} // namespace

QString to_markdown(const QTextDocument *document)
{
    return Writer(document).take(document->rootFrame());
}

} // namespace MarkdownSerializer
