#include "markdown/markdown_renderer.h"

#include "base/log_line.h"
#include "base/match_replace.h"
#include "markdown/abbreviations.h"
#include "markdown/attribute_lists.h"
#include "markdown/code_colouring.h"
#include "markdown/definition_lists.h"
#include "markdown/editor_marks.h"
#include "markdown/heading_anchors.h"
#include "markdown/html_block_markdown.h"
#include "markdown/markdown_tree.h"
#include "markdown/shield_tokens.h"

#include <QHash>
#include <QRegularExpression>

#include <exception>

namespace {

QString unescape(QString text)
{
    text.replace(QStringLiteral("\\```"), QStringLiteral("```"));
    text.replace(QStringLiteral("!\\["), QStringLiteral("!["));
    text.replace(QStringLiteral("\\]"), QStringLiteral("]"));
    return text;
}

QString rewrite_wiki_images(const QString &text)
{
    static const QRegularExpression wiki_image(QStringLiteral("!\\[\\[([^\\n]*?)\\]\\]"));
    return MatchReplace::each(text, wiki_image, [](const QRegularExpressionMatch &match) {
        const QString inner = match.captured(1);
        const QString target
            = inner.left(inner.indexOf(QLatin1Char('|')) < 0 ? inner.size() : inner.indexOf(QLatin1Char('|')));
        return QStringLiteral("![%1](%1)").arg(target);
    });
}

using Placeholders = QHash<QString, QString>; // token → the text it stands for

QString shield(const QString &text, Placeholders &placeholders)
{
    static const QRegularExpression attachment(QStringLiteral("<a href=\"attachment://\\d+\"[^\\n]*?>[^\\n]*?</a>"));
    static const QRegularExpression clip(QStringLiteral("<span[^>]*>\\x{1F4CE}</span>"));
    static const QRegularExpression nbsp(QStringLiteral("&nbsp;"));
    QString shielded = text;
    for (const QRegularExpression *pattern : {&attachment, &clip, &nbsp}) {
        shielded = MatchReplace::each(shielded, *pattern, [&](const QRegularExpressionMatch &match) {
            const QString token = ShieldTokens::fresh();
            placeholders.insert(token, match.captured());
            return token;
        });
    }
    return shielded;
}

// Tokens are fresh random ones and no shielded text holds one, so one pass
// that looks each token up gives what replacing them one after another would.
QString restore(const QString &html, const Placeholders &placeholders)
{
    if (placeholders.isEmpty())
        return html;
    return MatchReplace::each(html, ShieldTokens::pattern(),
                              [&](const QRegularExpressionMatch &match) -> std::optional<QString> {
                                  const auto original = placeholders.constFind(match.captured());
                                  if (original == placeholders.cend())
                                      return std::nullopt;
                                  return *original;
                              });
}

// Raw inline HTML reaches the output as written, so the internal picture tag
// is found there; inside code it is escaped and stays text.
QString frame_internal_images(const QString &html)
{
    static const QRegularExpression internal_image(QStringLiteral("<img(\\s+)src=\"image://db/(\\d+)\"\\s*/>"));
    QString out = html;
    out.replace(internal_image,
                QStringLiteral("<div style=\"margin: 10px 0;\"><img src=\"image://db/\\2\" style=\"max-width: 600px; "
                               "border-radius: 12px; margin-top: 15px; margin-bottom: 15px;\" /></div>"));
    return out;
}

// A note's <style> and <script> blocks are for a browser, not text: the
// exports' rich-text engines would print them (escaped by the tag filter).
void drop_style_and_script(MarkdownTree &tree)
{
    static const QRegularExpression opening(QStringLiteral("^\\s*<(style|script)[\\s>]"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (cmark_node *node : tree.nodes()) {
        if (cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK && opening.match(MarkdownTree::literal(node)).hasMatch())
            tree.retire(node);
    }
}

QString converted(const QString &markdown)
{
    MarkdownTree tree(markdown);
    drop_style_and_script(tree);
    DefinitionLists::read_continuations(tree);
    // Attribute lists first: an id written on a heading wins over its anchor.
    AttributeLists::apply(tree);
    EditorMarks::apply(tree);
    Abbreviations::apply(tree);
    DefinitionLists::apply(tree);
    HeadingAnchors::apply(tree);
    CodeColouring::apply(tree);
    return tree.render_html();
}

} // namespace

QString MarkdownRenderer::process_markdown_content(const QString &text)
{
    return process_markdown_content(text, &converted);
}

QString MarkdownRenderer::process_markdown_content(const QString &text, const Converter &convert)
{
    Placeholders placeholders;
    const QString prepared = shield(HtmlBlockMarkdown::open_up(rewrite_wiki_images(unescape(text))), placeholders);

    QString html;
    try {
        html = frame_internal_images(convert(prepared));
    } catch (const std::exception &error) {
        log_line(QStringLiteral("Markdown Error: %1").arg(QString::fromLocal8Bit(error.what())));
        html = prepared;
    }
    return restore(html, placeholders);
}
