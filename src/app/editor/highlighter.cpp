#include "editor/highlighter.h"

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document, MarkersVisible markers_visible)
    : QSyntaxHighlighter(document)
    , m_markers_visible(std::move(markers_visible))
{
    rehighlight_document();
}

MarkdownHighlighter::~MarkdownHighlighter() = default;

void MarkdownHighlighter::set_theme(const QString &theme_name)
{
    m_styler.set_theme(theme_name);
}

QTextBlock MarkdownHighlighter::recolor_blocks(QTextBlock block, int count)
{
    // One dirty range for the run, so Qt lays out these blocks once and moves
    // the rest of the document once, whatever the number of blocks.
    int dirty_from = -1;
    int dirty_to = -1;
    for (; block.isValid() && count > 0; block = block.next(), --count) {
        QList<QTextLayout::FormatRange> formats = block.layout()->formats();
        bool changed = false;
        for (QTextLayout::FormatRange &range : formats) {
            QTextCharFormat recolored = range.format;
            if (m_styler.recolor(recolored) && recolored != range.format) {
                range.format = recolored;
                changed = true;
            }
        }
        if (!changed)
            continue;
        block.layout()->setFormats(formats);
        if (dirty_from < 0)
            dirty_from = block.position();
        dirty_to = block.position() + block.length();
    }
    if (dirty_from >= 0 && document())
        document()->markContentsDirty(dirty_from, dirty_to - dirty_from);
    return block;
}

void MarkdownHighlighter::rehighlight_document()
{
    // Qt marks every re-formatted block dirty and relayouts the rest of the
    // document for each one, which grows with the square of the note's
    // length. With the page size parked at zero the layout waits, and is
    // done once when the size comes back.
    QTextDocument *doc = document();
    if (!doc) {
        rehighlight();
        return;
    }
    const QSizeF page = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    rehighlight();
    doc->setPageSize(page);
}

void MarkdownHighlighter::highlightBlock(const QString &text)
{
    ++m_highlighted_blocks;
    const bool visible = m_markers_visible && m_markers_visible(currentBlock());
    setCurrentBlockState(m_styler.style_line(
        text, previousBlockState(), visible,
        [this](int start, int length, const QTextCharFormat &format) { setFormat(start, length, format); }));
}
