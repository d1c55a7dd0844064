/*
 * Walks a parsed note's block tree in one pass and drives a DocxWriter, one Word paragraph at a
 * time. Block nesting is carried down as a Context of quote and list depths, which sets each
 * paragraph's indentation and the width a picture may take. A list item or footnote definition
 * stores an Opening in the Walker, and the next paragraph begun through begin consumes it, so only
 * the item's first paragraph gets the marker, box or number. Inline content comes from
 * DocxInlines::pieces and is written piece by piece. Pictures are looked up through the caller's
 * PictureFinder and shrunk to fit.
 */
#include "exporters/docx_markdown.h"

#include "base/log_line.h"
#include "exporters/docx_inlines.h"
#include "exporters/docx_writer.h"
#include "markdown/markdown_tree.h"

#include <QStringList>
#include <QUrl>

#include <cmark-gfm-core-extensions.h>

#include <algorithm>
#include <cstring>

namespace DocxMarkdown {

namespace {

using DocxInlines::Piece;
using Format = DocxWriter::Format;
using Style = DocxWriter::ParagraphStyle;

// The switch in block covers the core node types. Extension nodes such as tables and task items
// are told apart here by their type string.
bool is_type(cmark_node *node, const char *name)
{
    return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

// The blocks around the one being written.
struct Context
{
    // How many block quotes and lists enclose the block; each level indents by one step.
    int quote_depth = 0;
    int list_depth = 0;
};

class Walker
{
public:
    Walker(DocxWriter &docx, const PictureFinder &find_picture)
        : m_docx(docx)
        , m_find_picture(find_picture)
    {
    }

    void blocks(cmark_node *parent, const Context &context)
    {
        for (cmark_node *node = cmark_node_first_child(parent); node; node = cmark_node_next(node))
            block(node, context);
    }

private:
    // What the first paragraph of a list item, or of a footnote, opens
    // with: the list's marker, a task's box, the footnote's number.
    struct Opening
    {
        // Set when an item or footnote begins and cleared by begin, so the first paragraph written
        // takes the opening and the later ones do not.
        bool pending = false;
        Style style = Style::Normal;
        int list = 0; // 0: no marker, the first line hangs where it would be
        QString box;
        QString footnote;
    };

    DocxWriter &m_docx;
    const PictureFinder &m_find_picture;
    Opening m_opening;
    // cmark-gfm numbers the footnotes in order of first reference, gives
    // each reference its footnote's number and moves the definitions, in
    // that order, to the end: the n-th definition met is footnote n.
    int m_footnotes = 0;

    void block(cmark_node *node, const Context &context)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_HEADING:
            m_docx.begin_heading(cmark_node_get_heading_level(node));
            inlines(node, width(context), {}, false);
            break;
        case CMARK_NODE_PARAGRAPH:
            begin(Style::Normal, context);
            // Centring a lone picture is allowed only for paragraphs outside quotes and lists.
            inlines(node, width(context), {}, context.quote_depth == 0 && context.list_depth == 0);
            break;
        case CMARK_NODE_BLOCK_QUOTE:
            // A nested quote indents one step more, and the list depth carries on.
            blocks(node, {context.quote_depth + 1, context.list_depth});
            break;
        case CMARK_NODE_LIST:
            list(node, context);
            break;
        case CMARK_NODE_CODE_BLOCK:
            code_block(MarkdownTree::literal(node), context);
            break;
        case CMARK_NODE_HTML_BLOCK:
            html_block(MarkdownTree::literal(node), context);
            break;
        case CMARK_NODE_THEMATIC_BREAK:
            // A rule keeps the indentation of the quote or list it stands in.
            m_docx.begin_paragraph(Style::Rule, {context.quote_depth, context.list_depth, 0, false, {}});
            break;
        case CMARK_NODE_FOOTNOTE_DEFINITION:
            // The first definition puts a rule before all the footnotes. m_footnotes then counts
            // definitions, so the openings get 1, 2, 3 in order.
            if (m_footnotes == 0)
                m_docx.begin_paragraph(Style::Rule);
            m_opening = {true, Style::Normal, 0, QString(), QString::number(++m_footnotes)};
            blocks(node, context);
            // Cleared after the definition, so the number of a footnote without paragraphs does
            // not fall on the next paragraph.
            m_opening.pending = false;
            break;
        default:
            if (is_type(node, "table"))
                table(node);
            else
                blocks(node, context);
            break;
        }
    }

    // The width a picture may take: the text's, less the indentation.
    static qint64 width(const Context &context)
    {
        // The text width in twips, less one indent step per enclosing quote and list, converted to
        // EMU for comparison with picture sizes. A paragraph in a list inside a quote loses two
        // steps.
        return (DocxWriter::text_width_twips
                - qint64(context.quote_depth + context.list_depth) * DocxWriter::indent_step_twips)
            * DocxWriter::emu_per_twip;
    }

    void begin(Style style, const Context &context)
    {
        // No list marker by default; only an Opening adds one.
        DocxWriter::Placement placement{context.quote_depth, context.list_depth, 0, false, {}};
        // A Normal paragraph inside a quote becomes Quote, but a list item's opening style still
        // wins below.
        if (style == Style::Normal && context.quote_depth > 0)
            style = Style::Quote;
        // Copied and cleared before anything is written, so the opening is used once even when the
        // item has several paragraphs.
        const Opening opening = m_opening;
        m_opening.pending = false;
        // A footnote's opening only adds text, while a list item's also sets the list and the
        // style. The first line of a code block keeps the Code style but still takes the list
        // placement.
        if (opening.pending && opening.footnote.isEmpty()) {
            placement.list = opening.list;
            // A task item has no numbering (list 0), so its first line hangs as if a bullet stood
            // there, with the box in its place.
            placement.hang_first_line = opening.list == 0;
            if (style != Style::Code)
                style = opening.style;
        }
        m_docx.begin_paragraph(style, placement);
        if (!opening.pending)
            return;
        // The footnote number is written raised, then a space, before the paragraph's own text.
        if (!opening.footnote.isEmpty()) {
            Format raised;
            raised.superscript = true;
            m_docx.add_text(opening.footnote, raised);
            m_docx.add_text(QStringLiteral(" "));
        }
        if (!opening.box.isEmpty())
            m_docx.add_text(opening.box + QLatin1Char(' '));
    }

    void list(cmark_node *node, const Context &context)
    {
        const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        // Every list gets a numbering of its own from add_list, so two lists never share a count.
        // An ordered list starts at the number it was written with, 3 for '3. a'.
        const int numbering = m_docx.add_list(ordered ? DocxWriter::ListKind::Decimal : DocxWriter::ListKind::Bullet,
                                              ordered ? cmark_node_get_list_start(node) : 1);
        const Context inner{context.quote_depth, context.list_depth + 1};
        for (cmark_node *item = cmark_node_first_child(node); item; item = cmark_node_next(item)) {
            QString box;
            // ☑ for a checked task item, ☐ for an unchecked one.
            if (is_type(item, "tasklist"))
                box = cmark_gfm_extensions_get_tasklist_item_checked(item) ? QStringLiteral("\u2611")
                                                                           : QStringLiteral("\u2610");
            // A task's box stands in for a bullet; a number stays, as
            // the items after it count on.
            m_opening = {true, ordered ? Style::ListNumber : Style::ListBullet,
                         ordered || box.isEmpty() ? numbering : 0, box, QString()};
            // The item's blocks run one list level deeper, and the first paragraph among them
            // takes the opening.
            blocks(item, inner);
            // An empty item still takes its place in the count.
            if (m_opening.pending)
                begin(Style::Normal, inner);
        }
    }

    void code_block(QString code, const Context &context)
    {
        // Drops the final newline, which would otherwise split into an empty last paragraph:
        // 'a\nb\n' gives two lines. An empty code block still gives one empty paragraph.
        if (code.endsWith(QLatin1Char('\n')))
            code.chop(1);
        for (const QString &line : code.split(QLatin1Char('\n'))) {
            // Each line is its own Code paragraph; only the first can take an item's opening.
            begin(Style::Code, context);
            m_docx.add_text(line);
        }
    }

    void html_block(const QString &html, const Context &context)
    {
        QStringList lines = DocxInlines::html_text(html).split(QLatin1Char('\n'));
        // Blank lines are removed, so an HTML block made only of tags writes nothing. The
        // remaining lines go in one paragraph, trimmed and joined by line breaks.
        lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
        if (lines.isEmpty())
            return;
        begin(Style::Normal, context);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                m_docx.add_line_break();
            m_docx.add_text(lines[i].trimmed());
        }
    }

    void table(cmark_node *node)
    {
        // At least one column, so the width division below never divides by zero.
        const int columns = std::max<int>(cmark_gfm_extensions_get_table_columns(node), 1);
        const uint8_t *alignments = cmark_gfm_extensions_get_table_alignments(node);
        std::vector<DocxWriter::Alignment> placed;
        for (int i = 0; i < columns; ++i) {
            // Without an alignment array every column is Start. 'c' centres, 'r' aligns to the
            // end, and anything else, 'l' included, aligns to Start.
            const uint8_t alignment = alignments ? alignments[i] : 0;
            placed.push_back(alignment == 'c'       ? DocxWriter::Alignment::Centre
                                 : alignment == 'r' ? DocxWriter::Alignment::End
                                                    : DocxWriter::Alignment::Start);
        }
        // Room for a picture in a cell: an equal share of the text width, less the margin on each
        // side, in EMU.
        const qint64 cell_width
            = (DocxWriter::text_width_twips / columns - 2 * DocxWriter::cell_margin_twips) * DocxWriter::emu_per_twip;
        m_docx.begin_table(placed);
        for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
            m_docx.begin_row();
            // The header is bold, as the preview shows it.
            Format base;
            base.bold = cmark_gfm_extensions_get_table_row_is_header(row) != 0;
            for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
                m_docx.begin_cell();
                // Cells call begin_paragraph directly, so no Opening is consumed, no quote style
                // applies, and pictures are never centred.
                m_docx.begin_paragraph(Style::Normal);
                inlines(cell, cell_width, base, false);
            }
        }
        m_docx.end_table();
    }

    void inlines(cmark_node *node, qint64 available, const Format &base, bool may_centre)
    {
        // only_pictures stays true while every text is blank and every picture is placed; line
        // breaks do not count. Centring also needs at least one picture to have been placed.
        bool only_pictures = true;
        bool placed_picture = false;
        for (const Piece &piece : DocxInlines::pieces(node)) {
            Format format = piece.format;
            format.bold = format.bold || base.bold;
            switch (piece.kind) {
            case Piece::Kind::Text:
                m_docx.add_text(piece.text, format, piece.link);
                only_pictures = only_pictures && piece.text.trimmed().isEmpty();
                break;
            case Piece::Kind::LineBreak:
                m_docx.add_line_break();
                break;
            case Piece::Kind::FootnoteReference:
                format.superscript = true;
                // A footnote reference keeps the surrounding format, raised, but links nowhere.
                m_docx.add_text(piece.text, format);
                only_pictures = false;
                break;
            case Piece::Kind::Picture:
                // A picture that is not placed writes text in its stead, so the paragraph is no
                // longer pictures only.
                if (picture(piece, format, available))
                    placed_picture = true;
                else
                    only_pictures = false;
                break;
            }
        }
        if (may_centre && placed_picture && only_pictures)
            m_docx.center_last_paragraph();
    }

    bool picture(const Piece &piece, const Format &format, qint64 available)
    {
        // Looked up as written first. A Markdown picture is tried again percent-decoded,
        // 'a%20b.png' as 'a b.png', but only when decoding changes the name. Wiki names are never
        // decoded.
        std::optional<QString> path = m_find_picture(piece.text);
        if (!path && !piece.wiki) {
            const QString decoded = QUrl::fromPercentEncoding(piece.text.toUtf8());
            if (decoded != piece.text)
                path = m_find_picture(decoded);
        }
        if (!path) {
            m_docx.add_text(QStringLiteral("[Imagen no encontrada: %1]").arg(piece.text), format, piece.link);
            return false;
        }
        const Result<int> index = m_docx.add_inline_picture(*path, piece.link);
        // When the picture cannot be read, one log line is printed and the Markdown as written
        // stands in for it.
        if (!index) {
            const QString prefix = piece.wiki ? QStringLiteral("Error inserting wiki-image in DOCX: ")
                                              : QStringLiteral("Error inserting image in DOCX: ");
            log_line(prefix + index.message());
            m_docx.add_text(piece.source, format, piece.link);
            return false;
        }
        DocxWriter::Size size = m_docx.picture_size(index.value());
        // A wiki width can only narrow the room, never widen it past what the text allows.
        if (piece.width > 0)
            available = std::min(available, piece.width * DocxWriter::emu_per_pixel);
        // Pictures are only shrunk, never enlarged, and the height scales by the same ratio,
        // rounded. A picture 2000 wide and 1000 high with room for 1500 becomes 1500 by (1000·1500
        // + 1000) / 2000 = 750.
        if (size.width > available) {
            size.height = (size.height * available + size.width / 2) / size.width;
            size.width = available;
            m_docx.set_picture_size(index.value(), size);
        }
        return true;
    }
};

} // namespace

void write(const MarkdownTree &tree, DocxWriter &docx, const PictureFinder &find_picture)
{
    // A fresh Walker for each note, so the footnote count starts at zero.
    Walker(docx, find_picture).blocks(tree.root(), {});
}

} // namespace DocxMarkdown
