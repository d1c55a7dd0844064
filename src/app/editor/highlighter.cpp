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
    rehighlight_document();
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
