#include "markdown/editor_marks.h"

#include "links/note_links.h"
#include "markdown/markdown_tree.h"

#include <QRegularExpression>

#include <vector>

namespace {

const char *const highlight_opening = "<span style=\"background-color: #fde68a; color: #202020\">";
const char *const highlight_closing = "</span>";

void show_note_links(cmark_node *text_node)
{
    if (!MarkdownTree::literal_contains(text_node, '['))
        return;
    const QString text = MarkdownTree::literal(text_node);
    QString shown;
    qsizetype copied = 0;
    for (const NoteLink &link : NoteLinks::in_line(text)) {
        if (link.kind != NoteLink::Kind::Wiki)
            continue;
        shown += QStringView(text).mid(copied, link.start - copied);
        shown += QStringView(text).mid(link.label_start, link.label_length);
        copied = link.start + link.length;
    }
    shown += QStringView(text).mid(copied);
    // A link to a heading of the same note is no note link, and shows the
    // heading (or its alias) just the same.
    static const QRegularExpression same_note(QStringLiteral("(?<!!)\\[\\[#([^\\[\\]|]+)(?:\\|([^\\[\\]]+))?\\]\\]"));
    for (QRegularExpressionMatch match = same_note.match(shown); match.hasMatch();) {
        const QString label = match.hasCaptured(2) ? match.captured(2) : match.captured(1);
        shown.replace(match.capturedStart(), match.capturedLength(), label);
        match = same_note.match(shown, match.capturedStart() + label.size());
    }
    if (shown != text)
        cmark_node_set_literal(text_node, shown.toUtf8().constData());
}

struct Mark
{
    cmark_node *node;
    qsizetype offset; // of the "==" in the node's text
};

// Cuts the "==" at `mark` out of its text node and puts `html` in its
// place. Marks are cut from the last to the first, so the offsets of those
// before it in the same node still hold.
void replace_mark(const Mark &mark, const char *html)
{
    const QString text = MarkdownTree::literal(mark.node);
    const QString after = text.mid(mark.offset + 2);
    cmark_node_set_literal(mark.node, text.left(mark.offset).toUtf8().constData());
    cmark_node *tag = MarkdownTree::new_node(CMARK_NODE_HTML_INLINE, QString::fromUtf8(html));
    cmark_node_insert_after(mark.node, tag);
    if (!after.isEmpty())
        cmark_node_insert_after(tag, MarkdownTree::new_node(CMARK_NODE_TEXT, after));
}

void highlight(cmark_node *parent)
{
    std::vector<Mark> line;
    std::vector<Mark> pairs;
    const auto end_line = [&] {
        if (line.size() % 2 != 0)
            line.pop_back();
        pairs.insert(pairs.end(), line.begin(), line.end());
        line.clear();
    };
    for (cmark_node *child = cmark_node_first_child(parent); child; child = cmark_node_next(child)) {
        if (MarkdownTree::is_line_break(child)) {
            end_line();
            continue;
        }
        if (cmark_node_get_type(child) != CMARK_NODE_TEXT || !MarkdownTree::literal_contains(child, '='))
            continue;
        const QString text = MarkdownTree::literal(child);
        for (qsizetype at = text.indexOf(QLatin1String("==")); at >= 0;
             at = text.indexOf(QLatin1String("=="), at + 2)) {
            // "====" highlights nothing: its two halves are no pair.
            if (line.size() % 2 != 0 && line.back().node == child && line.back().offset + 2 == at)
                line.pop_back();
            else
                line.push_back({child, at});
        }
    }
    end_line();
    for (std::size_t i = pairs.size(); i-- > 0;)
        replace_mark(pairs[i], i % 2 == 0 ? highlight_opening : highlight_closing);
}

} // namespace

namespace EditorMarks {

void apply(MarkdownTree &tree)
{
    // cmark-gfm leaves brackets as text nodes of their own: a link's
    // "[[", title and "]]" are first made one node.
    cmark_consolidate_text_nodes(tree.root());
    for (cmark_node *node : tree.nodes()) {
        if (cmark_node_get_type(node) == CMARK_NODE_TEXT)
            show_note_links(node);
    }
    for (cmark_node *node : tree.nodes()) {
        if (cmark_node_first_child(node))
            highlight(node);
    }
}

} // namespace EditorMarks
