#pragma once

#include <QString>

#include <functional>
#include <optional>

class DocxWriter;
class MarkdownTree;

// Writes a parsed note into a Word document, block by block: headings as
// Word's heading 1-6, paragraphs with their line breaks, bulleted and
// numbered lists (every list counting on its own, nested ones a level
// deeper, task items opening with ☐ or ☑ in place of a bullet), block
// quotes indented in the Quote style, code blocks one paragraph per line in
// the HTML Preformatted style, tables with a header row, rules, and the
// footnotes at the end after a rule, numbered in order of first reference.
// Raw HTML blocks give their visible text. Inline content is read as
// DocxInlines describes.
//
// Pictures are looked up with `find_picture` (a Markdown picture also by its
// percent-decoded name) and placed inline, shrunk to the width they stand in
// (or to the width a wiki link asks for, "|400") with their proportions
// kept, never enlarged; a paragraph of nothing but
// pictures, outside lists, quotes and tables, is centred. A picture not
// found is written as "[Imagen no encontrada: …]"; one that cannot be read
// prints one line and is written as its Markdown. Throws only what
// DocxWriter throws for other reasons.
namespace DocxMarkdown {

using PictureFinder = std::function<std::optional<QString>(const QString &reference)>;

void write(const MarkdownTree &tree, DocxWriter &docx, const PictureFinder &find_picture);

} // namespace DocxMarkdown
