/*
 * Owns one cmark-gfm parse of a note: the parser and its document, which passes edit in place,
 * then render_html writes them out with the same options and extensions. Attributes a pass sets on
 * a node are kept aside, and an HTML comment marker holding their index goes into the tree. After
 * rendering, each marker is folded into the tag just before it. Retired nodes are unlinked but
 * owned by the tree until it is destroyed.
 */
#include "markdown/markdown_tree.h"

#include "markdown/markdown_converter.h"

#include <QRegularExpression>
#include <QUuid>

#include <cmark-gfm-core-extensions.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace {

// UNSAFE lets raw inline HTML reach the output, and the attribute markers are inline HTML; the
// same options are used for parsing and for rendering.
constexpr int parser_options = CMARK_OPT_FOOTNOTES | CMARK_OPT_HARDBREAKS | CMARK_OPT_UNSAFE;
const char *const extension_names[] = {"table", "strikethrough", "autolink", "tagfilter", "tasklist"};

void ensure_extensions_registered()
{
    // call_once registers the extensions once per process, even when trees are built on several
    // threads at once.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

QString escape_attribute(const QString &value)
{
    return value.toHtmlEscaped();
}

// An opening tag's attributes as cmark-gfm writes them: name="value".
HtmlAttributes parse_tag_attributes(QStringView tag)
{
    // Reads only double-quoted name="value" pairs, the form cmark-gfm's renderer writes.
    static const QRegularExpression attribute(QStringLiteral("\\s([A-Za-z_:][-A-Za-z0-9_:.]*)=\"([^\"]*)\""));
    HtmlAttributes parsed;
    QRegularExpressionMatchIterator matches = attribute.globalMatch(tag);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        parsed.append({match.captured(1), match.captured(2)}); // values stay escaped
    }
    return parsed;
}

// Rebuilds an opening tag with added attributes: a new name is appended, an existing class gets
// the value added after a space, and any other existing name is overwritten. For example, <p
// class="a"> plus class b and id x gives <p class="a b" id="x">.
QString merged_tag(QStringView tag, const HtmlAttributes &added)
{
    static const QRegularExpression name(QStringLiteral("^<([A-Za-z][A-Za-z0-9]*)"));
    const QRegularExpressionMatch name_match = name.match(tag);
    if (!name_match.hasMatch())
        return tag.toString();
    HtmlAttributes attributes = parse_tag_attributes(tag);
    for (const HtmlAttribute &attribute : added) {
        const QString value = escape_attribute(attribute.value);
        auto existing = std::find_if(attributes.begin(), attributes.end(),
                                     [&](const HtmlAttribute &a) { return a.name == attribute.name; });
        if (existing == attributes.end())
            attributes.append({attribute.name, value});
        else if (attribute.name == QLatin1String("class"))
            existing->value += QLatin1Char(' ') + value;
        else
            existing->value = value;
    }
    QString out = QLatin1Char('<') + name_match.captured(1);
    for (const HtmlAttribute &attribute : attributes)
        out += QStringLiteral(" %1=\"%2\"").arg(attribute.name, attribute.value);
    out += tag.endsWith(QLatin1String("/>")) ? QStringLiteral(" />") : QStringLiteral(">");
    return out;
}

// A marker inside an image would end up in its alt text, and a code span has no children, so these
// two take their marker after the node.
bool takes_marker_after(cmark_node *node)
{
    const cmark_node_type type = cmark_node_get_type(node);
    return type == CMARK_NODE_IMAGE || type == CMARK_NODE_CODE;
}

} // namespace

void MarkdownTree::NodeDeleter::operator()(cmark_node *node) const
{
    cmark_node_free(node);
}

void MarkdownTree::ParserDeleter::operator()(cmark_parser *parser) const
{
    cmark_parser_free(parser);
}

// The prefix carries a fresh random id for each tree, so an HTML comment written in the note
// cannot pass for a marker.
MarkdownTree::MarkdownTree(const QString &markdown)
    : m_marker_prefix(QStringLiteral("<!--nodra-attributes-%1-")
                          .arg(QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128))))
{
    m_parser.reset(cmark_parser_new(parser_options));
    m_root.reset(parse(m_parser.get(), markdown));
}

// Registration happens before the lock. Attaching extensions, feeding and finishing all run under
// the lock. A null document throws std::runtime_error.
cmark_node *MarkdownTree::parse(cmark_parser *parser, const QString &markdown)
{
    ensure_extensions_registered();
    const QByteArray utf8 = markdown.toUtf8();
    cmark_node *document = nullptr;
    {
        const std::lock_guard<std::mutex> lock(MarkdownConverter::parser_mutex());
        for (const char *name : extension_names) {
            if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
                cmark_parser_attach_syntax_extension(parser, extension);
        }
        cmark_parser_feed(parser, utf8.constData(), std::size_t(utf8.size()));
        document = cmark_parser_finish(parser);
    }
    if (!document)
        throw std::runtime_error("the Markdown converter produced no document");
    return document;
}

// Parses on a parser of its own and detaches each top-level block, so the document freed at the
// end is empty and the caller owns the returned blocks.
std::vector<cmark_node *> MarkdownTree::parse_blocks(const QString &markdown)
{
    const std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(parser_options));
    std::unique_ptr<cmark_node, NodeDeleter> document(parse(parser.get(), markdown));
    std::vector<cmark_node *> blocks;
    while (cmark_node *block = cmark_node_first_child(document.get())) {
        cmark_node_unlink(block);
        blocks.push_back(block);
    }
    return blocks;
}

MarkdownTree::~MarkdownTree() = default;

void MarkdownTree::retire(cmark_node *node)
{
    cmark_node_unlink(node);
    m_retired.emplace_back(node);
}

HtmlAttributes MarkdownTree::attributes(cmark_node *node) const
{
    const auto found = m_attribute_index.constFind(node);
    return found == m_attribute_index.cend() ? HtmlAttributes{} : m_attributes.at(*found);
}

// Setting a node a second time replaces its list and keeps its single marker. A first set appends
// the list and inserts a marker ending in its index; for example, index 2 gives the prefix plus
// "2-->".
void MarkdownTree::set_attributes(cmark_node *node, const HtmlAttributes &attributes)
{
    const auto found = m_attribute_index.constFind(node);
    if (found != m_attribute_index.cend()) {
        m_attributes[*found] = attributes;
        return;
    }
    const int index = int(m_attributes.size());
    m_attributes.append(attributes);
    m_attribute_index.insert(node, index);
    cmark_node *marker
        = new_node(CMARK_NODE_HTML_INLINE, m_marker_prefix + QString::number(index) + QStringLiteral("-->"));
    if (takes_marker_after(node))
        cmark_node_insert_after(node, marker);
    else
        cmark_node_prepend_child(node, marker);
}

QString MarkdownTree::render_html() const
{
    // The extensions attached at parse are passed again so their nodes render. The string comes
    // from cmark's allocator and is freed through it.
    char *html = cmark_render_html(m_root.get(), parser_options, cmark_parser_get_syntax_extensions(m_parser.get()));
    QString result = QString::fromUtf8(html);
    cmark_get_default_mem_allocator()->free(html);
    return m_attributes.isEmpty() ? result : fold_attribute_markers(result);
}

// A marker stands right after the opening tag of the element it belongs to,
// or right after a picture or a code span. The output is built front to
// back, so each tag to rewrite is near the end of what is built so far.
QString MarkdownTree::fold_attribute_markers(const QString &html) const
{
    const QRegularExpression marker(QRegularExpression::escape(m_marker_prefix) + QStringLiteral("(\\d+)-->"));
    QString out;
    out.reserve(html.size());
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = marker.globalMatch(html);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(html).mid(copied, match.capturedStart() - copied);
        copied = match.capturedEnd();
        const int index = match.captured(1).toInt();
        // A marker with an unknown index, or one that does not follow a tag, is dropped and
        // changes nothing.
        if (index >= m_attributes.size() || !out.endsWith(QLatin1Char('>')))
            continue;
        // For a code span the last tag is "</code>", so the search steps back to its "<code"
        // opening; any other closing tag leaves nothing to take the attributes.
        qsizetype tag_start = out.lastIndexOf(QLatin1Char('<'));
        if (QStringView(out).mid(tag_start) == QLatin1String("</code>"))
            tag_start = out.lastIndexOf(QLatin1String("<code"), tag_start);
        if (tag_start < 0 || out.at(tag_start + 1) == QLatin1Char('/'))
            continue;
        const qsizetype tag_end = out.indexOf(QLatin1Char('>'), tag_start) + 1;
        const QString tag = merged_tag(QStringView(out).mid(tag_start, tag_end - tag_start), m_attributes.at(index));
        out.replace(tag_start, tag_end - tag_start, tag);
    }
    out += QStringView(html).mid(copied);
    return out;
}

// Depth-first in document order: go to the first child, or else climb until a node has a next
// sibling, stopping at the root. The result is a snapshot, so retiring nodes while looping over it
// does not disturb the loop.
std::vector<cmark_node *> MarkdownTree::nodes() const
{
    std::vector<cmark_node *> all;
    for (cmark_node *node = m_root.get(); node;) {
        all.push_back(node);
        if (cmark_node *child = cmark_node_first_child(node)) {
            node = child;
            continue;
        }
        while (node && node != m_root.get() && !cmark_node_next(node))
            node = cmark_node_parent(node);
        node = node && node != m_root.get() ? cmark_node_next(node) : nullptr;
    }
    return all;
}

bool MarkdownTree::is_line_break(cmark_node *node)
{
    const cmark_node_type type = cmark_node_get_type(node);
    return type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK;
}

// Splits the inline children at each soft or hard break, keeping the breaks, so n breaks give n+1
// lines. The first child is skipped only if it is inline HTML on a paragraph that has attributes,
// which makes it the marker.
MarkdownTree::Lines MarkdownTree::lines_of(cmark_node *paragraph) const
{
    cmark_node *marker = cmark_node_first_child(paragraph);
    if (!marker || cmark_node_get_type(marker) != CMARK_NODE_HTML_INLINE || attributes(paragraph).isEmpty())
        marker = nullptr;
    Lines split;
    split.lines.emplace_back();
    for (cmark_node *node = cmark_node_first_child(paragraph); node; node = cmark_node_next(node)) {
        if (node == marker)
            continue;
        if (is_line_break(node)) {
            split.breaks.push_back(node);
            split.lines.emplace_back();
        } else {
            split.lines.back().push_back(node);
        }
    }
    return split;
}

// "a *b*" followed by a line break and "c" gives "a b c": text and code literals are taken on
// entry, each break becomes a space, and HTML adds nothing.
QString MarkdownTree::plain_text(cmark_node *node)
{
    QString text;
    cmark_iter *iter = cmark_iter_new(node);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        if (event != CMARK_EVENT_ENTER)
            continue;
        cmark_node *current = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(current)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
            text += literal(current);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            text += QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    cmark_iter_free(iter);
    return text;
}

QString MarkdownTree::literal(cmark_node *node)
{
    return QString::fromUtf8(cmark_node_get_literal(node));
}

bool MarkdownTree::literal_contains(cmark_node *node, char c)
{
    const char *text = cmark_node_get_literal(node);
    return text && std::strchr(text, c);
}

bool MarkdownTree::literal_starts_with(cmark_node *node, char c)
{
    const char *text = cmark_node_get_literal(node);
    return text && text[0] == c;
}

// Inline HTML does not end a line start, so a marker placed before the first text does not hide
// that text's first character.
bool MarkdownTree::some_line_starts_with(cmark_node *paragraph, char c)
{
    bool line_start = true;
    for (cmark_node *node = cmark_node_first_child(paragraph); node; node = cmark_node_next(node)) {
        const cmark_node_type type = cmark_node_get_type(node);
        if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
            line_start = true;
        } else if (type != CMARK_NODE_HTML_INLINE) { // the attribute markers
            if (line_start && type == CMARK_NODE_TEXT && literal_starts_with(node, c))
                return true;
            line_start = false;
        }
    }
    return false;
}

// A null text leaves the literal unset, for node types that carry children instead.
cmark_node *MarkdownTree::new_node(cmark_node_type type, const QString &text)
{
    cmark_node *node = cmark_node_new(type);
    if (!text.isNull())
        cmark_node_set_literal(node, text.toUtf8().constData());
    return node;
}
