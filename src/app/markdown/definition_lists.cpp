/*
 * Turns paragraphs of term lines and ": " definition lines into <dl>, <dt> and <dd> elements,
 * built as custom cmark nodes whose enter and exit texts are the tags. read_continuations() runs
 * first: each indented code block that follows a definition is parsed again as Markdown, and its
 * blocks go into a container marked through its user data. apply() then walks the paragraphs in
 * document order with one Builder. The Builder splits each paragraph into lines, moves the term
 * and definition nodes into a list, and retires what is left of the paragraph. It then pulls any
 * marked containers that follow into the list's last <dd>, and it remembers each list it made so
 * that later paragraphs can extend it.
 */
#include "markdown/definition_lists.h"

#include "markdown/markdown_tree.h"

#include <QRegularExpression>

#include <algorithm>
#include <unordered_map>

namespace {

using Line = MarkdownTree::Line;
using Lines = MarkdownTree::Lines;

// Length of the ": " that opens a definition line, 0 when the line is none.
qsizetype marker_length(const Line &line)
{
    // The marker must open the line's first node, and that node must be text, so a line that
    // starts with emphasis or code is no definition.
    static const QRegularExpression marker(QStringLiteral("^:[ \\t]+"));
    if (line.empty() || cmark_node_get_type(line.front()) != CMARK_NODE_TEXT)
        return 0;
    const QString text = MarkdownTree::literal(line.front());
    const QRegularExpressionMatch match = marker.match(text);
    // A line whose only node is the marker, such as ": " alone, is no definition; it is joined to
    // the definition before it as a plain line. ": x" gives 2.
    if (!match.hasMatch() || (match.capturedLength() == text.size() && line.size() == 1))
        return 0;
    return match.capturedLength();
}

// Gives the index of the first definition line, or -1 when the paragraph has none; the lines
// before that index are the terms.
qsizetype first_definition(const Lines &split)
{
    for (std::size_t i = 0; i < split.lines.size(); ++i) {
        if (marker_length(split.lines[i]) > 0)
            return qsizetype(i);
    }
    return -1;
}

// Tags the containers read_continuations() makes; a node's user data is
// otherwise unused by the passes.
char continuation_tag;

// Only the address of continuation_tag is compared, so only containers made by
// read_continuations() match; a null node gives false, which ends the loops over next siblings.
bool is_continuation(cmark_node *node)
{
    return node && cmark_node_get_type(node) == CMARK_NODE_CUSTOM_BLOCK
        && cmark_node_get_user_data(node) == &continuation_tag;
}

bool is_indented_code(cmark_node *node)
{
    int length = 0;
    int offset = 0;
    char character = 0;
    return cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK
        && !cmark_node_get_fenced(node, &length, &offset, &character);
}

cmark_node *new_element(cmark_node_type type, const char *opening, const char *closing)
{
    cmark_node *element = MarkdownTree::new_node(type);
    cmark_node_set_on_enter(element, opening);
    cmark_node_set_on_exit(element, closing);
    return element;
}

class Builder
{
public:
    explicit Builder(MarkdownTree &tree)
        : m_tree(tree)
    {
    }

    void convert(cmark_node *paragraph)
    {
        if (!MarkdownTree::some_line_starts_with(paragraph, ':'))
            return;
        const Lines split = m_tree.lines_of(paragraph);
        const qsizetype first = first_definition(split);
        if (first < 0)
            return;
        // Terms and definitions share one paragraph here. For example, "Apple", ": A fruit" and ":
        // A company" give one <dt> and two tight, inline <dd>.
        if (first > 0) {
            cmark_node *list = list_for(paragraph);
            if (!list)
                return;
            for (qsizetype i = 0; i < first; ++i)
                add_term(list, split.lines[std::size_t(i)]);
            add_definitions(list, split, first, false);
            retire_paragraph(list, paragraph, split);
            take_continuations(list);
            return;
        }
        // A paragraph of definitions only: its terms are the paragraph
        // before, or it adds to the list just before.
        cmark_node *before = cmark_node_previous(paragraph);
        if (!before)
            return;
        cmark_node *list = nullptr;
        // The block before is a list this Builder made, so definitions written after a blank line
        // join it as loose <dd>.
        if (m_lists.count(before)) {
            list = before;
        } else if (cmark_node_get_type(before) == CMARK_NODE_PARAGRAPH) {
            const Lines terms = m_tree.lines_of(before);
            // A paragraph that holds a ": " line of its own gives no terms, and the definitions
            // are left as written.
            if (first_definition(terms) >= 0)
                return;
            list = list_for(before);
            if (!list)
                return;
            for (const Line &term : terms.lines)
                add_term(list, term);
            retire_paragraph(list, before, terms);
        } else {
            return;
        }
        add_definitions(list, split, 0, true);
        retire_paragraph(list, paragraph, split);
        take_continuations(list);
    }

private:
    // The blocks that go on from the list's last definition move into it;
    // a definition written tight becomes a block around its paragraph.
    void take_continuations(cmark_node *list)
    {
        cmark_node *more = cmark_node_next(list);
        cmark_node *last = cmark_node_last_child(list);
        // The function runs only when the next sibling is a marked container and the list ends in
        // a <dd>, whether that <dd> is tight or loose.
        if (!is_continuation(more) || !last || QByteArray(cmark_node_get_on_enter(last)) != "<dd>")
            return;
        cmark_node *definition = last;
        // A tight <dd> is inline and cannot hold blocks, so its children move into a paragraph
        // inside a new block <dd>, which takes its place.
        if (cmark_node_get_type(last) == CMARK_NODE_CUSTOM_INLINE) {
            definition = new_element(CMARK_NODE_CUSTOM_BLOCK, "<dd>", "</dd>");
            cmark_node *paragraph = MarkdownTree::new_node(CMARK_NODE_PARAGRAPH);
            while (cmark_node *child = cmark_node_first_child(last))
                cmark_node_append_child(paragraph, child);
            cmark_node_append_child(definition, paragraph);
            cmark_node_insert_before(last, definition);
            m_tree.retire(last);
        }
        // The list's next sibling is read again after each container is retired, so a run of
        // containers all empty into the same <dd>.
        for (; is_continuation(more); more = cmark_node_next(list)) {
            while (cmark_node *block = cmark_node_first_child(more))
                cmark_node_append_child(definition, block);
            m_tree.retire(more);
        }
    }

    // Groups that follow each other make one list.
    cmark_node *list_for(cmark_node *paragraph)
    {
        cmark_node *before = cmark_node_previous(paragraph);
        // A paragraph directly after a list that this Builder made extends that list instead of
        // opening a new <dl>.
        if (before && m_lists.count(before))
            return before;
        cmark_node *list = new_element(CMARK_NODE_CUSTOM_BLOCK, "<dl>", "</dl>");
        // When the paragraph cannot take a sibling, the new node is freed, and the null result
        // makes convert() leave the paragraph as it is.
        if (!cmark_node_insert_before(paragraph, list)) {
            cmark_node_free(list);
            return nullptr;
        }
        // The list is registered here with no attributes, because add_attributes() looks it up
        // with at().
        m_lists.emplace(list, HtmlAttributes{});
        return list;
    }

    void add_term(cmark_node *list, const Line &line)
    {
        if (line.empty())
            return;
        cmark_node *term = new_element(CMARK_NODE_CUSTOM_INLINE, "<dt>", "</dt>\n");
        for (cmark_node *node : line)
            cmark_node_append_child(term, node);
        cmark_node_append_child(list, term);
    }

    // A definition runs from its ": " line up to the next one, the lines in
    // between joined by their breaks. Written after a blank line it is a
    // paragraph of its own, as in PHP Markdown Extra.
    void add_definitions(cmark_node *list, const Lines &split, qsizetype first, bool loose)
    {
        cmark_node *content = nullptr;
        for (std::size_t i = std::size_t(first); i < split.lines.size(); ++i) {
            const Line &line = split.lines[i];
            const qsizetype marker = marker_length(line);
            // A marker line opens a new <dd> and loses its ": ". Any other line goes on the
            // current definition after breaks[i - 1], the break before line i; content is already
            // set, because the line at first always carries a marker.
            if (marker > 0) {
                content = new_definition(list, loose);
                strip(line.front(), marker);
            } else {
                cmark_node_append_child(content, split.breaks[i - 1]);
            }
            for (cmark_node *node : line) {
                // Only nodes still in the paragraph are moved, so a marker node that strip()
                // retired is left out.
                if (cmark_node_parent(node))
                    cmark_node_append_child(content, node);
            }
        }
    }

    cmark_node *new_definition(cmark_node *list, bool loose)
    {
        // A tight definition is an inline <dd> placed straight in the list. A loose one is a block
        // <dd> around a paragraph, and that paragraph is returned so the line's nodes land inside
        // it.
        if (!loose) {
            cmark_node *definition = new_element(CMARK_NODE_CUSTOM_INLINE, "<dd>", "</dd>\n");
            cmark_node_append_child(list, definition);
            return definition;
        }
        cmark_node *definition = new_element(CMARK_NODE_CUSTOM_BLOCK, "<dd>", "</dd>");
        cmark_node *paragraph = MarkdownTree::new_node(CMARK_NODE_PARAGRAPH);
        cmark_node_append_child(definition, paragraph);
        cmark_node_append_child(list, definition);
        return paragraph;
    }

    void strip(cmark_node *text_node, qsizetype length)
    {
        const QString rest = MarkdownTree::literal(text_node).mid(length);
        // ": A fruit" stripped by 2 leaves "A fruit"; a node that held only the marker has nothing
        // left and is retired.
        if (rest.isEmpty())
            m_tree.retire(text_node);
        else
            cmark_node_set_literal(text_node, rest.toUtf8().constData());
    }

    // What is left of a paragraph once its lines moved: the breaks between
    // terms and before each ": ", and the marker of its attributes.
    void retire_paragraph(cmark_node *list, cmark_node *paragraph, const Lines &split)
    {
        add_attributes(list, m_tree.attributes(paragraph));
        for (cmark_node *line_break : split.breaks) {
            // Only the breaks still in the paragraph are retired; those that add_definitions()
            // moved into a definition stay there.
            if (cmark_node_parent(line_break) == paragraph)
                m_tree.retire(line_break);
        }
        m_tree.retire(paragraph);
    }

    // cmark-gfm writes a custom block's opening text as it is, so the
    // attributes go straight into it; merged like MarkdownTree merges them.
    void add_attributes(cmark_node *list, const HtmlAttributes &added)
    {
        if (added.isEmpty())
            return;
        // Attributes merge by name across every paragraph the list took. A new name is appended,
        // class values are joined with a space, and any other value is replaced: class="a", then
        // class="b" id="x", gives <dl class="a b" id="x">.
        HtmlAttributes &attributes = m_lists.at(list);
        for (const HtmlAttribute &attribute : added) {
            auto existing = std::find_if(attributes.begin(), attributes.end(),
                                         [&](const HtmlAttribute &a) { return a.name == attribute.name; });
            if (existing == attributes.end())
                attributes.append(attribute);
            else if (attribute.name == QLatin1String("class"))
                existing->value += QLatin1Char(' ') + attribute.value;
            else
                existing->value = attribute.value;
        }
        // The whole opening tag is rebuilt each time; values are escaped, and names are written as
        // they stand.
        QString opening = QStringLiteral("<dl");
        for (const HtmlAttribute &attribute : attributes)
            opening += QStringLiteral(" %1=\"%2\"").arg(attribute.name, attribute.value.toHtmlEscaped());
        opening += QLatin1Char('>');
        cmark_node_set_on_enter(list, opening.toUtf8().constData());
    }

    MarkdownTree &m_tree;
    // Holds every <dl> built so far with its merged attributes; being a key in this map is how a
    // node is known to be a list.
    std::unordered_map<cmark_node *, HtmlAttributes> m_lists;
};

} // namespace

namespace DefinitionLists {

void read_continuations(MarkdownTree &tree)
{
    for (cmark_node *node : tree.nodes()) {
        if (!is_indented_code(node))
            continue;
        cmark_node *before = cmark_node_previous(node);
        // The block continues a definition when its previous sibling is a paragraph holding a ": "
        // line, or a container, so indented blocks that follow one another all join.
        const bool follows_definition = before
            && (is_continuation(before)
                || (cmark_node_get_type(before) == CMARK_NODE_PARAGRAPH
                    && MarkdownTree::some_line_starts_with(before, ':')
                    && first_definition(tree.lines_of(before)) >= 0));
        if (!follows_definition)
            continue;
        cmark_node *container = new_element(CMARK_NODE_CUSTOM_BLOCK, "", "");
        cmark_node_set_user_data(container, &continuation_tag);
        // The code's literal is parsed as Markdown on its own, and the resulting blocks go into
        // the marked container, which takes the code block's place.
        for (cmark_node *block : MarkdownTree::parse_blocks(MarkdownTree::literal(node)))
            cmark_node_append_child(container, block);
        cmark_node_insert_before(node, container);
        tree.retire(node);
    }
}

void apply(MarkdownTree &tree)
{
    Builder builder(tree);
    // In document order, so a paragraph of terms is still a paragraph when
    // the paragraph of definitions after it comes.
    for (cmark_node *node : tree.nodes()) {
        if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH)
            builder.convert(node);
    }
}

} // namespace DefinitionLists
