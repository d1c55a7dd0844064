#include "markdown/code_colouring.h"

#include "markdown/coloured_code_cache.h"
#include "markdown/fence_info.h"
#include "markdown/language_guess.h"
#include "markdown/markdown_tree.h"
#include "markdown/shield_tokens.h"
#include "markdown/source_lexer.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The "default" palette: dark enough to read on the light code tint.
QLatin1String style_of(TokenKind kind)
{
    switch (kind) {
    case TokenKind::Keyword:
        return QLatin1String("color: #7c3aed; font-weight: bold");
    case TokenKind::String:
        return QLatin1String("color: #15803d");
    case TokenKind::Comment:
        return QLatin1String("color: #6b7280; font-style: italic");
    case TokenKind::Function:
        return QLatin1String("color: #1d4ed8");
    case TokenKind::Class:
        return QLatin1String("color: #b45309; font-weight: bold");
    case TokenKind::Number:
        return QLatin1String("color: #c2410c");
    case TokenKind::Operator:
        return QLatin1String("color: #0e7490");
    case TokenKind::Decorator:
        return QLatin1String("color: #a16207");
    case TokenKind::BuiltinPseudo:
        return QLatin1String("color: #be185d");
    case TokenKind::Builtin:
        return QLatin1String("color: #0369a1");
    case TokenKind::Namespace:
        return QLatin1String("color: #4338ca");
    case TokenKind::Variable:
        return QLatin1String("color: #b91c1c");
    case TokenKind::Other:
        break;
    }
    return {};
}

// toHtmlEscaped() without a string of its own per run.
void append_escaped(QString &out, QStringView text)
{
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QLatin1String entity;
        switch (text[i].unicode()) {
        case u'&':
            entity = QLatin1String("&amp;");
            break;
        case u'<':
            entity = QLatin1String("&lt;");
            break;
        case u'>':
            entity = QLatin1String("&gt;");
            break;
        case u'"':
            entity = QLatin1String("&quot;");
            break;
        default:
            continue;
        }
        out += text.mid(copied, i - copied);
        out += entity;
        copied = i + 1;
    }
    out += text.mid(copied);
}

void append_run(QString &out, QStringView text, TokenKind kind)
{
    const QLatin1String style = style_of(kind);
    if (style.isEmpty()) {
        append_escaped(out, text);
        return;
    }
    out += QLatin1String("<span style=\"");
    out += style;
    out += QLatin1String("\">");
    append_escaped(out, text);
    out += QLatin1String("</span>");
}

// A line's tokens as runs of one kind. The renderer's shield tokens must
// come out of the block whole, to be swapped back after conversion: with
// `shielded`, the line may hold some, and they are made plain.
void append_line(QString &out, const QString &line, const SourceLexer &lexer, bool shielded)
{
    const QList<SourceLexer::Token> tokens = lexer.tokenize(line);
    if (!shielded) {
        qsizetype at = 0;
        for (const SourceLexer::Token &token : tokens) {
            append_run(out, QStringView(line).mid(at, token.length), token.kind);
            at += token.length;
        }
        return;
    }
    QList<TokenKind> kinds(line.size(), TokenKind::Other);
    qsizetype at = 0;
    for (const SourceLexer::Token &token : tokens) {
        std::fill_n(kinds.begin() + at, std::min<qsizetype>(token.length, line.size() - at), token.kind);
        at += token.length;
    }
    QRegularExpressionMatchIterator matches = ShieldTokens::pattern().globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        std::fill_n(kinds.begin() + match.capturedStart(), match.capturedLength(), TokenKind::Other);
    }
    for (qsizetype start = 0; start < line.size();) {
        qsizetype end = start + 1;
        while (end < line.size() && kinds.at(end) == kinds.at(start))
            ++end;
        append_run(out, QStringView(line).mid(start, end - start), kinds.at(start));
        start = end;
    }
}

// Lines are coloured on their own, so a stretch of code that ends just after
// a line break gives HTML that the next stretch's continues.
QString highlighted_with(QStringView code, const SourceLexer &lexer)
{
    QString html;
    html.reserve(code.size() * 4);
    // Tokens hold no line break: one search of the whole spares one a line.
    const bool shielded = ShieldTokens::pattern().match(code).hasMatch();
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = code.indexOf(QLatin1Char('\n'), start);
        append_line(html, code.mid(start, end < 0 ? code.size() - start : end - start).toString(), lexer, shielded);
        if (end < 0)
            break;
        html += QLatin1Char('\n');
        start = end + 1;
    }
    return html;
}

// Work for one thread at a time: up to this many lines of one block, so a
// single long block is also spread over the cores.
constexpr int lines_per_piece = 64;

// A block this pass writes itself.
struct Block
{
    cmark_node *node;
    FenceInfo fence;
    std::shared_ptr<const SourceLexer> lexer; // nullptr: plain
    QString definition_file; // the lexer's, the cache's key with the code
    QString code;
    QString html;
};

bool is_block(cmark_node *node)
{
    return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
}

// The code blocks in document order. Only blocks hold blocks, and a block
// holds either blocks or inlines: the walk never enters the inlines, which
// are most nodes of a note, so with the blocks' colours cached the pass costs
// little more than the parse's own walk.
std::vector<cmark_node *> code_blocks(cmark_node *root)
{
    std::vector<cmark_node *> found;
    std::vector<cmark_node *> pending{root};
    while (!pending.empty()) {
        cmark_node *node = pending.back();
        pending.pop_back();
        if (cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK) {
            found.push_back(node);
            continue;
        }
        cmark_node *child = cmark_node_last_child(node);
        if (!child || !is_block(child))
            continue;
        for (; child; child = cmark_node_previous(child))
            pending.push_back(child);
    }
    return found;
}

// Lexers by language name for one pass: finding one goes through a lock and
// the disk, and a long note names the same few languages again and again.
class LexerLookup
{
public:
    std::shared_ptr<const SourceLexer> operator()(const QString &language)
    {
        const auto known = m_lexers.constFind(language);
        if (known != m_lexers.cend())
            return *known;
        std::shared_ptr<const SourceLexer> lexer = SourceLexer::for_language(language);
        m_lexers.insert(language, lexer);
        return lexer;
    }

private:
    QHash<QString, std::shared_ptr<const SourceLexer>> m_lexers;
};

// The block a code node becomes, or nullopt to leave it to the converter.
std::optional<Block> block_for(cmark_node *node, LexerLookup &lexer_for)
{
    FenceInfo fence = FenceInfo::parse(QString::fromUtf8(cmark_node_get_fence_info(node)));
    QString code = MarkdownTree::literal(node);
    const QString language = fence.language.isEmpty() ? LanguageGuess::guess(code) : fence.language;
    std::shared_ptr<const SourceLexer> lexer = language.isEmpty() ? nullptr : lexer_for(language);
    if (!lexer && !fence.has_attributes)
        return std::nullopt;
    QString definition_file = lexer ? lexer->definition_file() : QString();
    return Block{node, std::move(fence), std::move(lexer), std::move(definition_file), std::move(code), {}};
}

QString attribute(QLatin1String name, const QString &value)
{
    return value.isEmpty() ? QString() : QStringLiteral(" %1=\"%2\"").arg(name, value.toHtmlEscaped());
}

QString block_html(const Block &block)
{
    const QString language_class
        = block.fence.language.isEmpty() ? QString() : QStringLiteral("language-") + block.fence.language;
    return QLatin1String("<pre") + attribute(QLatin1String("id"), block.fence.id)
        + attribute(QLatin1String("class"), block.fence.classes.join(QLatin1Char(' '))) + QLatin1String("><code")
        + attribute(QLatin1String("class"), language_class) + QLatin1Char('>') + block.html
        + QLatin1String("</code></pre>\n");
}

// Colours the blocks' HTML: from the shared cache where it has them, else
// lexing on every core, as blocks and lines do not depend on one another. A
// block repeated in the note is lexed once.
void colour(std::vector<Block> &blocks)
{
    ColouredCodeCache &cache = ColouredCodeCache::shared();
    std::vector<Block *> to_lex;
    QHash<QString, Block *> first_of; // definition file + code → the block lexed for it
    std::vector<std::pair<Block *, Block *>> copies; // (repeat, block lexed for it)
    for (Block &block : blocks) {
        if (!block.lexer) {
            block.html = block.code.toHtmlEscaped();
            continue;
        }
        if (std::optional<QString> cached = cache.find(block.definition_file, block.code)) {
            block.html = *std::move(cached);
            continue;
        }
        const QString key = block.definition_file + QChar(u'\0') + block.code;
        if (Block *first = first_of.value(key)) {
            copies.emplace_back(&block, first);
            continue;
        }
        first_of.insert(key, &block);
        to_lex.push_back(&block);
    }

    struct Piece
    {
        Block *block;
        QStringView code; // whole lines of the block's code
        QString html;
    };
    std::vector<Piece> pieces;
    for (Block *block : to_lex) {
        const QStringView code(block->code);
        qsizetype start = 0;
        while (start < code.size() || pieces.empty() || pieces.back().block != block) {
            qsizetype end = start;
            for (int line = 0; line < lines_per_piece && end < code.size(); ++line) {
                const qsizetype line_break = code.indexOf(QLatin1Char('\n'), end);
                end = line_break < 0 ? code.size() : line_break + 1;
            }
            pieces.push_back({block, code.mid(start, end - start), {}});
            start = end;
        }
    }

    std::atomic<std::size_t> next{0};
    const auto lex = [&] {
        for (std::size_t i = next++; i < pieces.size(); i = next++)
            pieces[i].html = highlighted_with(pieces[i].code, *pieces[i].block->lexer);
    };
    const std::size_t helpers = pieces.empty()
        ? 0
        : std::min<std::size_t>(pieces.size(), std::max(1U, std::thread::hardware_concurrency())) - 1;
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(lex);
    lex();
    threads.clear();
    for (Piece &piece : pieces)
        piece.block->html += piece.html;

    for (Block *block : to_lex)
        cache.insert(block->definition_file, block->code, block->html);
    for (const auto &[repeat, first] : copies)
        repeat->html = first->html;
}

} // namespace

QString CodeColouring::highlighted_html(const QString &code, const QString &language)
{
    const std::shared_ptr<const SourceLexer> lexer = SourceLexer::for_language(language);
    return lexer ? highlighted_with(code, *lexer) : code.toHtmlEscaped();
}

void CodeColouring::apply(MarkdownTree &tree)
{
    std::vector<Block> blocks;
    LexerLookup lexer_for;
    for (cmark_node *node : code_blocks(tree.root())) {
        if (std::optional<Block> block = block_for(node, lexer_for))
            blocks.push_back(*std::move(block));
    }
    if (blocks.empty())
        return;
    colour(blocks);
    for (const Block &block : blocks) {
        cmark_node_insert_before(block.node, MarkdownTree::new_node(CMARK_NODE_HTML_BLOCK, block_html(block)));
        tree.retire(block.node);
    }
}
