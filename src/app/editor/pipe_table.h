#pragma once

#include <QString>
#include <QStringList>

// The Markdown pipe-table syntax on its own: splitting a line into cells,
// recognising the separator row, and writing a table back.
namespace PipeTable {

// Whether the line, trimmed, begins and ends with "|" (a candidate table line).
bool is_table_line(const QString &line);

// The cells of a table line: every "|" at both ends of the line as written
// is removed (white space before the first "|" or after the last one stops
// the removal, giving an empty first or last cell), the rest is split at
// each "|" that is not escaped as "\|", and each cell is trimmed. An escaped
// pipe becomes a plain "|" in the cell's text.
QStringList cells(const QString &line);

// Whether `row` (already split) is a separator row: every cell is empty once
// "-", ":" and spaces are removed.
bool is_separator(const QStringList &row);

// One table row as Markdown: "| a | b |", with "|" in a cell escaped.
QString row_line(const QStringList &cells);

// The separator row for the given alignment markers (":---:", "---:"...);
// an empty marker is written "---".
QString separator_line(const QStringList &markers);

} // namespace PipeTable
