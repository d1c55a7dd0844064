#include "markdown/abbreviations.h"

#include "markdown/markdown_tree.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace {

using Line = MarkdownTree::Line;
using Lines = MarkdownTree::Lines;

// What a reader sees of the line. A line that does not open with plain text
// gives nothing: "*[" inside a code span defines no abbreviation.
QString text_of(const Line &line)
{
    if (line.empty() || cmark_node_get_type(line.front()) != CMARK_NODE_TEXT)
        return {};
    QString text;
    for (cmark_node *node : line)
        text += MarkdownTree::plain_text(node);
    return text;
}

// Title by abbreviation, in the order the note defines them: a later line
// wins, and a title of "" or '' takes the abbreviation back.
class Definitions
{
public:
    // True when the line defines (or takes back) an abbreviation and so is no
    // text of the note. A backslash in the brackets or an empty title keeps
    // the line as text.
    bool read(const QString &line)
    {
        static const QRegularExpression definition(QStringLiteral("^\\*\\[([^\\]\\\\]+)\\] ?:(.*)$"));
        const QRegularExpressionMatch match = definition.match(line);
        if (!match.hasMatch())
            return false;
        const QString abbreviation = match.captured(1).trimmed();
        const QString title = match.captured(2).trimmed();
        if (abbreviation.isEmpty() || title.isEmpty())
            return false;
        if (title == QLatin1String("\"\"") || title == QLatin1String("''"))
            m_titles.remove(abbreviation);
        else
            m_titles.insert(abbreviation, title);
        return true;
    }

    bool is_empty() const { return m_titles.isEmpty(); }
    QString title(const QString &abbreviation) const { return m_titles.value(abbreviation); }

    // Longest first, so "HTML5" is tried before "HTML" at the same place.
    QRegularExpression pattern() const
    {
        QStringList alternatives = m_titles.keys();
        std::sort(alternatives.begin(), alternatives.end(),
                  [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (QString &alternative : alternatives)
            alternative = QRegularExpression::escape(alternative);
        const QString word = QStringLiteral("[\\p{L}\\p{M}\\p{N}_]");
        return QRegularExpression(QStringLiteral("(?<!%1)(?:%2)(?!%1)").arg(word, alternatives.join(QLatin1Char('|'))),
                                  QRegularExpression::UseUnicodePropertiesOption);
    }

private:
    QMap<QString, QString> m_titles;
};

void remove_line(MarkdownTree &tree, const Line &line, cmark_node *ending_break)
{
    // The last line takes the break before it, so no empty line is left.
    cmark_node *line_break = ending_break;
    if (!line_break && !line.empty()) {
        cmark_node *before = cmark_node_previous(line.front());
        if (before && MarkdownTree::is_line_break(before))
            line_break = before;
    }
    for (cmark_node *node : line)
        tree.retire(node);
    if (line_break)
        tree.retire(line_break);
}

bool holds_nothing(const MarkdownTree &tree, cmark_node *paragraph)
{
    cmark_node *first = cmark_node_first_child(paragraph);
    // Only the marker of another pass's attributes may be left.
    return !first
        || (cmark_node_get_type(first) == CMARK_NODE_HTML_INLINE && !tree.attributes(paragraph).isEmpty()
            && !cmark_node_next(first));
}

void read_definitions(MarkdownTree &tree, cmark_node *paragraph, Definitions &definitions)
{
    if (!MarkdownTree::some_line_starts_with(paragraph, '*'))
        return;
    const Lines split = tree.lines_of(paragraph);
    bool removed = false;
    for (std::size_t i = 0; i < split.lines.size(); ++i) {
        if (definitions.read(text_of(split.lines[i]))) {
            remove_line(tree, split.lines[i], i < split.breaks.size() ? split.breaks[i] : nullptr);
            removed = true;
        }
    }
    if (removed && holds_nothing(tree, paragraph))
        tree.retire(paragraph);
}

// A picture's description is an attribute, and a link that shows its own
// address (<https://...>, www....) must show it as written.
bool takes_abbreviations(cmark_node *text_node)
{
    cmark_node *parent = cmark_node_parent(text_node);
    if (cmark_node_get_type(parent) == CMARK_NODE_LINK) {
        const QString url = QString::fromUtf8(cmark_node_get_url(parent));
        const QString text = MarkdownTree::literal(text_node);
        if (url == text || url.endsWith(QLatin1String("://") + text) || url == QLatin1String("mailto:") + text)
            return false;
    }
    for (; parent; parent = cmark_node_parent(parent)) {
        if (cmark_node_get_type(parent) == CMARK_NODE_IMAGE)
            return false;
    }
    return true;
}

void insert_before(cmark_node *node, cmark_node_type type, const QString &literal)
{
    if (!literal.isEmpty())
        cmark_node_insert_before(node, MarkdownTree::new_node(type, literal));
}

// Raw HTML rather than a custom inline: table cells refuse custom inlines.
void mark_abbreviations(MarkdownTree &tree, cmark_node *text_node, const Definitions &definitions,
                        const QRegularExpression &pattern)
{
    const QString text = MarkdownTree::literal(text_node);
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    if (!matches.hasNext())
        return;
    qsizetype done = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString title = definitions.title(match.captured()).toHtmlEscaped();
        insert_before(text_node, CMARK_NODE_TEXT, text.mid(done, match.capturedStart() - done));
        insert_before(text_node, CMARK_NODE_HTML_INLINE, QStringLiteral("<abbr title=\"%1\">").arg(title));
        insert_before(text_node, CMARK_NODE_TEXT, match.captured());
        insert_before(text_node, CMARK_NODE_HTML_INLINE, QStringLiteral("</abbr>"));
        done = match.capturedEnd();
    }
    insert_before(text_node, CMARK_NODE_TEXT, text.mid(done));
    tree.retire(text_node);
}

} // namespace

namespace Abbreviations {

void apply(MarkdownTree &tree)
{
    Definitions definitions;
    for (cmark_node *node : tree.nodes()) {
        if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH)
            read_definitions(tree, node, definitions);
    }
    if (definitions.is_empty())
        return;
    const QRegularExpression pattern = definitions.pattern();
    // Code and raw HTML keep their text in literals, never in text nodes.
    for (cmark_node *node : tree.nodes()) {
        if (cmark_node_get_type(node) == CMARK_NODE_TEXT && takes_abbreviations(node))
            mark_abbreviations(tree, node, definitions, pattern);
    }
}

} // namespace Abbreviations
