#pragma once

#include "exporters/docx_writer.h"

#include <QString>

#include <cmark-gfm.h>

#include <vector>

// One block's inline content (a paragraph's, a heading's, a table cell's)
// as the pieces a Word paragraph is made of: runs of text in one format,
// line breaks, pictures and footnote references.
//
// Beyond what cmark-gfm parses, the editor's own marks are read as the
// editor shows them: "==text==" highlighted, "<u>text</u>" underlined, a
// note link ("[[Título]]", "[[Título|texto]]", "[[Título#Encabezado]]",
// "[[#Encabezado]]", a Markdown link to a ".md" note) as its text, and
// "![[a.png|400]]" as a picture, as is "![alt](a b.png)" whose spaces
// cmark-gfm refuses. Other raw HTML gives only its visible text; the HTML
// tags for bold, italic, struck and highlighted text format it. Code spans
// are kept verbatim, none of this read inside them. Only addresses with a
// scheme ("https:", "mailto:") become links.
namespace DocxInlines {

struct Piece
{
    enum class Kind { Text, LineBreak, Picture, FootnoteReference };

    Kind kind = Kind::Text;
    // Text: the text. Picture: the file as the note names it. Footnote
    // reference: the footnote's number, as cmark-gfm gives it.
    QString text;
    // Picture: the Markdown it was written as, whether as a wiki link, and
    // the width in pixels a wiki link asks for ("|400", "|400x300"); 0 none.
    QString source;
    bool wiki = false;
    int width = 0;
    DocxWriter::Format format;
    QString link; // the address the piece opens; empty for none

    bool operator==(const Piece &) const = default;
};

std::vector<Piece> pieces(cmark_node *block);

// The visible text of raw HTML: tags dropped ("<br>" a line break), the
// common character references decoded.
QString html_text(const QString &html);

} // namespace DocxInlines
