#include "markdown/attribute_lists.h"

#include "markdown/markdown_tree.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

struct AttributeList
{
    HtmlAttributes attributes;
    qsizetype end = 0; // just past the closing brace
};

bool is_blank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool is_ascii_letter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Only names that cannot end the tag or open another one reach the HTML.
bool is_plain_name(QStringView name)
{
    if (name.isEmpty()
        || !(is_ascii_letter(name.front()) || name.front() == QLatin1Char('_') || name.front() == QLatin1Char(':')))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return is_ascii_letter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
            || c == QLatin1Char('_') || c == QLatin1Char(':') || c == QLatin1Char('.');
    });
}

HtmlAttribute *find(HtmlAttributes &attributes, const QString &name)
{
    auto found = std::find_if(attributes.begin(), attributes.end(),
                              [&](const HtmlAttribute &attribute) { return attribute.name == name; });
    return found == attributes.end() ? nullptr : &*found;
}

void add_class(HtmlAttributes &attributes, const QString &value)
{
    if (HtmlAttribute *existing = find(attributes, QStringLiteral("class")))
        existing->value += QLatin1Char(' ') + value;
    else
        attributes.append({QStringLiteral("class"), value});
}

void set(HtmlAttributes &attributes, const QString &name, const QString &value)
{
    if (HtmlAttribute *existing = find(attributes, name))
        existing->value = value;
    else
        attributes.append({name, value});
}

// One word of a list: "#id", ".class", "name=value" or a bare "name", which
// HTML reads as name="name" (checked, hidden, ...).
void add_word(HtmlAttributes &attributes, const QString &word, const std::optional<QString> &value)
{
    if (!value && word.size() > 1 && word.front() == QLatin1Char('#'))
        set(attributes, QStringLiteral("id"), word.mid(1));
    else if (!value && word.size() > 1 && word.front() == QLatin1Char('.'))
        add_class(attributes, word.mid(1));
    else if (is_plain_name(word))
        set(attributes, word, value.value_or(word));
}

// Reads "{...}" starting at `from`. Empty braces, braces that never close, an
// unclosed quote or a list with no usable word are not an attribute list, so
// the text stays as the writer typed it.
std::optional<AttributeList> read_list(QStringView text, qsizetype from)
{
    if (from >= text.size() || text[from] != QLatin1Char('{'))
        return std::nullopt;
    qsizetype at = from + 1;
    if (at < text.size() && text[at] == QLatin1Char(':'))
        ++at;
    HtmlAttributes attributes;
    for (;;) {
        while (at < text.size() && is_blank(text[at]))
            ++at;
        if (at >= text.size())
            return std::nullopt;
        if (text[at] == QLatin1Char('}'))
            break;
        const qsizetype word_start = at;
        while (at < text.size() && !is_blank(text[at]) && text[at] != QLatin1Char('=') && text[at] != QLatin1Char('}'))
            ++at;
        const QString word = text.mid(word_start, at - word_start).toString();
        std::optional<QString> value;
        if (at < text.size() && text[at] == QLatin1Char('=')) {
            ++at;
            if (at < text.size() && (text[at] == QLatin1Char('"') || text[at] == QLatin1Char('\''))) {
                const qsizetype closing = text.indexOf(text[at], at + 1);
                if (closing < 0)
                    return std::nullopt;
                value = text.mid(at + 1, closing - at - 1).toString();
                at = closing + 1;
            } else {
                const qsizetype value_start = at;
                while (at < text.size() && !is_blank(text[at]) && text[at] != QLatin1Char('}'))
                    ++at;
                value = text.mid(value_start, at - value_start).toString();
            }
        }
        add_word(attributes, word, value);
    }
    if (attributes.isEmpty())
        return std::nullopt;
    return AttributeList{attributes, at + 1};
}

bool only_blanks(QStringView text)
{
    return std::all_of(text.begin(), text.end(), is_blank);
}

// Another pass may already have given the element attributes: a class joins
// theirs, any other name written in the list wins.
void give(MarkdownTree &tree, cmark_node *node, const HtmlAttributes &added)
{
    HtmlAttributes attributes = tree.attributes(node);
    for (const HtmlAttribute &attribute : added) {
        if (attribute.name == QLatin1String("class"))
            add_class(attributes, attribute.value);
        else
            set(attributes, attribute.name, attribute.value);
    }
    tree.set_attributes(node, attributes);
}

void set_text(MarkdownTree &tree, cmark_node *text_node, const QString &text)
{
    if (text.isEmpty())
        tree.retire(text_node);
    else
        cmark_node_set_literal(text_node, text.toUtf8().constData());
}

bool takes_inline_list(cmark_node *node)
{
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_IMAGE:
    case CMARK_NODE_LINK:
    case CMARK_NODE_EMPH:
    case CMARK_NODE_STRONG:
    case CMARK_NODE_CODE:
        return true;
    default:
        return false;
    }
}

void apply_inline(MarkdownTree &tree, cmark_node *element)
{
    cmark_node *next = cmark_node_next(element);
    if (!next || cmark_node_get_type(next) != CMARK_NODE_TEXT || !MarkdownTree::literal_starts_with(next, '{'))
        return;
    const QString text = MarkdownTree::literal(next);
    const std::optional<AttributeList> list = read_list(text, 0);
    if (!list)
        return;
    set_text(tree, next, text.mid(list->end));
    give(tree, element, list->attributes);
}

// cmark-gfm only takes a closing run of #s at the very end of the line, so
// with a list after it the run is still in the heading's text.
QString without_closing_hashes(const QString &text, bool starts_heading)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char('#'))
        --end;
    if (end == text.size() || (end == 0 && !starts_heading) || (end > 0 && !is_blank(text[end - 1])))
        return text;
    while (end > 0 && is_blank(text[end - 1]))
        --end;
    return text.left(end);
}

bool is_table_cell(cmark_node *node)
{
    return std::strcmp(cmark_node_get_type_string(node), "table_cell") == 0;
}

// A heading's list, or a table cell's: at the end of its text, after a blank.
void apply_trailing(MarkdownTree &tree, cmark_node *element)
{
    cmark_node *last = cmark_node_last_child(element);
    if (!last || cmark_node_get_type(last) != CMARK_NODE_TEXT || !MarkdownTree::literal_contains(last, '{'))
        return;
    const QString text = MarkdownTree::literal(last);
    for (qsizetype brace = text.indexOf(QLatin1Char('{'), 1); brace > 0;
         brace = text.indexOf(QLatin1Char('{'), brace + 1)) {
        if (!is_blank(text[brace - 1]))
            continue;
        const std::optional<AttributeList> list = read_list(text, brace);
        if (!list || !only_blanks(QStringView(text).mid(list->end)))
            continue;
        QString kept = text.left(brace);
        while (!kept.isEmpty() && is_blank(kept.back()))
            kept.chop(1);
        const bool is_heading = cmark_node_get_type(element) == CMARK_NODE_HEADING;
        set_text(tree, last, is_heading ? without_closing_hashes(kept, !cmark_node_previous(last)) : kept);
        give(tree, element, list->attributes);
        return;
    }
}

void apply_paragraph(MarkdownTree &tree, cmark_node *paragraph)
{
    cmark_node *last = cmark_node_last_child(paragraph);
    if (!last || cmark_node_get_type(last) != CMARK_NODE_TEXT || !MarkdownTree::literal_contains(last, '{'))
        return;
    cmark_node *line_break = cmark_node_previous(last);
    if (!line_break || !MarkdownTree::is_line_break(line_break))
        return;
    const QString text = MarkdownTree::literal(last).trimmed();
    const std::optional<AttributeList> list = read_list(text, 0);
    if (!list || list->end != text.size())
        return;
    tree.retire(last);
    tree.retire(line_break);
    give(tree, paragraph, list->attributes);
}

} // namespace

namespace AttributeLists {

void apply(MarkdownTree &tree)
{
    // The places never compete for one list: an inline list touches its
    // element, a heading's or a cell's follows a blank, a paragraph's has a
    // line to itself.
    for (cmark_node *node : tree.nodes()) {
        if (takes_inline_list(node))
            apply_inline(tree, node);
        else if (cmark_node_get_type(node) == CMARK_NODE_HEADING || is_table_cell(node))
            apply_trailing(tree, node);
        else if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH)
            apply_paragraph(tree, node);
    }
}

} // namespace AttributeLists
