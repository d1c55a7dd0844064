/*
 * Builds a Word document in memory and writes it as a zip package in one call. The add_ and begin_
 * calls append Paragraph and Table blocks to m_blocks. Runs go to the last paragraph, or to the
 * current cell of the open table while m_table_open is set. Pictures are decoded and stored in
 * m_pictures as soon as they are added, and runs refer to them by index. save() gathers the link
 * addresses once, builds each XML part from m_blocks, m_lists and m_pictures, and zips them.
 * Numbering ids, relationship ids and media names are all derived from vector positions plus one.
 */
#include "exporters/docx_writer.h"

#include "exporters/docx_parts.h"
#include "storage/system_error_text.h"
#include "storage/whole_file.h"
#include "storage/zip_writer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <string>

using DocxParts::relationship_type;
using DocxParts::xml_declaration;
using DocxParts::xml_escaped;

namespace {

// The numbering every List Bullet paragraph added whole shares.
constexpr int shared_bullets = 1;
// The highest w:ilvl written, so list levels run 0..8, the nine levels abstract_numbering defines;
// deeper nesting is clamped to the last level.
constexpr int max_list_level = 8;

// Picture index 0 gives "rIdImage1". run_xml uses this as r:embed, and document_relationships_xml
// declares the same id for the same index, so the two must stay in step.
QString picture_relationship(int picture)
{
    return QStringLiteral("rIdImage%1").arg(picture + 1);
}

// The index is a link's position in Links::targets: the first address used gives "rIdLink1".
QString link_relationship(int link)
{
    return QStringLiteral("rIdLink%1").arg(link + 1);
}

// Index 0 with extension "png" gives "image1.png". The same name is the zip entry under
// word/media/, the relationship target and the pic:cNvPr name.
QString media_name(int picture, const QString &extension)
{
    return QStringLiteral("image%1.%2").arg(picture + 1).arg(extension);
}

// Normal and Rule give an empty id, so paragraph_xml writes no w:pStyle at all; a Rule is drawn by
// the bottom border paragraph_xml adds.
QString style_id(DocxWriter::ParagraphStyle style)
{
    switch (style) {
    case DocxWriter::ParagraphStyle::ListBullet:
        return QStringLiteral("ListBullet");
    case DocxWriter::ParagraphStyle::ListNumber:
        return QStringLiteral("ListNumber");
    case DocxWriter::ParagraphStyle::Quote:
        return QStringLiteral("Quote");
    case DocxWriter::ParagraphStyle::Code:
        return QStringLiteral("HTMLPreformatted");
    case DocxWriter::ParagraphStyle::Normal:
    case DocxWriter::ParagraphStyle::Rule:
        break;
    }
    return QString();
}

// Start gives an empty string, so no w:jc is written and the paragraph keeps its default
// alignment; End is written as Word's "right".
QString justification(DocxWriter::Alignment alignment)
{
    switch (alignment) {
    case DocxWriter::Alignment::Centre:
        return QStringLiteral("<w:jc w:val=\"center\"/>");
    case DocxWriter::Alignment::End:
        return QStringLiteral("<w:jc w:val=\"right\"/>");
    case DocxWriter::Alignment::Start:
        break;
    }
    return QString();
}

// The attributes shared by all six border sides that table_xml writes for every table.
const QString cell_border = QStringLiteral("w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"");

} // namespace

// The heading paragraph is begun even when `text` is empty, because add_text adds no run for empty
// text. Inside an open table it goes into the current cell.
void DocxWriter::add_heading(const QString &text, int level)
{
    begin_heading(level);
    add_text(text);
}

// Only ListBullet gets a placement: depth 1 on numId 1. That gives ilvl 0, one indent step with a
// hanging first line, and one bullet sequence shared by all such paragraphs. Other styles,
// ListNumber included, get no w:numPr from this call.
void DocxWriter::add_paragraph(const QString &text, ParagraphStyle style)
{
    Placement placement;
    if (style == ParagraphStyle::ListBullet)
        placement = {0, 1, shared_bullets, false, Alignment::Start};
    begin_paragraph(style, placement);
    add_text(text);
}

// The picture is stored before any paragraph is begun, so a failed read or conversion leaves the
// document unchanged. On success the new paragraph holds this one picture run, with no link.
Result<int> DocxWriter::add_picture(const QString &path)
{
    const Result<int> picture = store_picture(path);
    if (!picture)
        return picture;
    begin_paragraph(ParagraphStyle::Normal);
    open_paragraph().runs.push_back({QString(), {}, QString(), picture.value(), false});
    return picture;
}

// Returns null outside a table, so the caller falls back to m_blocks. Inside a table it relies on
// m_blocks.back() being the open Table. That holds because begin_table pushes the table and sets
// the flag together, and begin_paragraph routes every paragraph into a cell while the flag is set.
// It also creates a first row and cell if none exist, so text added right after begin_table lands
// in row 0, cell 0.
std::vector<DocxWriter::Paragraph> *DocxWriter::paragraph_target()
{
    if (!m_table_open)
        return nullptr;
    Table &table = std::get<Table>(m_blocks.back());
    if (table.rows.empty())
        table.rows.emplace_back();
    if (table.rows.back().empty())
        table.rows.back().emplace_back();
    return &table.rows.back().back();
}

// Inside a table this is the last paragraph of the current cell only, or null for an empty cell,
// so runs never join an earlier cell. Outside a table it is null when the last block is a table,
// so text after end_table starts a new paragraph. Its call to paragraph_target may create a row
// and a cell as a side effect.
DocxWriter::Paragraph *DocxWriter::last_paragraph()
{
    if (std::vector<Paragraph> *cell = paragraph_target())
        return cell->empty() ? nullptr : &cell->back();
    if (m_blocks.empty())
        return nullptr;
    return std::get_if<Paragraph>(&m_blocks.back());
}

// The second last_paragraph call cannot return null: begin_paragraph has just appended a paragraph
// where last_paragraph looks.
DocxWriter::Paragraph &DocxWriter::open_paragraph()
{
    if (!last_paragraph())
        begin_paragraph(ParagraphStyle::Normal);
    return *last_paragraph();
}

// The paragraph keeps the Normal style, and heading_level takes over in paragraph_xml.
// Out-of-range levels are clamped: 0 becomes 1 and 9 becomes 6.
void DocxWriter::begin_heading(int level)
{
    begin_paragraph(ParagraphStyle::Normal);
    last_paragraph()->heading_level = std::clamp(level, 1, 6);
}

// A new paragraph starts with heading_level 0 and no runs. While a table is open it goes into the
// current cell, not into m_blocks.
void DocxWriter::begin_paragraph(ParagraphStyle style, const Placement &placement)
{
    Paragraph paragraph{style, 0, placement, {}};
    if (std::vector<Paragraph> *cell = paragraph_target())
        cell->push_back(std::move(paragraph));
    else
        m_blocks.emplace_back(std::move(paragraph));
}

// Empty text still opens a paragraph when none is open, but adds no run. Neighbouring runs are
// never merged, even when their format and link match.
void DocxWriter::add_text(const QString &text, const Format &format, const QString &link)
{
    Paragraph &paragraph = open_paragraph();
    if (!text.isEmpty())
        paragraph.runs.push_back({text, format, link, -1, false});
}

// A break run has no link, so it closes any w:hyperlink around it. Two runs of one address split
// by a break are written as two hyperlinks that share one relationship id.
void DocxWriter::add_line_break()
{
    open_paragraph().runs.push_back({QString(), {}, QString(), -1, true});
}

// Works like add_picture, but the run joins the open paragraph. With a link, paragraph_xml places
// the picture inside a w:hyperlink.
Result<int> DocxWriter::add_inline_picture(const QString &path, const QString &link)
{
    const Result<int> picture = store_picture(path);
    if (!picture)
        return picture;
    open_paragraph().runs.push_back({QString(), {}, link, picture.value(), false});
    return picture;
}

// The returned value is the list's w:numId, counted past the shared bullet id. The first list gets
// 1 + 1 = 2 and the third gets 4. numbering_xml writes the same ids from the same positions.
// `start` is stored unchecked.
int DocxWriter::add_list(ListKind kind, int start)
{
    m_lists.push_back({kind, start});
    return int(m_lists.size()) + shared_bullets;
}

// The column alignments may be fewer than the cells a row ends up holding; table_xml widens the
// grid to fit. Calling this while a table is open starts a second table, and later paragraphs go
// into it.
void DocxWriter::begin_table(const std::vector<Alignment> &columns)
{
    m_blocks.emplace_back(Table{columns, {}});
    m_table_open = true;
}

// Ignored when no table is open. The new row starts with no cells; a cell is created by
// begin_cell, or by paragraph_target when a paragraph is begun.
void DocxWriter::begin_row()
{
    if (m_table_open)
        std::get<Table>(m_blocks.back()).rows.emplace_back();
}

// A cell begun before any row creates row 0 first, so the table is never left with a cell outside
// a row.
void DocxWriter::begin_cell()
{
    if (!m_table_open)
        return;
    Table &table = std::get<Table>(m_blocks.back());
    if (table.rows.empty())
        table.rows.emplace_back();
    table.rows.back().emplace_back();
}

// Only the flag is cleared. The table stays the last block, so last_paragraph returns null and the
// next run starts a top-level paragraph.
void DocxWriter::end_table()
{
    m_table_open = false;
}

// The file is read whole, then copied into a QByteArray, so the same bytes can feed both the image
// reader and, for the formats kept as they are, the stored media.
Result<int> DocxWriter::store_picture(const QString &path)
{
    std::string raw;
    int error = 0;
    if (!read_whole_file(QFile::encodeName(path).toStdString(), raw, error))
        return Failure::failed(QStringLiteral("No se pudo leer %1: %2").arg(path, system_error_text(error)));
    QByteArray bytes(raw.data(), qsizetype(raw.size()));
    raw.clear();

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is detected from the data before decoding and decides below whether the bytes are
    // kept or re-encoded.
    const QByteArray format = reader.format();
    // Decoded in full, not only measured: a picture Word would show broken
    // is better left to the caller as text.
    const QImage image = reader.read();
    if (image.isNull())
        return Failure::failed(QStringLiteral("No se pudo leer la imagen %1: %2").arg(path, reader.errorString()));
    buffer.close();

    Picture picture;
    picture.file_name = QFileInfo(path).fileName();
    // Natural size is pixels at 96 dpi: an 800 × 600 image becomes 7,620,000 × 5,715,000 EMU.
    picture.size = {image.width() * emu_per_pixel, image.height() * emu_per_pixel};
    // The extension becomes the media file's suffix and, through content_types_xml, its content
    // type image/<extension>. "jpg" is therefore stored as "jpeg", to give image/jpeg.
    if (format == "png" || format == "gif" || format == "bmp") {
        picture.extension = QString::fromLatin1(format);
        picture.bytes = std::move(bytes);
    } else if (format == "jpeg" || format == "jpg") {
        picture.extension = QStringLiteral("jpeg");
        picture.bytes = std::move(bytes);
    } else {
        // Word reads none of the other formats Qt knows (WebP, TIFF, PPM...).
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        if (!image.save(&png, "PNG"))
            return Failure::failed(QStringLiteral("No se pudo convertir la imagen %1 a PNG").arg(path));
        picture.extension = QStringLiteral("png");
        // The PNG is encoded from the already decoded image, not from the original bytes.
        picture.bytes = png.data();
    }

    // Nothing is pushed on any failure path, so indexes stay dense from 0 and match image1, image2
    // and so on in media_name.
    m_pictures.push_back(std::move(picture));
    return int(m_pictures.size()) - 1;
}

const DocxWriter::Picture &DocxWriter::picture_at(int picture) const
{
    // Only an index this writer gave out is valid: any other is a mistake
    // in the caller, not a failure to report.
    return m_pictures.at(std::size_t(picture));
}

DocxWriter::Size DocxWriter::picture_size(int picture) const
{
    return picture_at(picture).size;
}

// The new size only changes the extents run_xml writes; the stored bytes stay as they are, and no
// aspect ratio is enforced.
void DocxWriter::set_picture_size(int picture, Size size)
{
    m_pictures.at(std::size_t(picture)).size = size;
}

// Has no effect when there is no last paragraph, for example right after end_table or in an empty
// cell. Inside a table it may create a row and a cell through paragraph_target.
void DocxWriter::center_last_paragraph()
{
    if (Paragraph *paragraph = last_paragraph())
        paragraph->placement.alignment = Alignment::Centre;
}

// Walks the blocks in document order, table cells row by row. Runs opening A, B, A give targets
// [A, B] and index {A: 0, B: 1}, so they become rIdLink1 and rIdLink2. save() calls this once and
// passes the result to both document_xml and document_relationships_xml so the ids agree.
DocxWriter::Links DocxWriter::links() const
{
    Links found;
    const auto gather = [&](const Paragraph &paragraph) {
        for (const Run &run : paragraph.runs) {
            if (!run.link.isEmpty() && !found.index.contains(run.link)) {
                found.index.insert(run.link, int(found.targets.size()));
                found.targets.push_back(run.link);
            }
        }
    };
    for (const Block &block : m_blocks) {
        if (const auto *paragraph = std::get_if<Paragraph>(&block)) {
            gather(*paragraph);
            continue;
        }
        for (const std::vector<Cell> &row : std::get<Table>(block).rows) {
            for (const Cell &cell : row) {
                for (const Paragraph &paragraph : cell)
                    gather(paragraph);
            }
        }
    }
    return found;
}

// Element order inside w:rPr is fixed by Word's schema, and Word refuses a
// document that breaks it.
QString DocxWriter::run_xml(const Run &run) const
{
    // The properties are appended in the schema order given above; a new format flag must be
    // inserted at its schema position, not at the end.
    QString properties;
    if (!run.link.isEmpty())
        properties += QLatin1String("<w:rStyle w:val=\"Hyperlink\"/>");
    if (run.format.monospace)
        properties += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:eastAsia=\"%1\" w:cs=\"%1\"/>")
                          .arg(DocxParts::monospace_font);
    if (run.format.bold)
        properties += QLatin1String("<w:b/><w:bCs/>");
    if (run.format.italic)
        properties += QLatin1String("<w:i/><w:iCs/>");
    if (run.format.strike)
        properties += QLatin1String("<w:strike/>");
    if (run.format.highlight)
        properties += QLatin1String("<w:highlight w:val=\"yellow\"/>");
    if (run.format.underline)
        properties += QLatin1String("<w:u w:val=\"single\"/>");
    if (run.format.superscript)
        properties += QLatin1String("<w:vertAlign w:val=\"superscript\"/>");

    QString content;
    // A run holds one kind of content: a break wins over a picture, and a picture wins over text.
    if (run.line_break) {
        content = QStringLiteral("<w:br/>");
    } else if (run.picture >= 0) {
        // The index came from store_picture. Each stored picture is placed in exactly one run, so
        // id = index + 1 is unique among the document's drawing ids.
        const Picture &picture = m_pictures[std::size_t(run.picture)];
        const int id = run.picture + 1;
        content = QStringLiteral(
                      "<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
                      "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:docPr id=\"%3\" name=\"Imagen %3\" descr=\"%4\"/>"
                      "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
                      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                      "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"%5\"/><pic:cNvPicPr/></pic:nvPicPr>"
                      "<pic:blipFill><a:blip r:embed=\"%6\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                      "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
                      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                      "</a:graphicData></a:graphic></wp:inline></w:drawing>")
                      .arg(picture.size.width)
                      .arg(picture.size.height)
                      .arg(id)
                      .arg(xml_escaped(picture.file_name), media_name(run.picture, picture.extension),
                           picture_relationship(run.picture));
    } else {
        content = DocxParts::run_content(run.text);
    }
    // When run_content gives nothing, the whole run is left out, properties included.
    if (content.isEmpty())
        return QString();
    if (!properties.isEmpty())
        properties = QLatin1String("<w:rPr>") + properties + QLatin1String("</w:rPr>");
    return QLatin1String("<w:r>") + properties + content + QLatin1String("</w:r>");
}

// Element order inside w:pPr is fixed by Word's schema as well.
QString DocxWriter::paragraph_xml(const Paragraph &paragraph, const Links &links) const
{
    const Placement &placement = paragraph.placement;
    QString properties;
    // A heading's level overrides its paragraph style: level 2 writes "Heading2".
    const QString style = paragraph.heading_level > 0 ? QStringLiteral("Heading%1").arg(paragraph.heading_level)
                                                      : style_id(paragraph.style);
    if (!style.isEmpty())
        properties += QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style);
    // The level is list_depth - 1, clamped to 0..8. Depth 1 gives ilvl 0, depth 0 with a list also
    // gives 0, and depth 12 gives 8.
    if (placement.list > 0)
        properties += QStringLiteral("<w:numPr><w:ilvl w:val=\"%1\"/><w:numId w:val=\"%2\"/></w:numPr>")
                          .arg(std::clamp(placement.list_depth - 1, 0, max_list_level))
                          .arg(placement.list);
    if (paragraph.style == ParagraphStyle::Rule)
        properties += QLatin1String("<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" "
                                    "w:color=\"auto\"/></w:pBdr>");
    // Each quote and list step indents 720 twips. Quote depth 1 inside list depth 2 gives a left
    // indent of 2160 twips. A listed or hang_first_line paragraph also pulls its first line back
    // 360 twips.
    const int steps = placement.quote_depth + placement.list_depth;
    if (steps > 0) {
        const bool hanging = placement.list > 0 || placement.hang_first_line;
        properties += QStringLiteral("<w:ind w:left=\"%1\"%2/>")
                          .arg(steps * indent_step_twips)
                          .arg(hanging ? QStringLiteral(" w:hanging=\"360\"") : QString());
    }
    // Justification comes last, as the w:pPr element order requires.
    properties += justification(placement.alignment);

    QString out = QStringLiteral("<w:p>");
    if (!properties.isEmpty())
        out += QLatin1String("<w:pPr>") + properties + QLatin1String("</w:pPr>");
    // Neighbouring runs that open the same address share one w:hyperlink.
    QString open_link;
    for (const Run &run : paragraph.runs) {
        if (run.link != open_link) {
            if (!open_link.isEmpty())
                out += QLatin1String("</w:hyperlink>");
            if (!run.link.isEmpty())
                out += QStringLiteral("<w:hyperlink r:id=\"%1\" w:history=\"1\">")
                           .arg(link_relationship(links.index.value(run.link)));
            open_link = run.link;
        }
        out += run_xml(run);
    }
    if (!open_link.isEmpty())
        out += QLatin1String("</w:hyperlink>");
    return out + QLatin1String("</w:p>");
}

// A fixed layout over the whole text width, the columns sharing it equally:
// Word's automatic layout would size them by their text and leave cells of
// long text narrow.
QString DocxWriter::table_xml(const Table &table, const Links &links) const
{
    // The column count is the widest of the declared columns and the longest row, and at least 1.
    // With 3 alignments and one row of 4 cells there are 4 columns, each 9026 / 4 = 2256 twips
    // (the remainder is dropped).
    std::size_t columns = std::max<std::size_t>(table.columns.size(), 1);
    for (const std::vector<Cell> &row : table.rows)
        columns = std::max(columns, row.size());
    const qint64 column_width = text_width_twips / qint64(columns);

    // w:tblW of 5000 with type "pct" is counted in fiftieths of a percent, so the table spans 100%
    // of the text width.
    QString out = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>");
    for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        out += QStringLiteral("<w:%1 %2/>").arg(QLatin1String(side), cell_border);
    out += QStringLiteral("</w:tblBorders><w:tblLayout w:type=\"fixed\"/><w:tblCellMar>"
                          "<w:left w:w=\"%1\" w:type=\"dxa\"/><w:right w:w=\"%1\" w:type=\"dxa\"/></w:tblCellMar>"
                          "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"0\" "
                          "w:lastColumn=\"0\" w:noHBand=\"0\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>")
               .arg(cell_margin_twips);
    for (std::size_t i = 0; i < columns; ++i)
        out += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(column_width);
    out += QLatin1String("</w:tblGrid>");

    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        // The first row repeats at the top of each page and is shaded grey.
        const bool header = r == 0;
        out += header ? QStringLiteral("<w:tr><w:trPr><w:tblHeader/></w:trPr>") : QStringLiteral("<w:tr>");
        for (std::size_t c = 0; c < columns; ++c) {
            out += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/>%2</w:tcPr>")
                       .arg(column_width)
                       .arg(header ? QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F2F2F2\"/>")
                                   : QString());
            // Cells a row lacks are written as empty ones, with the column's alignment.
            const Cell empty;
            const Cell &cell = c < table.rows[r].size() ? table.rows[r][c] : empty;
            const Alignment alignment = c < table.columns.size() ? table.columns[c] : Alignment::Start;
            // Word refuses a cell without a paragraph.
            if (cell.empty())
                out += QStringLiteral("<w:p><w:pPr>%1</w:pPr></w:p>").arg(justification(alignment));
            // Paragraphs are copied, so filling in the column alignment does not change the stored
            // table. An explicit Centre or End alignment on a paragraph is kept over the column's.
            for (Paragraph paragraph : cell) {
                if (paragraph.placement.alignment == Alignment::Start)
                    paragraph.placement.alignment = alignment;
                out += paragraph_xml(paragraph, links);
            }
            out += QLatin1String("</w:tc>");
        }
        out += QLatin1String("</w:tr>");
    }
    return out + QLatin1String("</w:tbl>");
}

// Blocks are written in the order they were added. The section properties must come last in
// w:body; they set A4 in twips and the same margin on all four sides.
QByteArray DocxWriter::document_xml(const Links &links) const
{
    QString body;
    bool after_table = false;
    for (const Block &block : m_blocks) {
        if (const auto *paragraph = std::get_if<Paragraph>(&block)) {
            body += paragraph_xml(*paragraph, links);
            after_table = false;
        } else {
            // Word joins two tables with nothing between them into one.
            if (after_table)
                body += QLatin1String("<w:p/>");
            body += table_xml(std::get<Table>(block), links);
            after_table = true;
        }
    }
    return (xml_declaration
            + QStringLiteral("<w:document xmlns:w=\"%1\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                             "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                             "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>")
                  .arg(DocxParts::wordprocessing_namespace)
            + body
            + QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"/>"
                             "<w:pgMar w:top=\"%3\" w:right=\"%3\" w:bottom=\"%3\" w:left=\"%3\" w:header=\"708\" "
                             "w:footer=\"708\" w:gutter=\"0\"/><w:cols w:space=\"708\"/></w:sectPr>"
                             "</w:body></w:document>")
                  .arg(page_width_twips)
                  .arg(page_height_twips)
                  .arg(margin_twips))
        .toUtf8();
}

// The styles and numbering ids are fixed. Each picture gets one image relationship by index, and
// each distinct address one external hyperlink relationship, with the target escaped as an
// attribute.
QByteArray DocxWriter::document_relationships_xml(const Links &links) const
{
    QString out = xml_declaration
        + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rIdStyles\" Type=\"%1styles\" Target=\"styles.xml\"/>"
                         "<Relationship Id=\"rIdNumbering\" Type=\"%1numbering\" Target=\"numbering.xml\"/>")
              .arg(relationship_type);
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        out += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2image\" Target=\"media/%3\"/>")
                   .arg(picture_relationship(int(i)), relationship_type, media_name(int(i), m_pictures[i].extension));
    for (std::size_t i = 0; i < links.targets.size(); ++i)
        out += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2hyperlink\" Target=\"%3\" TargetMode=\"External\"/>")
                   .arg(link_relationship(int(i)), relationship_type, xml_escaped(links.targets[i]));
    out += QLatin1String("</Relationships>");
    return out.toUtf8();
}

// Each distinct picture extension is declared once: pictures stored as png, jpeg and png again
// give two Default entries, image/png and image/jpeg.
QByteArray DocxWriter::content_types_xml() const
{
    QString out
        = xml_declaration
        + QStringLiteral(
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
    QStringList extensions;
    for (const Picture &picture : m_pictures) {
        if (!extensions.contains(picture.extension))
            extensions << picture.extension;
    }
    for (const QString &extension : std::as_const(extensions))
        out += QStringLiteral("<Default Extension=\"%1\" ContentType=\"image/%1\"/>").arg(extension);
    const QString wordprocessing = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
    out += QStringLiteral("<Override PartName=\"/word/document.xml\" ContentType=\"%1document.main+xml\"/>"
                          "<Override PartName=\"/word/styles.xml\" ContentType=\"%1styles+xml\"/>"
                          "<Override PartName=\"/word/numbering.xml\" ContentType=\"%1numbering+xml\"/>"
                          "<Override PartName=\"/docProps/core.xml\" "
                          "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                          "</Types>")
               .arg(wordprocessing);
    return out.toUtf8();
}

// Word carries on the count of a list definition across every numbering
// that uses it unless told where each one starts: every list restarts.
QByteArray DocxWriter::numbering_xml() const
{
    QString out = xml_declaration
        + QStringLiteral("<w:numbering xmlns:w=\"%1\">").arg(DocxParts::wordprocessing_namespace)
        + DocxParts::abstract_numbering()
        + QStringLiteral("<w:num w:numId=\"%1\"><w:abstractNumId w:val=\"%2\"/></w:num>")
              .arg(shared_bullets)
              .arg(DocxParts::bullet_numbering);
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        const List &list = m_lists[i];
        out += QStringLiteral("<w:num w:numId=\"%1\"><w:abstractNumId w:val=\"%2\"/>")
                   .arg(int(i) + 1 + shared_bullets)
                   .arg(list.kind == ListKind::Decimal ? DocxParts::decimal_numbering : DocxParts::bullet_numbering);
        for (int level = 0; level <= max_list_level; ++level)
            out += QStringLiteral("<w:lvlOverride w:ilvl=\"%1\"><w:startOverride w:val=\"%2\"/></w:lvlOverride>")
                       .arg(level)
                       .arg(list.start);
        out += QLatin1String("</w:num>");
    }
    out += QLatin1String("</w:numbering>");
    return out.toUtf8();
}

// Links are gathered once here so the document and its relationships name the same ids.
Result<void> DocxWriter::save(const QString &path) const
{
    const Links found = links();
    // Word does not mind the order of the parts, but other readers look for
    // the content types first.
    QList<ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"), QString(), content_types_xml()},
        {QStringLiteral("_rels/.rels"), QString(), DocxParts::root_relationships_xml()},
        {QStringLiteral("docProps/core.xml"), QString(), DocxParts::core_properties_xml()},
        {QStringLiteral("word/document.xml"), QString(), document_xml(found)},
        {QStringLiteral("word/_rels/document.xml.rels"), QString(), document_relationships_xml(found)},
        {QStringLiteral("word/styles.xml"), QString(), DocxParts::styles_xml()},
        {QStringLiteral("word/numbering.xml"), QString(), numbering_xml()},
    };
    // The media entries come after the fixed parts, named as the relationships and content types
    // expect.
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        entries.append({QStringLiteral("word/media/") + media_name(int(i), m_pictures[i].extension), QString(),
                        m_pictures[i].bytes});
    return ZipWriter::write(entries, path);
}
