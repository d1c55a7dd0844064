/*
 * Gives a note's Markdown source near-rendered formatting, one block at a time, as
 * QSyntaxHighlighter calls highlightBlock. Each block passes through the inline passes in a fixed
 * order: heading, bold, italic, image links, header links, inline code and highlights. The
 * fenced-code step then carries code-block membership from block to block through the block state.
 * set_theme fills syntax_colors and the per-token formats before any re-highlighting, and
 * highlight_with_lexer looks those formats up by token kind. The languages list only grows, so a
 * language keeps its state number for the highlighter's lifetime.
 */
#include "ui/highlighter.h"

#include "ui/source_lexer.h"
#include "ui/themes.h"

#include <QRegularExpression>
#include <QTextEdit>

namespace {

// Compiled once for the whole program: compiling inside highlightBlock
// would make every keystroke several times slower.
const QRegularExpression &heading_pattern()
{
    // Capture 1 is the run of hashes, so "### Title" gives a heading level of 3. Text must follow
    // the whitespace.
    static const QRegularExpression pattern(QStringLiteral("^(#+)\\s+(.+)"));
    return pattern;
}
const QRegularExpression &bold_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\*\\*)(.*?)(\\*\\*)"));
    return pattern;
}
const QRegularExpression &italic_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\*)(.*?)(\\*)"));
    return pattern;
}
const QRegularExpression &image_link_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("!\\[.*?\\]\\((.*?)\\)"));
    return pattern;
}
const QRegularExpression &wiki_image_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("!\\[\\[(.*?)\\]\\]"));
    return pattern;
}
const QRegularExpression &header_link_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\[\\[)(#.*?)(]])"));
    return pattern;
}
const QRegularExpression &inline_code_pattern()
{
    // The content cannot hold a backtick or a line break and needs at least one character, so an
    // empty "``" is never matched.
    static const QRegularExpression pattern(QStringLiteral("(`)([^`\\n]+)(`)"));
    return pattern;
}
const QRegularExpression &highlight_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("(==)(.*?)(==)"));
    return pattern;
}

struct HeadingLook
{
    int point_size;
    const char *color;
};
// Levels 1, 2, 3, and 4 or more; the same in every theme.
constexpr HeadingLook heading_looks[] = {{26, "#3b82f6"}, {20, "#60a5fa"}, {16, "#93c5fd"}, {14, "#a1a1aa"}};

const QStringList &code_fonts()
{
    static const QStringList fonts{QStringLiteral("Consolas"), QStringLiteral("Monospace"),
                                   QStringLiteral("JetBrains Mono")};
    return fonts;
}

// Colour key of each token kind, in the order of SourceLexer::TokenKind.
struct KindColor
{
    TokenKind kind;
    const char *key;
};
// highlight_with_lexer indexes m_token_formats by int(token.kind), and rebuild_token_formats fills
// it in this array's order. Reordering or skipping an entry would colour tokens with the wrong
// kind's format.
constexpr KindColor kind_colors[] = {
    {TokenKind::Keyword, "keyword"},         {TokenKind::String, "string"},
    {TokenKind::Comment, "comment"},         {TokenKind::Function, "function"},
    {TokenKind::Class, "class"},             {TokenKind::Number, "number"},
    {TokenKind::Operator, "operator"},       {TokenKind::Decorator, "decorator"},
    {TokenKind::BuiltinPseudo, "keyword_pseudo"}, {TokenKind::Builtin, "function"},
    {TokenKind::Namespace, "class"},         {TokenKind::Variable, "default"},
    {TokenKind::Other, "default"},
};

// Visits the non-overlapping matches from left to right.
template <typename Visit>
void for_each_match(const QRegularExpression &pattern, const QString &text, Visit visit)
{
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext())
        visit(matches.next());
}

} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document, QTextEdit *editor)
    : QSyntaxHighlighter(document)
    , m_editor(editor)
{
    // The base look of every line inside a fence. Lexer token formats later overwrite it wherever
    // a lexer exists.
    m_code_format.setFontFamilies({QStringLiteral("Consolas"), QStringLiteral("Monospace"), QStringLiteral("Courier New")});
    m_code_format.setForeground(QColor(QStringLiteral("#D0D0D0")));

    // Invisible and almost without width: the marker stays in the text. A
    // 0.1 pt size rounds to 0 px, and font matching then falls back to a
    // bitmap emoji font whose glyphs are decoded again on every layout and
    // paint (most of the time of loading a long note); 1 px with negative
    // spacing keeps an ordinary font and still takes no room.
    m_hidden_format.setForeground(QColor(Qt::transparent));
    m_hidden_format.setProperty(QTextFormat::FontPixelSize, 1);
    m_hidden_format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    m_hidden_format.setFontLetterSpacing(-0.5);
    m_hidden_format.setFontStretch(0);

    m_gray_format.setForeground(QColor(QStringLiteral("gray")));

    m_fence_format.setForeground(QColor(QStringLiteral("#808080")));
    m_fence_format.setFontFamilies(code_fonts());

    // Builds syntax_colors and m_token_formats here, so highlightBlock never indexes an empty
    // format list.
    set_theme(QStringLiteral("Light"));
}

MarkdownHighlighter::~MarkdownHighlighter() = default;

void MarkdownHighlighter::set_theme(const QString &theme_name)
{
    current_theme = theme_name;
    syntax_colors = ThemeManager::get_syntax_colors(theme_name);
    // The formats are rebuilt before re-highlighting, so every block is coloured with the new
    // theme.
    rebuild_token_formats();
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
    // Restoring the old size triggers the single layout pass.
    doc->setPageSize(page);
}

QString MarkdownHighlighter::get_color(const QString &key) const
{
    return ThemeManager::syntax_color(syntax_colors, key);
}

void MarkdownHighlighter::rebuild_token_formats()
{
    // Without clearing, a theme switch would append a second set, and lookups by kind would still
    // hit the old colours.
    m_token_formats.clear();
    for (const KindColor &entry : kind_colors) {
        QTextCharFormat format;
        format.setFontFamilies(code_fonts());
        // Keys missing from the theme's table fall back to the "default" colour, through
        // syntax_color.
        format.setForeground(QColor(get_color(QLatin1String(entry.key))));
        if (entry.kind == TokenKind::Keyword)
            format.setFontWeight(QFont::Bold);
        m_token_formats.append(format);
    }
}

bool MarkdownHighlighter::is_active_line() const
{
    // Markers show only on the cursor's block. Even there they are hidden when the editor is
    // read-only. If the editor is gone, the QPointer is null and the cursor's block counts as
    // active.
    if (currentBlock() != active_block)
        return false;
    return !m_editor || !m_editor->isReadOnly();
}

void MarkdownHighlighter::hide_or_gray(int start, int length, bool active, bool gray_when_active)
{
    // On an inactive line, markers get the hidden format. On the active line they turn gray only
    // when asked; otherwise they keep the format already set, so a bold marker stays bold.
    if (!active)
        setFormat(start, length, m_hidden_format);
    else if (gray_when_active)
        setFormat(start, length, m_gray_format);
}

void MarkdownHighlighter::highlightBlock(const QString &text)
{
    // Read back through highlighted_blocks().
    ++m_highlighted_blocks;
    const bool active = is_active_line();

    // 1. Heading.
    const QRegularExpressionMatch heading = heading_pattern().match(text);
    if (heading.hasMatch()) {
        // The pattern needs at least one hash, so the level is 1 or more. "###### x" is capped at
        // 4 and uses heading_looks[3].
        const int level = std::min<int>(int(heading.capturedLength(1)), 4);
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        format.setFontPointSize(heading_looks[level - 1].point_size);
        format.setForeground(QColor(QLatin1String(heading_looks[level - 1].color)));
        setFormat(0, int(text.size()), format);
        // Only the hashes are hidden; the whitespace after them keeps the heading format.
        hide_or_gray(0, int(heading.capturedLength(1)), active, false);
    }

    // 2. Bold, 3. italic.
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for_each_match(bold_pattern(), text, [&](const QRegularExpressionMatch &m) {
        setFormat(int(m.capturedStart()), int(m.capturedLength()), bold);
        hide_or_gray(int(m.capturedStart(1)), 2, active, false);
        hide_or_gray(int(m.capturedStart(3)), 2, active, false);
    });
    QTextCharFormat italic;
    italic.setFontItalic(true);
    for_each_match(italic_pattern(), text, [&](const QRegularExpressionMatch &m) {
        setFormat(int(m.capturedStart()), int(m.capturedLength()), italic);
        hide_or_gray(int(m.capturedStart(1)), 1, active, false);
        hide_or_gray(int(m.capturedStart(3)), 1, active, false);
    });

    // 4, 5. Image links vanish entirely: the picture shows after them.
    for (const QRegularExpression *pattern : {&image_link_pattern(), &wiki_image_pattern()}) {
        for_each_match(*pattern, text, [&](const QRegularExpressionMatch &m) {
            // On the active line the link text keeps whatever format the earlier passes set.
            hide_or_gray(int(m.capturedStart()), int(m.capturedLength()), active, false);
        });
    }

    // 6. Header links.
    QTextCharFormat link;
    link.setForeground(QColor(QStringLiteral("#4A90E2")));
    link.setFontUnderline(true);
    for_each_match(header_link_pattern(), text, [&](const QRegularExpressionMatch &m) {
        // Only the "#..." target takes the link look; the brackets are grayed or hidden.
        setFormat(int(m.capturedStart(2)), int(m.capturedLength(2)), link);
        hide_or_gray(int(m.capturedStart(1)), 2, active, true);
        hide_or_gray(int(m.capturedStart(3)), 2, active, true);
    });

    // 7. Inline code.
    QTextCharFormat code;
    code.setFontItalic(true);
    code.setFontFamilies(code_fonts());
    code.setForeground(QColor(get_color(QStringLiteral("inline_code"))));
    for_each_match(inline_code_pattern(), text, [&](const QRegularExpressionMatch &m) {
        setFormat(int(m.capturedStart(2)), int(m.capturedLength(2)), code);
        hide_or_gray(int(m.capturedStart(1)), 1, active, true);
        hide_or_gray(int(m.capturedStart(3)), 1, active, true);
    });

    // 8. Highlight.
    QTextCharFormat marked;
    marked.setBackground(QColor(get_color(QStringLiteral("highlight_bg"))));
    marked.setForeground(QColor(get_color(QStringLiteral("highlight_text"))));
    marked.setFontWeight(QFont::Bold);
    for_each_match(highlight_pattern(), text, [&](const QRegularExpressionMatch &m) {
        setFormat(int(m.capturedStart(2)), int(m.capturedLength(2)), marked);
        hide_or_gray(int(m.capturedStart(1)), 2, active, true);
        hide_or_gray(int(m.capturedStart(3)), 2, active, true);
    });

    // 9. Fenced code blocks.
    setCurrentBlockState(text_state);
    const int previous = previousBlockState();
    // A positive previous state other than 100 means this line sits inside that code block. The
    // previous state is -1 for a first or never-highlighted block; that, 0 and 100 all mean
    // ordinary text.
    const int current = previous > 0 && previous != closing_fence_state ? previous : text_state;
    const QString fence = QStringLiteral("```");
    // An opening fence counts only outside code. Inside a block, a line like "```js" falls through
    // and is treated as code.
    if (text.startsWith(fence) && (previous <= 0 || previous == closing_fence_state)) {
        QString language = text.trimmed();
        // For example, "```Python " trims to "```Python", loses the fence, and ends as "python".
        language.remove(fence);
        language = language.toLower().trimmed();
        int state = plain_code_state;
        if (!language.isEmpty()) {
            if (!languages.contains(language))
                languages.append(language);
            // With an empty list, "```cpp" is appended at index 0 and gets state 2. A later
            // "```js" gets state 3, and "```cpp" again reuses 2.
            state = int(languages.indexOf(language)) + first_language_state;
        }
        // This replaces every format the inline passes set on this line. Returning here keeps the
        // fence line away from the lexer.
        setFormat(0, int(text.size()), m_fence_format);
        setCurrentBlockState(state);
        return;
    }
    if (current > 0) {
        // Only a bare fence, surrounding whitespace allowed, closes the block.
        if (text.trimmed() == fence) {
            setFormat(0, int(text.size()), m_fence_format);
            setCurrentBlockState(closing_fence_state);
            return;
        }
        // The code base format wipes the Markdown formats from the earlier passes before the lexer
        // colours the tokens.
        setFormat(0, int(text.size()), m_code_format);
        highlight_with_lexer(text, current);
        // Passing the state on keeps the next line inside the same code block.
        setCurrentBlockState(current);
    }
}

void MarkdownHighlighter::highlight_with_lexer(const QString &text, int state)
{
    if (state == plain_code_state)
        return;
    const int position = state - first_language_state;
    // States that do not point into languages are left with the plain code format.
    if (position < 0 || position >= languages.size())
        return;
    const QString &language = languages.at(position);
    // Each language's lexer is built once and shared through the cache. When for_language yields
    // nothing, nothing is cached and the line keeps m_code_format.
    std::shared_ptr<const SourceLexer> lexer = lexer_cache.value(language);
    if (!lexer) {
        lexer = SourceLexer::for_language(language);
        if (!lexer)
            return;
        lexer_cache.insert(language, lexer);
    }
    int index = 0;
    // Tokens are laid end to end from column 0. Lengths 3, 1 and 5 are formatted at columns 0, 3
    // and 4.
    for (const SourceLexer::Token &token : lexer->tokenize(text)) {
        setFormat(index, token.length, m_token_formats.at(int(token.kind)));
        index += token.length;
    }
}
