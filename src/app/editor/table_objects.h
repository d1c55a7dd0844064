#pragma once

#include <QString>
#include <QTextFormat>

class QTextDocument;
class QTextTable;

// The note's pipe tables inside its document: real tables (QTextTable) in
// place of their Markdown lines, and the way back to Markdown. A table keeps
// the text it was made from; as long as its cells still say what they said
// then, it is written back exactly as it was read, so loading and saving a
// note never rewrites a table the user did not edit.
namespace TableObjects {

enum Property {
    // On the table: the Markdown lines it was made from.
    SourceProperty = QTextFormat::UserProperty + 100,
    // On the table: its cells' text when it was made (see signature()).
    SignatureProperty,
    // On a header cell's first block: the column's alignment marker (":---:").
    AlignmentProperty,
};

// Turns every run of at least two table lines that lies between `start` and
// `end` (-1: the end of the document) into a table, latest first, as one
// undo step. The second line is dropped when it is a separator row; the first
// remaining line is the bold header; body cells beyond the header's count are
// dropped and missing ones stay empty.
void render_tables(QTextDocument *document, int start = 0, int end = -1);

// The cells' text, row by row, as one string (for telling an edited table
// from an untouched one).
QString signature(const QTextTable *table);

// What the editor's context menu does to a table, at the cell it was opened on.
enum class Edit {
    InsertRowAbove,
    InsertRowBelow,
    InsertColumnLeft,
    InsertColumnRight,
    RemoveRow,
    RemoveColumn,
    RemoveTable, // the whole table goes, with the line it stood on
};

// Applies `edit` to `table` at the cell in `row` and `column`.
void apply(QTextTable *table, int row, int column, Edit edit);

// The table as Markdown: its own source when untouched, else a pipe table
// (header row, separator with each surviving column's alignment, body rows)
// with line breaks inside a cell written as "<br>".
QString to_markdown(const QTextTable *table);

} // namespace TableObjects
