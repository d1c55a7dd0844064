/*
 * Turns the line styler's Markdown styling into display formats, with spelling underlines laid
 * over them. highlightBlock is the path QSyntaxHighlighter drives, while restyle_blocks repeats
 * the same work through line_formats and writes the ranges straight into each block's layout. That
 * way only lines whose formats changed are laid out again, and they are marked dirty as one span.
 * A line whose code state changed is handed back to rehighlightBlock so that Qt carries the change
 * to the lines after it. recolor_blocks swaps theme colours on formats already set, without
 * styling again, and rehighlight_document holds layout off while every block is styled.
 */
#include "editor/highlighter.h"

#include <QTextDocument>

#include <algorithm>

namespace {

// Only the underline is added, so a misspelt word keeps its bold, colour or code style.
QTextCharFormat misspelt(QTextCharFormat format)
{
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(QColor(Qt::red));
    return format;
}

} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document, MarkersVisible markers_visible)
    : QSyntaxHighlighter(document)
    , m_markers_visible(std::move(markers_visible))
{
    // Styles every block once at construction, through the page-size path below rather than a
    // plain rehighlight().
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
            // A range counts only when the styler accepts it and the result differs, so blocks
            // already in the theme's colours cost no relayout.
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
        // The span runs from the first changed block to the end of the last one, unchanged blocks
        // between included: changes at 0 (length 10) and at 30 (length 5) give 0..35.
        dirty_to = block.position() + block.length();
    }
    if (dirty_from >= 0 && document())
        document()->markContentsDirty(dirty_from, dirty_to - dirty_from);
    // An invalid block when the document's end was reached, so a caller can go on in batches from
    // the returned block.
    return block;
}

void MarkdownHighlighter::rehighlight_document()
{
    // Qt marks every re-formatted block dirty and relayouts the rest of the
    // document for each one, which grows with the square of the note's
    // length. With the page size parked at zero the layout waits, and is
    // done once when the size comes back.
    QTextDocument *doc = document();
    // With no document there is no page to park, so this is an ordinary rehighlight().
    if (!doc) {
        rehighlight();
        return;
    }
    const QSizeF page = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    rehighlight();
    // Restoring the size lays the document out once, with every block already styled.
    doc->setPageSize(page);
}

QList<QTextLayout::FormatRange> MarkdownHighlighter::line_formats(const QTextBlock &block, int &state)
{
    const QString text = block.text();
    // Which format each character has: an index into `formats`, -1 none.
    QList<QTextCharFormat> formats;
    QList<int> at(text.size(), -1);
    const QTextBlock previous = block.previous();
    QList<TextSpan> not_prose;
    state = m_styler.style_line(
        text, previous.isValid() ? previous.userState() : -1, m_markers_visible && m_markers_visible(block),
        [&](int start, int length, const QTextCharFormat &format) {
            // As QSyntaxHighlighter::setFormat takes them.
            if (start < 0 || start >= text.size() || length <= 0)
                return;
            const int from = start;
            const int to = std::min(start + length, int(text.size()));
            formats.append(format);
            // Writing the newest index over the old one makes a later format win where spans
            // overlap.
            std::fill(at.begin() + from, at.begin() + to, int(formats.size() - 1));
        },
        [&](int start, int length) {
            not_prose.append({start, length});
        });
    if (m_spelling_marks) {
        for (const TextSpan &mark : m_spelling_marks(block, text, not_prose)) {
            for (int i = std::max(mark.start, 0); i < std::min(mark.end(), int(text.size())); ++i) {
                // Each underlined character gets its own copy of its current format; the merge
                // below joins equal copies again.
                formats.append(misspelt(at.at(i) >= 0 ? formats.at(at.at(i)) : QTextCharFormat()));
                at[i] = int(formats.size() - 1);
            }
        }
    }
    QList<QTextLayout::FormatRange> ranges;
    for (int i = 0; i < text.size();) {
        const int index = at.at(i);
        int end = i + 1;
        // Neighbours join when they share an index or their formats are equal: two bold characters
        // from separate spans become one range of length 2.
        while (
            end < text.size()
            && (at.at(end) == index || (index >= 0 && at.at(end) >= 0 && formats.at(at.at(end)) == formats.at(index))))
            ++end;
        // Characters with no format or a default one make no range, so the list compares equal to
        // a layout's list for an unstyled line.
        if (index >= 0 && formats.at(index) != QTextCharFormat())
            ranges.append({i, end - i, formats.at(index)});
        i = end;
    }
    return ranges;
}

void MarkdownHighlighter::restyle_lines(const QTextBlock &first, const QTextBlock &second)
{
    QTextDocument *doc = document();
    // Only adjacent or identical lines are styled together; any other pair, or a missing document,
    // goes through rehighlightBlock one line at a time.
    const bool neighbours
        = first.isValid() && second.isValid() && (first.next() == second || second.next() == first || first == second);
    if (!doc || !neighbours) {
        if (first.isValid())
            rehighlightBlock(first);
        if (second.isValid() && second != first)
            rehighlightBlock(second);
        return;
    }
    QList<QTextBlock> lines{first};
    if (second != first)
        lines.append(second);
    restyle_blocks(lines);
}

void MarkdownHighlighter::restyle_blocks(const QList<QTextBlock> &lines)
{
    QTextDocument *doc = document();
    if (!doc)
        return;
    int from = -1;
    int to = -1;
    for (const QTextBlock &block : lines) {
        int state = 0;
        const QList<QTextLayout::FormatRange> ranges = line_formats(block, state);
        ++m_highlighted_blocks;
        if (state != block.userState()) {
            // The line's code state changed: later lines follow, as an edit
            // would make them.
            rehighlightBlock(block);
            continue;
        }
        // A line whose layout already holds these ranges is neither set nor marked dirty.
        if (ranges == block.layout()->formats())
            continue;
        block.layout()->setFormats(ranges);
        // The lines may come in any order, so the span keeps the lowest start and the highest end.
        from = from < 0 ? block.position() : std::min(from, block.position());
        to = std::max(to, block.position() + block.length());
    }
    if (from >= 0)
        doc->markContentsDirty(from, to - from);
}

void MarkdownHighlighter::highlightBlock(const QString &text)
{
    ++m_highlighted_blocks;
    // With no visibility callback, markers are shown on no line.
    const bool visible = m_markers_visible && m_markers_visible(currentBlock());
    QList<TextSpan> not_prose;
    setCurrentBlockState(m_styler.style_line(
        text, previousBlockState(), visible,
        [this](int start, int length, const QTextCharFormat &format) { setFormat(start, length, format); },
        [&not_prose](int start, int length) {
            not_prose.append({start, length});
        }));
    if (!m_spelling_marks)
        return;
    for (const TextSpan &mark : m_spelling_marks(currentBlock(), text, not_prose)) {
        for (int i = std::max(mark.start, 0); i < std::min(mark.end(), int(text.size())); ++i)
            setFormat(i, 1, misspelt(format(i)));
    }
}
