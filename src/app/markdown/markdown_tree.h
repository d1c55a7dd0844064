#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cmark-gfm.h>

#include <memory>
#include <vector>

struct HtmlAttribute
{
    QString name;
    QString value;
    bool operator==(const HtmlAttribute &) const = default;
};
using HtmlAttributes = QList<HtmlAttribute>;

// One note parsed by cmark-gfm, for the passes that add what cmark-gfm lacks
// (heading anchors, coloured code, definition lists, ...) before it is
// rendered to HTML.
//
// Rules for passes that edit the tree:
// - An inline node's text points into the block it was parsed from, so a node
//   taken out of the tree must not be freed while the tree may still render:
//   hand it to retire() instead.
// - cmark-gfm's HTML renderer writes no attributes of its own choosing. A pass
//   that wants some on an element calls set_attributes(); the renderer leaves
//   a marker that render_html() folds into the element's opening tag.
class MarkdownTree
{
public:
    // Parses with tables, strikethrough, autolinks, tag filter, task lists,
    // footnotes, raw HTML and single line breaks as <br>. Throws
    // std::runtime_error when cmark-gfm produces no document.
    explicit MarkdownTree(const QString &markdown);
    ~MarkdownTree();
    MarkdownTree(const MarkdownTree &) = delete;
    MarkdownTree &operator=(const MarkdownTree &) = delete;

    cmark_node *root() const { return m_root.get(); }

    // Keeps a node that a pass unlinked alive until the tree is destroyed.
    void retire(cmark_node *node);

    // Parses Markdown the first parse took for something else (an indented
    // block that continues a definition, say) as this tree's parse would.
    // The blocks come unlinked, for the pass to place; their text lives in
    // them, so they outlive the parse. Throws as the constructor does.
    static std::vector<cmark_node *> parse_blocks(const QString &markdown);

    // The attributes a pass gave this element (headings, paragraphs,
    // emphasis, links, images and code spans), in the order given.
    HtmlAttributes attributes(cmark_node *node) const;
    void set_attributes(cmark_node *node, const HtmlAttributes &attributes);

    QString render_html() const;

    // Every node of the tree in document order, each once (on entering).
    // Collected first, so a pass may edit the tree while going through it.
    std::vector<cmark_node *> nodes() const;

    // A paragraph's inline nodes line by line, split at its line breaks
    // (breaks[i] ends lines[i]). The attribute marker of set_attributes()
    // belongs to no line, so moving or removing a line leaves it in place.
    using Line = std::vector<cmark_node *>;
    struct Lines
    {
        std::vector<Line> lines;
        std::vector<cmark_node *> breaks;
    };
    Lines lines_of(cmark_node *paragraph) const;
    static bool is_line_break(cmark_node *node);

    // The text a reader sees: text, code and raw-HTML-free inline content,
    // line breaks as one space.
    static QString plain_text(cmark_node *node);
    static QString literal(cmark_node *node);
    // Whether a node's literal holds `c` / begins with it, read without
    // decoding: the passes look at every text of a note and act on few.
    static bool literal_contains(cmark_node *node, char c);
    static bool literal_starts_with(cmark_node *node, char c);
    // Whether some line of a paragraph opens with a text that begins with `c`.
    static bool some_line_starts_with(cmark_node *paragraph, char c);
    static cmark_node *new_node(cmark_node_type type, const QString &literal = {});

private:
    struct NodeDeleter
    {
        void operator()(cmark_node *node) const;
    };
    struct ParserDeleter
    {
        void operator()(cmark_parser *parser) const;
    };

    static cmark_node *parse(cmark_parser *parser, const QString &markdown);
    QString fold_attribute_markers(const QString &html) const;

    std::unique_ptr<cmark_parser, ParserDeleter> m_parser;
    std::unique_ptr<cmark_node, NodeDeleter> m_root;
    std::vector<std::unique_ptr<cmark_node, NodeDeleter>> m_retired;
    QString m_marker_prefix;
    QHash<cmark_node *, int> m_attribute_index;
    QList<HtmlAttributes> m_attributes;
};
