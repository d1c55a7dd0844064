#include "exporters/docx_writer.h"

#include "exporters/export_error.h"
#include "exporters/zip_writer.h"
#include "storage/system_error_text.h"
#include "storage/whole_file.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QList>

#include <algorithm>
#include <string>

namespace {

const QString xml_declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
const QString relationship_type
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// Escaped for text and for attributes alike; what XML 1.0 cannot hold at all
// is dropped, since one such character makes Word refuse the whole file.
// Tab and line breaks are written as references: an attribute would
// otherwise turn them into spaces.
QString xml_escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += text[i];
                out += text[++i];
            }
            continue;
        }
        if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            continue;
        switch (c) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&apos;");
            break;
        case u'\t':
            out += QLatin1String("&#9;");
            break;
        case u'\n':
            out += QLatin1String("&#10;");
            break;
        case u'\r':
            out += QLatin1String("&#13;");
            break;
        default:
            if (c >= 0x20)
                out += QChar(c);
        }
    }
    return out;
}

// Word shows a tab or a line break only as an element of its own; inside
// w:t it would be a plain space.
QString text_run(const QString &text)
{
    QString run;
    QString pending;
    const auto flush = [&] {
        if (!pending.isEmpty())
            run += QStringLiteral("<w:t xml:space=\"preserve\">") + xml_escaped(pending) + QStringLiteral("</w:t>");
        pending.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t') {
            flush();
            run += QLatin1String("<w:tab/>");
        } else if (c == u'\n' || c == u'\r') {
            flush();
            run += QLatin1String("<w:br/>");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            pending += c;
        }
    }
    flush();
    return run.isEmpty() ? run : QStringLiteral("<w:r>") + run + QStringLiteral("</w:r>");
}

QString content_type_of(const QString &extension)
{
    return QStringLiteral("image/") + extension;
}

QByteArray root_relationships_xml()
{
    return (xml_declaration
            + QStringLiteral(
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"%1officeDocument\" Target=\"word/document.xml\"/>"
                  "<Relationship Id=\"rId2\" "
                  "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
                  "Target=\"docProps/core.xml\"/>"
                  "</Relationships>")
                  .arg(relationship_type))
        .toUtf8();
}

QByteArray core_properties_xml()
{
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    return (xml_declaration
            + QStringLiteral(
                  "<cp:coreProperties "
                  "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                  "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                  "<dcterms:created xsi:type=\"dcterms:W3CDTF\">%1</dcterms:created>"
                  "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">%1</dcterms:modified>"
                  "</cp:coreProperties>")
                  .arg(now))
        .toUtf8();
}

QString heading_style(int level, int half_points, int space_before)
{
    return QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Heading%1\">"
                          "<w:name w:val=\"heading %1\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/>"
                          "<w:uiPriority w:val=\"9\"/><w:qFormat/>"
                          "<w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"%3\" w:after=\"120\"/>"
                          "<w:outlineLvl w:val=\"%4\"/></w:pPr>"
                          "<w:rPr><w:b/><w:bCs/><w:sz w:val=\"%2\"/><w:szCs w:val=\"%2\"/></w:rPr>"
                          "</w:style>")
        .arg(level)
        .arg(half_points)
        .arg(space_before)
        .arg(level - 1);
}

// Word's built-in names ("heading 1", "List Bullet") make Word treat the
// styles as its own: translated in its menus, headings in the navigation
// pane. Spanish is the proofing language, as for the rest of the program.
QByteArray styles_xml()
{
    return (xml_declaration
            + QStringLiteral(
                "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                "<w:docDefaults><w:rPrDefault><w:rPr>"
                "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"Calibri\" w:cs=\"Calibri\"/>"
                "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"es-ES\"/>"
                "</w:rPr></w:rPrDefault>"
                "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr>"
                "</w:pPrDefault></w:docDefaults>"
                "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                "<w:qFormat/></w:style>")
            + heading_style(1, 40, 480) + heading_style(2, 32, 360) + heading_style(3, 28, 240)
            + QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name w:val=\"List Bullet\"/>"
                             "<w:basedOn w:val=\"Normal\"/><w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:qFormat/>"
                             "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr>"
                             "<w:ind w:left=\"720\" w:hanging=\"360\"/><w:contextualSpacing/></w:pPr>"
                             "</w:style>"
                             "</w:styles>"))
        .toUtf8();
}

QByteArray numbering_xml()
{
    return (xml_declaration
            + QStringLiteral("<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                             "<w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"singleLevel\"/>"
                             "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/>"
                             "<w:pStyle w:val=\"ListBullet\"/><w:lvlText w:val=\"\u2022\"/><w:lvlJc w:val=\"left\"/>"
                             "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
                             "</w:abstractNum>"
                             "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                             "</w:numbering>"))
        .toUtf8();
}

QString picture_relationship(int picture)
{
    return QStringLiteral("rIdImage%1").arg(picture + 1);
}

QString media_name(int picture, const QString &extension)
{
    return QStringLiteral("image%1.%2").arg(picture + 1).arg(extension);
}

} // namespace

void DocxWriter::add_heading(const QString &text, int level)
{
    static constexpr Kind levels[] = {Kind::Heading1, Kind::Heading2, Kind::Heading3};
    m_paragraphs.push_back({levels[std::clamp(level, 1, 3) - 1], text});
}

void DocxWriter::add_paragraph(const QString &text, ParagraphStyle style)
{
    m_paragraphs.push_back({style == ParagraphStyle::ListBullet ? Kind::ListBullet : Kind::Normal, text});
}

int DocxWriter::add_picture(const QString &path)
{
    std::string raw;
    int error = 0;
    if (!read_whole_file(QFile::encodeName(path).toStdString(), raw, error))
        throw ExportError(QStringLiteral("No se pudo leer %1: %2").arg(path, system_error_text(error)));
    QByteArray bytes(raw.data(), qsizetype(raw.size()));
    raw.clear();

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    // Decoded in full, not only measured: a picture Word would show broken
    // is better left to the caller as text.
    const QImage image = reader.read();
    if (image.isNull())
        throw ExportError(QStringLiteral("No se pudo leer la imagen %1: %2").arg(path, reader.errorString()));
    buffer.close();

    Picture picture;
    picture.file_name = QFileInfo(path).fileName();
    picture.size = {image.width() * emu_per_pixel, image.height() * emu_per_pixel};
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
            throw ExportError(QStringLiteral("No se pudo convertir la imagen %1 a PNG").arg(path));
        picture.extension = QStringLiteral("png");
        picture.bytes = png.data();
    }

    m_pictures.push_back(std::move(picture));
    const int index = int(m_pictures.size()) - 1;
    m_paragraphs.push_back({Kind::Picture, QString(), index});
    return index;
}

QString DocxWriter::style_id(Kind kind)
{
    switch (kind) {
    case Kind::Heading1:
        return QStringLiteral("Heading1");
    case Kind::Heading2:
        return QStringLiteral("Heading2");
    case Kind::Heading3:
        return QStringLiteral("Heading3");
    case Kind::ListBullet:
        return QStringLiteral("ListBullet");
    case Kind::Normal:
    case Kind::Picture:
        break;
    }
    return QString();
}

const DocxWriter::Picture &DocxWriter::picture_at(int picture) const
{
    if (picture < 0 || std::size_t(picture) >= m_pictures.size())
        throw ExportError(QStringLiteral("No hay ninguna imagen %1 en el documento").arg(picture));
    return m_pictures[std::size_t(picture)];
}

DocxWriter::Size DocxWriter::picture_size(int picture) const
{
    return picture_at(picture).size;
}

void DocxWriter::set_picture_size(int picture, Size size)
{
    picture_at(picture);
    m_pictures[std::size_t(picture)].size = size;
}

void DocxWriter::center_last_paragraph()
{
    if (!m_paragraphs.empty())
        m_paragraphs.back().centred = true;
}

QByteArray DocxWriter::document_xml() const
{
    QString body;
    for (const Paragraph &paragraph : m_paragraphs) {
        const QString style = style_id(paragraph.kind);
        QString properties;
        if (!style.isEmpty())
            properties += QStringLiteral("<w:pStyle w:val=\"%1\"/>").arg(style);
        if (paragraph.centred)
            properties += QLatin1String("<w:jc w:val=\"center\"/>");
        body += QLatin1String("<w:p>");
        if (!properties.isEmpty())
            body += QStringLiteral("<w:pPr>") + properties + QStringLiteral("</w:pPr>");
        if (paragraph.kind != Kind::Picture) {
            body += text_run(paragraph.text);
        } else {
            const Picture &picture = m_pictures[std::size_t(paragraph.picture)];
            const int id = paragraph.picture + 1;
            body += QStringLiteral(
                        "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
                        "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:docPr id=\"%3\" name=\"Imagen %3\" descr=\"%4\"/>"
                        "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
                        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                        "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"%5\"/><pic:cNvPicPr/></pic:nvPicPr>"
                        "<pic:blipFill><a:blip r:embed=\"%6\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
                        "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
                        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
                        "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>")
                        .arg(picture.size.width)
                        .arg(picture.size.height)
                        .arg(id)
                        .arg(xml_escaped(picture.file_name), media_name(paragraph.picture, picture.extension),
                             picture_relationship(paragraph.picture));
        }
        body += QLatin1String("</w:p>");
    }
    return (xml_declaration
            + QStringLiteral("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                             "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                             "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>")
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

QByteArray DocxWriter::document_relationships_xml() const
{
    QString out = xml_declaration
        + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rIdStyles\" Type=\"%1styles\" Target=\"styles.xml\"/>"
                         "<Relationship Id=\"rIdNumbering\" Type=\"%1numbering\" Target=\"numbering.xml\"/>")
              .arg(relationship_type);
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        out += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2image\" Target=\"media/%3\"/>")
                   .arg(picture_relationship(int(i)), relationship_type, media_name(int(i), m_pictures[i].extension));
    out += QLatin1String("</Relationships>");
    return out.toUtf8();
}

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
        out += QStringLiteral("<Default Extension=\"%1\" ContentType=\"%2\"/>")
                   .arg(extension, content_type_of(extension));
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

void DocxWriter::save(const QString &path) const
{
    // Word does not mind the order of the parts, but other readers look for
    // the content types first.
    QList<ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"), QString(), content_types_xml()},
        {QStringLiteral("_rels/.rels"), QString(), root_relationships_xml()},
        {QStringLiteral("docProps/core.xml"), QString(), core_properties_xml()},
        {QStringLiteral("word/document.xml"), QString(), document_xml()},
        {QStringLiteral("word/_rels/document.xml.rels"), QString(), document_relationships_xml()},
        {QStringLiteral("word/styles.xml"), QString(), styles_xml()},
        {QStringLiteral("word/numbering.xml"), QString(), numbering_xml()},
    };
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        entries.append({QStringLiteral("word/media/") + media_name(int(i), m_pictures[i].extension), QString(),
                        m_pictures[i].bytes});
    const ZipWriter::Result result = ZipWriter::write(entries, path);
    if (result.status != ZipWriter::Result::Status::Written)
        throw ExportError(result.error);
}
