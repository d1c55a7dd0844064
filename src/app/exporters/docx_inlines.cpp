/*
 * Turns one block's inline cmark-gfm nodes into a flat list of Pieces for the Word writer, in
 * passes whose order matters. Flattener walks the tree depth first, carries emphasis and the
 * current link down to each leaf, and counts raw HTML format tags across siblings. merged then
 * joins the text cmark-gfm split, so that each note link and picture link can be matched whole.
 * Only plain text is then rewritten: note links become their shown text, and the text is cut at
 * picture links. After that, '==' markers are paired line by line, so pictures and code between a
 * pair are highlighted too. html_text is a separate helper used for raw HTML blocks.
 */
#include "exporters/docx_inlines.h"

#include "base/match_replace.h"
#include "links/note_links.h"
#include "markdown/markdown_patterns.h"
#include "markdown/markdown_tree.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace DocxInlines {

namespace {

using Format = DocxWriter::Format;

// A letter followed by letters, digits, '+', '.' or '-' up to a colon. 'https:…' and 'mailto:…'
// match; 'notes/a.md' and '#part' do not, so walk keeps the enclosing link value for those.
bool has_scheme(const QString &url)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(url).hasMatch();
}

// The formats that raw HTML tags switch on and off. Counted rather than
// nested: the tags are siblings in the tree, not parents of their text.
struct HtmlFormat
{
    // Each count rises at an opening tag and falls, never below zero, at a closing one; while it
    // is above zero its format is on.
    int bold = 0;
    int italic = 0;
    int strike = 0;
    int underline = 0;
    int highlight = 0;
};

class Flattener
{
public:
    // Filled in document order by walk and read by pieces() once the walk is over.
    std::vector<Piece> pieces;

    // Depth first over the children of parent. Each child gets a copy of format, so whatever a
    // node turns on ends with its subtree. Each leaf piece takes format and link as they stand,
    // plus whatever raw HTML tags met so far have left on.
    void walk(cmark_node *parent, const Format &format, const QString &link)
    {
        for (cmark_node *node = cmark_node_first_child(parent); node; node = cmark_node_next(node)) {
            Format inner = format;
            switch (cmark_node_get_type(node)) {
            case CMARK_NODE_TEXT:
                // HTML formats are added at the leaf rather than passed down, because the tag
                // nodes are siblings of the text they format, not its parents.
                add({Piece::Kind::Text, MarkdownTree::literal(node), {}, false, 0, with_html(format), link});
                break;
            case CMARK_NODE_CODE:
                // Code keeps the surrounding format but is marked monospace, and later passes use
                // that mark to leave its text alone.
                inner = with_html(format);
                inner.monospace = true;
                add({Piece::Kind::Text, MarkdownTree::literal(node), {}, false, 0, inner, link});
                break;
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK:
                // Soft breaks too, so each line of the note stays a line. Breaks carry no format
                // or link, and they divide the lines that with_highlights pairs markers within.
                add({Piece::Kind::LineBreak, {}, {}, false, 0, {}, {}});
                break;
            case CMARK_NODE_EMPH:
                inner.italic = true;
                walk(node, inner, link);
                break;
            case CMARK_NODE_STRONG:
                inner.bold = true;
                walk(node, inner, link);
                break;
            case CMARK_NODE_LINK: {
                // A note's link, or a place in the note, opens nothing outside
                // the program: its text is enough.
                const QString url = QString::fromUtf8(cmark_node_get_url(node));
                // Passes format, not inner: a link adds no formatting of its own. A link without a
                // scheme gives its text the enclosing link value, which is empty at the top level.
                walk(node, format, has_scheme(url) ? url : link);
                break;
            }
            case CMARK_NODE_IMAGE: {
                const QString url = QString::fromUtf8(cmark_node_get_url(node));
                // The Markdown is rebuilt from the alt text and the address, so that DocxMarkdown
                // can write it back when the picture cannot be inserted.
                const QString source = QStringLiteral("![%1](%2)").arg(MarkdownTree::plain_text(node), url);
                add({Piece::Kind::Picture, url, source, false, 0, with_html(format), link});
                break;
            }
            case CMARK_NODE_HTML_INLINE:
                // Only changes the counters; no piece is added, except a break for '<br>'.
                html_tag(MarkdownTree::literal(node));
                break;
            case CMARK_NODE_FOOTNOTE_REFERENCE:
                add({Piece::Kind::FootnoteReference, MarkdownTree::literal(node), {}, false, 0, {}, {}});
                break;
            default:
                // Strikethrough is an extension node known only by its type string. Any other node
                // is walked for its children with the format unchanged.
                if (std::strcmp(cmark_node_get_type_string(node), "strikethrough") == 0)
                    inner.strike = true;
                walk(node, inner, link);
                break;
            }
        }
    }

private:
    HtmlFormat m_html;

    void add(Piece piece) { pieces.push_back(std::move(piece)); }

    // Takes the format by value and turns on each flag whose counter is above zero; flags that are
    // already set stay set.
    Format with_html(Format format) const
    {
        format.bold = format.bold || m_html.bold > 0;
        format.italic = format.italic || m_html.italic > 0;
        format.strike = format.strike || m_html.strike > 0;
        format.underline = format.underline || m_html.underline > 0;
        format.highlight = format.highlight || m_html.highlight > 0;
        return format;
    }

    void html_tag(const QString &tag)
    {
        // Group 1 is the slash of a closing tag and group 2 the element name. Attributes after the
        // name are not read.
        static const QRegularExpression element(QStringLiteral("^<(/?)([A-Za-z][A-Za-z0-9]*)"));
        const QRegularExpressionMatch match = element.match(tag);
        if (!match.hasMatch())
            return; // a comment or a declaration: nothing to see
        const QString name = match.captured(2).toLower();
        const bool closing = !match.captured(1).isEmpty();
        // '<br>' and '<br/>' add a break; '</br>' adds nothing.
        if (name == QLatin1String("br")) {
            if (!closing)
                add({Piece::Kind::LineBreak, {}, {}, false, 0, {}, {}});
            return;
        }
        // A self-closing tag such as '<b/>' encloses no text, so it changes no count.
        if (tag.endsWith(QLatin1String("/>")))
            return;
        static const QHash<QString, int HtmlFormat::*> formats{
            {QStringLiteral("b"), &HtmlFormat::bold},        {QStringLiteral("strong"), &HtmlFormat::bold},
            {QStringLiteral("i"), &HtmlFormat::italic},      {QStringLiteral("em"), &HtmlFormat::italic},
            {QStringLiteral("s"), &HtmlFormat::strike},      {QStringLiteral("del"), &HtmlFormat::strike},
            {QStringLiteral("strike"), &HtmlFormat::strike}, {QStringLiteral("u"), &HtmlFormat::underline},
            {QStringLiteral("ins"), &HtmlFormat::underline}, {QStringLiteral("mark"), &HtmlFormat::highlight},
        };
        const auto found = formats.constFind(name);
        if (found == formats.cend())
            return;
        int &count = m_html.*(*found);
        // A closing tag with no opening tag leaves the count at zero. '<b><b>x</b>' leaves bold at
        // 1, so the text after it is still bold.
        count = closing ? std::max(count - 1, 0) : count + 1;
    }
};

bool is_plain_text(const Piece &piece)
{
    // Code spans and non-text pieces are left out of link, picture and highlight reading.
    return piece.kind == Piece::Kind::Text && !piece.format.monospace;
}

// Neighbouring text in one format and link as one piece: cmark-gfm splits
// text at every bracket and entity, and a link must be read whole.
std::vector<Piece> merged(std::vector<Piece> in)
{
    std::vector<Piece> out;
    for (Piece &piece : in) {
        // Empty text, left by the cuts of later passes, is dropped here rather than in each pass.
        if (piece.kind == Piece::Kind::Text && piece.text.isEmpty())
            continue;
        // Text 'see [' followed by text '[Note]]' with the same format and link becomes one piece
        // 'see [[Note]]'. A picture or break between two texts keeps them apart.
        if (!out.empty() && piece.kind == Piece::Kind::Text && out.back().kind == Piece::Kind::Text
            && out.back().format == piece.format && out.back().link == piece.link)
            out.back().text += piece.text;
        else
            out.push_back(std::move(piece));
    }
    return out;
}

// Picture links left in the text: wiki pictures, which cmark-gfm does not
// know, and Markdown pictures it refused (a path with spaces).
void add_with_pictures(const Piece &text, std::vector<Piece> &out)
{
    const QRegularExpression &wiki = MarkdownPatterns::wiki_image_link();
    const QRegularExpression &markdown = MarkdownPatterns::image_link();
    // A width, optionally followed by 'x' and a height that is not kept. '400' and ' 400 x 300 '
    // give 400; 'big' gives no match, so the width is 0.
    static const QRegularExpression wiki_size(QStringLiteral("^\\s*(\\d{1,5})(?:\\s*x\\s*\\d{1,5})?\\s*$"));
    qsizetype at = 0;
    // Each round searches both patterns from at. The earlier match wins, and a wiki match wins a
    // tie. The text before it (possibly empty) is pushed, then the picture, so the order is kept.
    while (true) {
        const QRegularExpressionMatch wiki_match = wiki.match(text.text, at);
        const QRegularExpressionMatch markdown_match = markdown.match(text.text, at);
        const bool is_wiki = wiki_match.hasMatch()
            && (!markdown_match.hasMatch() || wiki_match.capturedStart() <= markdown_match.capturedStart());
        const QRegularExpressionMatch &match = is_wiki ? wiki_match : markdown_match;
        if (!match.hasMatch())
            break;
        Piece before = text;
        before.text = text.text.mid(at, match.capturedStart() - at);
        out.push_back(before);
        // For a wiki match, group 1 is split at its first bar. If it is 'a.png|400x300', the
        // target is 'a.png' and the size text '400x300', giving width 400. A Markdown match gets
        // an empty size text, which never matches.
        const QString target = is_wiki ? match.captured(1).section(QLatin1Char('|'), 0, 0) : match.captured(1);
        const QRegularExpressionMatch size
            = wiki_size.match(is_wiki ? match.captured(1).section(QLatin1Char('|'), 1) : QString());
        // The picture takes the format and link of the text it stood in. source keeps the whole
        // match, for when the picture cannot be inserted.
        out.push_back({Piece::Kind::Picture, target.trimmed(), match.captured(), is_wiki,
                       size.hasMatch() ? size.captured(1).toInt() : 0, text.format, text.link});
        at = match.capturedEnd();
    }
    // The remainder, possibly empty, always closes the output, so text without pictures passes
    // through as one piece.
    Piece rest = text;
    rest.text = text.text.mid(at);
    out.push_back(rest);
}

// Note links as the text they show: the alias, else the note's title
// (without its folder); a link to a heading of the same note shows the
// heading.
QString with_links_as_text(const QString &text)
{
    QString out;
    qsizetype copied = 0;
    // Only wiki-kind links are replaced; any other kind stays as written. A bar anywhere in the
    // link's span means an alias, whose label is shown trimmed. Without a bar, a target 'a/Title'
    // shows 'Title'.
    for (const NoteLink &link : NoteLinks::in_line(text)) {
        if (link.kind != NoteLink::Kind::Wiki)
            continue;
        const bool aliased = QStringView(text).mid(link.start, link.length).contains(QLatin1Char('|'));
        out += QStringView(text).mid(copied, link.start - copied);
        out += aliased ? text.mid(link.label_start, link.label_length).trimmed()
                       : link.target.section(QLatin1Char('/'), -1);
        copied = link.start + link.length;
    }
    out += QStringView(text).mid(copied);

    QString shown;
    copied = 0;
    // A second pass over the result, so heading links are matched in text whose note links are
    // already replaced. With a bar, the part after the first bar is shown; otherwise group 2 minus
    // its first character. Either way the shown text is trimmed.
    QRegularExpressionMatchIterator headings = MarkdownPatterns::header_link().globalMatch(out);
    while (headings.hasNext()) {
        const QRegularExpressionMatch match = headings.next();
        const QString inner = match.captured(2);
        const qsizetype bar = inner.indexOf(QLatin1Char('|'));
        shown += QStringView(out).mid(copied, match.capturedStart() - copied);
        shown += (bar >= 0 ? inner.mid(bar + 1) : inner.mid(1)).trimmed();
        copied = match.capturedEnd();
    }
    shown += QStringView(out).mid(copied);
    return shown;
}

const QLatin1String highlight_marker("==");

qsizetype marker_count(const QString &text)
{
    qsizetype count = 0;
    // Non-overlapping count: each search resumes two past the last marker, so '===' counts one and
    // '====' two. with_highlights cuts at the same places.
    for (qsizetype at = text.indexOf(highlight_marker); at >= 0; at = text.indexOf(highlight_marker, at + 2))
        ++count;
    return count;
}

// "==" pairs on one line, as the editor pairs them: the first with the
// second, the third with the fourth; a marker left without a partner stays
// text. What stands between a pair is highlighted, pictures and code alike.
std::vector<Piece> with_highlights(const std::vector<Piece> &in)
{
    std::vector<Piece> out;
    std::size_t line_start = 0;
    // Each round handles one line, meaning the pieces up to the next LineBreak. 'on' starts off on
    // every line, so a highlight never carries past a break.
    while (line_start < in.size()) {
        std::size_t line_end = line_start;
        qsizetype markers = 0;
        while (line_end < in.size() && in[line_end].kind != Piece::Kind::LineBreak) {
            if (is_plain_text(in[line_end]))
                markers += marker_count(in[line_end].text);
            ++line_end;
        }
        // Only an even number of markers is used. 'a ==b== c ==d' has three, so pairs_left is 2:
        // 'b' is highlighted and the last '==' stays text.
        qsizetype pairs_left = markers - markers % 2;
        bool on = false;
        for (std::size_t i = line_start; i < line_end; ++i) {
            Piece piece = in[i];
            const bool own_highlight = piece.format.highlight;
            // Pieces other than plain text, and text after the last paired marker, simply take the
            // current state. A piece already highlighted through HTML stays highlighted.
            if (!is_plain_text(piece) || pairs_left == 0) {
                piece.format.highlight = own_highlight || on;
                out.push_back(std::move(piece));
                continue;
            }
            qsizetype at = 0;
            // Each marker ends a part with the state so far and then flips the state; the marker
            // itself is dropped. Parts may be empty ('==a' gives '' and 'a'), and the final merge
            // removes them.
            for (qsizetype marker = piece.text.indexOf(highlight_marker); marker >= 0 && pairs_left > 0;
                 marker = piece.text.indexOf(highlight_marker, at)) {
                Piece part = piece;
                part.text = piece.text.mid(at, marker - at);
                part.format.highlight = own_highlight || on;
                out.push_back(std::move(part));
                on = !on;
                --pairs_left;
                at = marker + 2;
            }
            piece.text = piece.text.mid(at);
            piece.format.highlight = own_highlight || on;
            out.push_back(std::move(piece));
        }
        // The break is copied unchanged and line_start moves past it. A trailing break leaves no
        // further line to handle.
        if (line_end < in.size())
            out.push_back(in[line_end]);
        line_start = line_end + 1;
    }
    return out;
}

} // namespace

std::vector<Piece> pieces(cmark_node *block)
{
    Flattener flattener;
    // An empty format and link at the top: the block node itself adds nothing.
    flattener.walk(block, {}, {});
    std::vector<Piece> read;
    for (Piece &piece : merged(std::move(flattener.pieces))) {
        // Code spans, breaks, footnote references and the pictures cmark-gfm parsed pass through
        // unchanged.
        if (!is_plain_text(piece)) {
            read.push_back(std::move(piece));
            continue;
        }
        piece.text = with_links_as_text(piece.text);
        add_with_pictures(piece, read);
    }
    // The last merge rejoins text cut at markers and drops the empty parts that both cuts leave.
    return merged(with_highlights(read));
}

QString html_text(const QString &html)
{
    // '<br>', '<BR/>' and '<br />' become newlines before the other tags are dropped, so
    // html_block can split lines on them.
    static const QRegularExpression line_break(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    // Comments are removed before tags: the tag pattern needs a letter after '<', so '<!--' would
    // otherwise stay. Tags inside a comment go with it, and the lazy match ends each comment at
    // its first '-->'.
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z][^>]*>"));
    // Hex or decimal numeric references, or a name. Anything else, such as a bare '&', does not
    // match.
    static const QRegularExpression reference(QStringLiteral("&(#[xX][0-9A-Fa-f]{1,6}|#[0-9]{1,7}|[A-Za-z]+);"));
    static const QHash<QString, QString> named{
        {QStringLiteral("nbsp"), QStringLiteral("\u00A0")}, {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},     {QStringLiteral("apos"), QStringLiteral("'")},
    };
    QString text = html;
    // References are decoded only after tags are removed, so '&lt;b&gt;' ends up as the text '<b>'
    // rather than disappearing.
    text.replace(line_break, QStringLiteral("\n")).remove(comment).remove(tag);

    return MatchReplace::each(text, reference, [](const QRegularExpressionMatch &match) -> std::optional<QString> {
        const QString name = match.captured(1);
        QString decoded;
        // '&#65;' and '&#x41;' both give code 65. Zero, a code past 0x10FFFF, or digits toUInt
        // cannot read all leave decoded empty.
        if (name.startsWith(QLatin1Char('#'))) {
            const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
            bool ok = false;
            const char32_t code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && code > 0 && code <= 0x10FFFF)
                decoded = QString::fromUcs4(&code, 1);
        } else {
            // Only the six names in named are known; any other gives an empty string.
            decoded = named.value(name);
        }
        // Empty means not decoded, so the callback returns nullopt rather than a replacement.
        if (decoded.isEmpty())
            return std::nullopt;
        return decoded;
    });
}

} // namespace DocxInlines
