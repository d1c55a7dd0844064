#pragma once

#include "editor/markdown_line_styler.h"
#include "spelling/word_splitter.h"

#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <functional>

// The thin QSyntaxHighlighter over MarkdownLineStyler that the editor owns.
// Only display formats: the document's text and formats never change. Each
// block's user state is the styler's code-block state, which the editor
// reads for code backgrounds.
class MarkdownHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    static constexpr int text_state = MarkdownLineStyler::text_state;
    static constexpr int plain_code_state = MarkdownLineStyler::plain_code_state;
    static constexpr int first_language_state = MarkdownLineStyler::first_language_state;
    static constexpr int closing_fence_state = MarkdownLineStyler::closing_fence_state;

    // Whether a block shows its Markdown markers; the editor answers (the
    // cursor's line, unless the note is read-only).
    using MarkersVisible = std::function<bool(const QTextBlock &block)>;

    // The words of a styled line to underline as misspelt, given the spans
    // the styler found to be no prose; the editor's spelling answers.
    using SpellingMarks = std::function<QList<TextSpan>(const QTextBlock &block, const QString &text,
                                                        const QList<TextSpan> &not_prose)>;

    MarkdownHighlighter(QTextDocument *document, MarkersVisible markers_visible);
    ~MarkdownHighlighter() override;

    // Lines styled from now on take the theme's colours; lines already
    // styled keep theirs until recolor_blocks reaches them.
    void set_theme(const QString &theme_name);
    // Gives up to `count` blocks from `block` on the current theme's colours
    // without styling them again, relayouting only the blocks whose colours
    // change; returns the block after the last one seen.
    QTextBlock recolor_blocks(QTextBlock block, int count);
    const MarkdownLineStyler &styler() const { return m_styler; }

    // rehighlight() for a whole document, without relayouting it once per block.
    void rehighlight_document();

    // rehighlightBlock() for two lines whose markers changed (the cursor
    // left one for the other). Neighbours are styled and laid out in one
    // pass: Qt moves every later line once per pass, which in a long note
    // is most of the cost of moving the cursor.
    void restyle_lines(const QTextBlock &first, const QTextBlock &second);

    // Lines styled from now on get `marks`' underlines (none when empty).
    void set_spelling_marks(SpellingMarks marks) { m_spelling_marks = std::move(marks); }
    // restyle_lines for any number of lines, laid out in one pass.
    void restyle_blocks(const QList<QTextBlock> &blocks);

    // How many blocks have been highlighted since construction (for tests and benches).
    qint64 highlighted_blocks() const { return m_highlighted_blocks; }

protected:
    void highlightBlock(const QString &text) override;

private:
    // The formats style_line gives `block`, as QSyntaxHighlighter sets them:
    // a later format replaces an earlier one where they overlap, equal
    // neighbours are one range. Sets `state` to the line's state.
    QList<QTextLayout::FormatRange> line_formats(const QTextBlock &block, int &state);

    MarkdownLineStyler m_styler;
    MarkersVisible m_markers_visible;
    SpellingMarks m_spelling_marks;
    qint64 m_highlighted_blocks = 0;
};
