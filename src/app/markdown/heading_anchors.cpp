/*
 * Gives every heading an id and replaces each paragraph that reads "[TOC]" with a list of links to
 * the headings. apply() walks the nodes once: a heading keeps an id already in its attributes, and
 * otherwise gets one from slugify(), made unique by unique_id(); the markers are only collected at
 * this point. Once all headings are known, the same table from table_of_contents() goes before
 * every marker, so it also lists the headings that come after it.
 */
#include "markdown/heading_anchors.h"

#include "markdown/markdown_tree.h"

#include <QRegularExpression>
#include <QSet>

namespace {

struct Heading
{
    int level;
    QString id;
    QString text;
};

QString unique_id(QString id, QSet<QString> &taken)
{
    static const QRegularExpression numbered(QStringLiteral("^(.*)_([0-9]+)$"));
    // An empty or taken id gets a number. A taken "intro" becomes "intro_1", a taken "intro_1"
    // becomes "intro_2", and an empty slug becomes "_1"; a taken "step_2" counts on to "step_3".
    while (id.isEmpty() || taken.contains(id)) {
        const QRegularExpressionMatch match = numbered.match(id);
        id = match.hasMatch() ? QStringLiteral("%1_%2").arg(match.captured(1)).arg(match.captured(2).toInt() + 1)
                              : id + QStringLiteral("_1");
    }
    taken.insert(id);
    return id;
}

QString id_of(const HtmlAttributes &attributes)
{
    for (const HtmlAttribute &attribute : attributes) {
        if (attribute.name == QLatin1String("id"))
            return attribute.value;
    }
    return {};
}

// Levels may skip ("#" then "###"): a deeper heading always opens one list
// inside the item before it, and a shallower one closes lists until its
// level, as far as the outermost list.
QString table_of_contents(const QList<Heading> &headings)
{
    QString html = QStringLiteral("<div class=\"toc\">\n");
    QList<int> open_levels;
    for (const Heading &heading : headings) {
        if (open_levels.isEmpty()) {
            html += QStringLiteral("<ul>\n");
            open_levels.append(heading.level);
        } else if (heading.level > open_levels.constLast()) {
            html += QStringLiteral("\n<ul>\n");
            open_levels.append(heading.level);
        } else {
            html += QStringLiteral("</li>\n");
            // For levels 1, 3, 2, the 3 opens a list inside the 1's item. The 2 then closes that
            // list, and since only the outermost list is left, it sits beside the 1.
            while (open_levels.size() > 1 && heading.level < open_levels.constLast()) {
                html += QStringLiteral("</ul>\n</li>\n");
                open_levels.removeLast();
            }
        }
        html += QStringLiteral("<li><a href=\"#%1\">%2</a>")
                    .arg(heading.id.toHtmlEscaped(), heading.text.toHtmlEscaped());
    }
    for (qsizetype i = 0; i < open_levels.size(); ++i)
        html += QStringLiteral("</li>\n</ul>\n");
    return html + QStringLiteral("</div>\n");
}

// The parser leaves "[TOC]" as the three texts "[", "TOC" and "]"; a look at
// the first one spares reading every paragraph of a long note.
bool is_contents_marker(cmark_node *paragraph)
{
    cmark_node *first = cmark_node_first_child(paragraph);
    return first && cmark_node_get_type(first) == CMARK_NODE_TEXT && MarkdownTree::literal_starts_with(first, '[')
        && MarkdownTree::plain_text(paragraph).trimmed() == QLatin1String("[TOC]");
}

} // namespace

QString HeadingAnchors::slugify(const QString &heading_text)
{
    QString ascii;
    // Decomposition splits accented letters so that only their marks are dropped with the other
    // non-ASCII characters: "Título 2: ¿Qué?" becomes "titulo-2-que".
    for (const QChar c : heading_text.normalized(QString::NormalizationForm_KD)) {
        if (c.unicode() < 128)
            ascii += c;
    }
    static const QRegularExpression not_word(QStringLiteral("[^\\w\\s-]"));
    static const QRegularExpression separators(QStringLiteral("[-\\s]+"));
    return ascii.remove(not_word).trimmed().toLower().replace(separators, QStringLiteral("-"));
}

void HeadingAnchors::apply(MarkdownTree &tree)
{
    QList<Heading> headings;
    QList<cmark_node *> markers;
    QSet<QString> taken;
    for (cmark_node *node : tree.nodes()) {
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_PARAGRAPH && is_contents_marker(node)) {
            markers.append(node);
            continue;
        }
        if (type != CMARK_NODE_HEADING)
            continue;
        const QString text = MarkdownTree::plain_text(node).trimmed();
        HtmlAttributes attributes = tree.attributes(node);
        QString id = id_of(attributes);
        // An id set in the heading's attributes is kept as written and only reserved, so that
        // later generated ids avoid it; a generated id is put first among the attributes.
        if (id.isEmpty()) {
            id = unique_id(slugify(text), taken);
            attributes.prepend({QStringLiteral("id"), id});
            tree.set_attributes(node, attributes);
        } else {
            taken.insert(id);
        }
        headings.append({cmark_node_get_heading_level(node), id, text});
    }
    const QString contents = table_of_contents(headings);
    for (cmark_node *marker : std::as_const(markers)) {
        cmark_node_insert_before(marker, MarkdownTree::new_node(CMARK_NODE_HTML_BLOCK, contents));
        tree.retire(marker);
    }
}
