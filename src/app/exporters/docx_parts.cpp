/*
 * Builds, as strings, the fixed XML parts of a Word package, and the escaping and run markup that
 * document text goes through. The fixed parts are the package relationships, the core properties
 * stamped with the current time, the style sheet, and the two abstract list definitions. Each part
 * begins with the same UTF-8 declaration. The list styles here carry only indentation, and each
 * nesting level's marker and indent come from abstract_numbering. Text reaches the XML only
 * through xml_escaped, directly or through run_content.
 */
#include "exporters/docx_parts.h"

#include <QDateTime>

namespace DocxParts {

const QString xml_declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
// A prefix: a relationship's type is this plus its last segment, as 'officeDocument' below.
const QString relationship_type
    = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString wordprocessing_namespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
// Used four times over in the HTML Preformatted style, for every script.
const QString monospace_font = QStringLiteral("DejaVu Sans Mono");

// One such character makes Word refuse the whole file. Tab and line breaks
// are written as references: an attribute would otherwise turn them into
// spaces.
QString xml_escaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A high surrogate is copied only together with the low one after it. An unpaired half is
        // dropped, as are U+FFFE and U+FFFF.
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
        // The five XML specials become entities, so the result fits text and attribute values
        // alike.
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
            // Control characters below 0x20 other than tab, LF and CR are dropped.
            if (c >= 0x20)
                out += QChar(c);
        }
    }
    return out;
}

// Word shows a tab or a line break only as an element of its own; inside
// w:t it would be a plain space.
QString run_content(const QString &text)
{
    // 'a\tb\r\nc' gives a w:t for 'a', w:tab, a w:t for 'b', one w:br, then a w:t for 'c'. Tabs
    // and breaks are taken out first, so xml_escaped never sees them here. preserve keeps leading
    // and trailing spaces.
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
            // CR LF counts as one break; a lone CR or a lone LF is one each.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            pending += c;
        }
    }
    flush();
    return run;
}

QByteArray root_relationships_xml()
{
    // rId1 points at the main document and rId2 at the core properties.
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
    // Computed once, so created and modified hold the same UTC time; arg fills both '%1' places.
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

namespace {

QString heading_style(int level, int half_points, int space_before, bool italic)
{
    // Sizes are in half-points and spacing in twentieths of a point: level 1 is 40, or 20 pt, with
    // 480 before it. Each chained arg fills the lowest place marker left, %1 to %5 in order.
    // outlineLvl counts from zero, so level 1 gives 0.
    return QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Heading%1\">"
                          "<w:name w:val=\"heading %1\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/>"
                          "<w:uiPriority w:val=\"9\"/><w:qFormat/>"
                          "<w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"%3\" w:after=\"120\"/>"
                          "<w:outlineLvl w:val=\"%4\"/></w:pPr>"
                          "<w:rPr><w:b/><w:bCs/>%5<w:sz w:val=\"%2\"/><w:szCs w:val=\"%2\"/></w:rPr>"
                          "</w:style>")
        .arg(level)
        .arg(half_points)
        .arg(space_before)
        .arg(level - 1)
        .arg(italic ? QStringLiteral("<w:i/><w:iCs/>") : QString());
}

QString list_style(const QString &id, const QString &name)
{
    return QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"%1\"><w:name w:val=\"%2\"/>"
                          "<w:basedOn w:val=\"Normal\"/><w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:qFormat/>"
                          "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/><w:contextualSpacing/></w:pPr>"
                          "</w:style>")
        .arg(id, name);
}

// A level of a list definition: its marker and where it stands. One arg()
// call: a decimal marker ("%1.") holds a place marker of its own.
QString numbering_level(int level, const QString &format, const QString &text)
{
    // Each level stands 720 twips deeper than the one before: level 0 at 720, level 2 at 2160,
    // each with a 360 hang.
    return QStringLiteral("<w:lvl w:ilvl=\"%1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"%2\"/>"
                          "<w:lvlText w:val=\"%3\"/><w:lvlJc w:val=\"left\"/>"
                          "<w:pPr><w:ind w:left=\"%4\" w:hanging=\"360\"/></w:pPr></w:lvl>")
        .arg(QString::number(level), format, text, QString::number(720 * (level + 1)));
}

} // namespace

// Word's built-in names ("heading 1", "List Bullet", "Quote") make Word
// treat the styles as its own: translated in its menus, headings in the
// navigation pane. Spanish is the proofing language, as for the rest of the
// program. The list styles carry no numbering: each list paragraph names its
// own list, so that every list counts on its own.
QByteArray styles_xml()
{
    return (xml_declaration
            + QStringLiteral(
                  "<w:styles xmlns:w=\"%1\">"
                  "<w:docDefaults><w:rPrDefault><w:rPr>"
                  "<w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"Calibri\" w:cs=\"Calibri\"/>"
                  "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"es-ES\"/>"
                  "</w:rPr></w:rPrDefault>"
                  "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr>"
                  "</w:pPrDefault></w:docDefaults>"
                  "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                  "<w:qFormat/></w:style>")
                  .arg(wordprocessing_namespace)
            + heading_style(1, 40, 480, false) + heading_style(2, 32, 360, false) + heading_style(3, 28, 240, false)
            + heading_style(4, 24, 240, false) + heading_style(5, 22, 200, false) + heading_style(6, 22, 200, true)
            + list_style(QStringLiteral("ListBullet"), QStringLiteral("List Bullet"))
            + list_style(QStringLiteral("ListNumber"), QStringLiteral("List Number"))
            + QStringLiteral(
                  "<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/>"
                  "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:uiPriority w:val=\"29\"/><w:qFormat/>"
                  "<w:pPr><w:pBdr><w:left w:val=\"single\" w:sz=\"18\" w:space=\"8\" w:color=\"BFBFBF\"/></w:pBdr>"
                  "</w:pPr><w:rPr><w:color w:val=\"595959\"/></w:rPr></w:style>"
                  "<w:style w:type=\"paragraph\" w:styleId=\"HTMLPreformatted\"><w:name w:val=\"HTML Preformatted\"/>"
                  "<w:basedOn w:val=\"Normal\"/><w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/>"
                  "<w:pPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F2F2F2\"/>"
                  "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr>"
                  "<w:rPr><w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:eastAsia=\"%1\" w:cs=\"%1\"/>"
                  "<w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr></w:style>"
                  "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/>"
                  "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/>"
                  "<w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr></w:style>"
                  "</w:styles>")
                  .arg(monospace_font))
        .toUtf8();
}

QString abstract_numbering()
{
    // Bullets cycle through three marks, so levels 0, 3 and 6 share the first.
    static const QString bullets[] = {QStringLiteral("\u2022"), QStringLiteral("\u25E6"), QStringLiteral("\u25AA")};
    QString bullet_levels;
    QString decimal_levels;
    // Nine levels, 0 to 8, in both definitions.
    for (int level = 0; level < 9; ++level) {
        bullet_levels += numbering_level(level, QStringLiteral("bullet"), bullets[level % 3]);
        // '%%1.' becomes '%N.' with N = level + 1, since the first '%' is not followed by a digit
        // and stays. Level 1 gets '%2.', so each level shows only its own count.
        decimal_levels += numbering_level(level, QStringLiteral("decimal"), QStringLiteral("%%1.").arg(level + 1));
    }
    // Two abstract definitions, with the ids bullet_numbering and decimal_numbering, each a
    // hybridMultilevel list over the nine levels built above.
    return QStringLiteral("<w:abstractNum w:abstractNumId=\"%1\"><w:multiLevelType w:val=\"hybridMultilevel\"/>")
               .arg(bullet_numbering)
        + bullet_levels
        + QStringLiteral("</w:abstractNum>"
                         "<w:abstractNum w:abstractNumId=\"%1\"><w:multiLevelType w:val=\"hybridMultilevel\"/>")
              .arg(decimal_numbering)
        + decimal_levels + QStringLiteral("</w:abstractNum>");
}

} // namespace DocxParts
