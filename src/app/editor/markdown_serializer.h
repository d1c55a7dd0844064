#pragma once

#include <QString>

class QTextDocument;

// Writes the editor's document back as the note's Markdown text: the lines
// as they are in their blocks (no-break spaces and line separators kept,
// image objects dropped), each table in its pipe form on the line it stands
// for, an empty rule block as "---". A note loaded and written without edits
// gives back exactly the text it was loaded from.
namespace MarkdownSerializer {

QString to_markdown(const QTextDocument *document);

} // namespace MarkdownSerializer
