#include "markdown/code_colouring.h"

#include "markdown/markdown_tree.h"
#include "markdown/shield_tokens.h"
#include "markdown/source_lexer.h"

#include <QList>
#include <QRegularExpression>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The "default" palette: dark enough to read on the light code tint.
QString style_of(TokenKind kind)
{
    switch (kind) {
    case TokenKind::Keyword:
        return QStringLiteral("color: #7c3aed; font-weight: bold");
    case TokenKind::String:
        return QStringLiteral("color: #15803d");
    case TokenKind::Comment:
        return QStringLiteral("color: #6b7280; font-style: italic");
    case TokenKind::Function:
        return QStringLiteral("color: #1d4ed8");
    case TokenKind::Class:
        return QStringLiteral("color: #b45309; font-weight: bold");
    case TokenKind::Number:
        return QStringLiteral("color: #c2410c");
    case TokenKind::Operator:
        return QStringLiteral("color: #0e7490");
    case TokenKind::Decorator:
        return QStringLiteral("color: #a16207");
    case TokenKind::BuiltinPseudo:
        return QStringLiteral("color: #be185d");
    case TokenKind::Builtin:
        return QStringLiteral("color: #0369a1");
    case TokenKind::Namespace:
        return QStringLiteral("color: #4338ca");
    case TokenKind::Variable:
        return QStringLiteral("color: #b91c1c");
    case TokenKind::Other:
        break;
    }
    return {};
}

QString fence_language(cmark_node *block)
{
    const QString info = QString::fromUtf8(cmark_node_get_fence_info(block)).trimmed();
    return info.section(QLatin1Char(' '), 0, 0).toLower();
}

QString highlighted_line(const QString &line, const SourceLexer &lexer)
{
    QList<TokenKind> kinds(line.size(), TokenKind::Other);
    qsizetype at = 0;
    for (const SourceLexer::Token &token : lexer.tokenize(line)) {
        std::fill_n(kinds.begin() + at, std::min<qsizetype>(token.length, line.size() - at), token.kind);
        at += token.length;
    }
    QRegularExpressionMatchIterator matches = ShieldTokens::pattern().globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        std::fill_n(kinds.begin() + match.capturedStart(), match.capturedLength(), TokenKind::Other);
    }

    QString html;
    for (qsizetype start = 0; start < line.size();) {
        qsizetype end = start + 1;
        while (end < line.size() && kinds.at(end) == kinds.at(start))
            ++end;
        const QString text = line.mid(start, end - start).toHtmlEscaped();
        const QString style = style_of(kinds.at(start));
        html += style.isEmpty() ? text : QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text);
        start = end;
    }
    return html;
}

QString highlighted_with(const QString &code, const SourceLexer &lexer)
{
    const QStringList lines = code.split(QLatin1Char('\n'));
    QString html;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            html += QLatin1Char('\n');
        html += highlighted_line(lines.at(i), lexer);
    }
    return html;
}

} // namespace

QString CodeColouring::highlighted_html(const QString &code, const QString &language)
{
    const std::shared_ptr<const SourceLexer> lexer = SourceLexer::for_language(language);
    return lexer ? highlighted_with(code, *lexer) : code.toHtmlEscaped();
}

// Lexing is most of an export's conversion time, and blocks do not depend on
// one another: they are coloured on every core.
void CodeColouring::apply(MarkdownTree &tree)
{
    struct Block
    {
        cmark_node *node;
        QString language;
        std::shared_ptr<const SourceLexer> lexer;
        QString code;
        QString html;
    };
    std::vector<Block> blocks;
    for (cmark_node *node : tree.nodes()) {
        if (cmark_node_get_type(node) != CMARK_NODE_CODE_BLOCK)
            continue;
        const QString language = fence_language(node);
        if (language.isEmpty())
            continue;
        if (std::shared_ptr<const SourceLexer> lexer = SourceLexer::for_language(language))
            blocks.push_back({node, language, std::move(lexer), MarkdownTree::literal(node), {}});
    }
    if (blocks.empty())
        return;

    std::atomic<std::size_t> next{0};
    const auto colour = [&] {
        for (std::size_t i = next++; i < blocks.size(); i = next++)
            blocks[i].html = highlighted_with(blocks[i].code, *blocks[i].lexer);
    };
    const std::size_t helpers
        = std::min<std::size_t>(blocks.size(), std::max(1U, std::thread::hardware_concurrency())) - 1;
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < helpers; ++i)
        threads.emplace_back(colour);
    colour();
    threads.clear();

    for (const Block &block : blocks) {
        const QString html = QStringLiteral("<pre><code class=\"language-%1\">%2</code></pre>\n")
                                 .arg(block.language.toHtmlEscaped(), block.html);
        cmark_node_insert_before(block.node, MarkdownTree::new_node(CMARK_NODE_HTML_BLOCK, html));
        tree.retire(block.node);
    }
}
