/*
 * Turns runs of Markdown pipe-table lines into QTextTables and writes tables back as Markdown.
 * render_tables lists the top-level lines in range and groups consecutive table lines into runs.
 * convert replaces each run of two or more lines with a table, storing the run's text and a
 * signature of the new cells on it. to_markdown returns that stored text while signature() still
 * matches the cells; otherwise it rebuilds a pipe table from the cells and the alignment markers
 * kept on the header blocks. Edits made through apply change the cells, so the signature no longer
 * matches.
 */
#include "editor/table_objects.h"

#include "editor/format_commands.h"
#include "editor/pipe_table.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace TableObjects {

namespace {

// One entry of the root frame: a block with its text, or a frame with empty text.
struct Line
{
    int start;
    QString text;
    bool is_frame = false; // a table or other frame: never part of a run
};

// Consecutive table lines. `start` is the first line's position, where the table replaces them.
struct Run
{
    int start;
    QList<Line> lines;
};

// The document's top-level lines with their positions, read block by block
// so that every character keeps its position (image objects included); the
// blocks inside tables are not lines of the note.
QList<Line> lines_of(const QTextDocument *document)
{
    QList<Line> lines;
    // The root frame's iterator visits a child frame as one item, so a table's inner blocks are
    // never listed.
    for (QTextFrame::iterator it = document->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *frame = it.currentFrame())
            lines.append({frame->firstPosition(), QString(), true});
        else
            lines.append({it.currentBlock().position(), it.currentBlock().text()});
    }
    return lines;
}

// Joins the cell's blocks with newlines and drops image objects. Only entries that are blocks are
// read.
QString cell_text(const QTextTableCell &cell)
{
    QStringList parts;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        if (it.currentBlock().isValid())
            parts << it.currentBlock().text().remove(QChar::ObjectReplacementCharacter);
    }
    return parts.join(QLatin1Char('\n'));
}

void convert(QTextDocument *document, const Run &run)
{
    QStringList texts;
    for (const Line &line : run.lines)
        texts << line.text;
    // The run in the document may hold image objects put after picture
    // links; they are not part of the note's text.
    const QString raw = texts.join(QLatin1Char('\n'));
    // raw keeps the object characters because its length is the span removed from the document.
    // For "|a|b|" and "|-|-|" that span is 5 + 1 + 5 = 11. source drops them and becomes the
    // stored Markdown.
    const QString source = QString(raw).remove(QChar::ObjectReplacementCharacter);

    QList<QStringList> rows;
    for (const QString &text : std::as_const(texts))
        rows << PipeTable::cells(QString(text).remove(QChar::ObjectReplacementCharacter));
    QStringList markers;
    // render_tables passes only runs of two or more lines, so rows.at(1) exists. A separator row
    // there is taken out and kept as the column markers.
    if (PipeTable::is_separator(rows.at(1)))
        markers = rows.takeAt(1);
    const QStringList &header = rows.first();
    // The header's cell count fixes the column count. The loops below skip cells beyond it and
    // leave missing ones empty.
    const int columns = int(header.size());

    QTextCursor cursor(document);
    cursor.setPosition(run.start);
    cursor.setPosition(run.start + int(raw.size()), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTextTable *table = FormatCommands::insert_table(cursor, int(rows.size()), columns);

    QTextCharFormat bold;
    // Header cells get weight 700; body cells use the cursor's default format.
    bold.setFontWeight(700);
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList &cells = rows.at(row);
        for (int column = 0; column < columns && column < cells.size(); ++column) {
            QTextTableCell cell = table->cellAt(row, column);
            QTextCursor at = cell.firstCursorPosition();
            if (row == 0)
                at.insertText(cells.at(column), bold);
            else
                at.insertText(cells.at(column));
        }
    }
    for (int column = 0; column < columns && column < markers.size(); ++column) {
        // On the cell's block, not the cell: a column inserted beside it
        // copies the cell's format, but starts with a plain block.
        QTextCursor at = table->cellAt(0, column).firstCursorPosition();
        QTextBlockFormat format = at.blockFormat();
        format.setProperty(AlignmentProperty, markers.at(column));
        at.setBlockFormat(format);
    }
    QTextTableFormat format = table->format();
    format.setProperty(SourceProperty, source);
    // The signature is taken after the cells are filled, so it matches the text just inserted.
    format.setProperty(SignatureProperty, signature(table));
    table->setFormat(format);
}

} // namespace

void render_tables(QTextDocument *document, int start, int end)
{
    // A negative `end` means the whole document. A line counts when it overlaps [start, stop] at
    // all: with start 40, a line from 30 to 45 is included.
    const int stop = end < 0 ? document->characterCount() : end;
    QList<Run> runs;
    Run open{0, {}};
    // Keeps the open run only if it has lines, then empties it. The next table line sets the new
    // start.
    auto close = [&] {
        if (!open.lines.isEmpty())
            runs.append(open);
        open.lines.clear();
    };
    for (const Line &line : lines_of(document)) {
        const int line_end = line.start + int(line.text.size());
        if (line_end < start || line.start > stop) {
            close();
            continue;
        }
        // A frame (an existing table) or a non-table line ends the run, so lines above and below a
        // table form separate runs.
        if (line.is_frame || !PipeTable::is_table_line(line.text)) {
            close();
            continue;
        }
        if (open.lines.isEmpty())
            open.start = line.start;
        open.lines.append(line);
    }
    close();
    if (runs.isEmpty())
        return;

    QTextCursor edit(document);
    edit.beginEditBlock();
    // Runs are converted from last to first. Each conversion changes the document's length after
    // its own start, which would shift the stored start of every later run but leaves earlier runs
    // in place.
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        // A single table line stays as text.
        if (run->lines.size() >= 2)
            convert(document, *run);
    }
    edit.endEditBlock();
}

void apply(QTextTable *table, int row, int column, Edit edit)
{
    switch (edit) {
    case Edit::InsertRowAbove:
        table->insertRows(row, 1);
        break;
    case Edit::InsertRowBelow:
        table->insertRows(row + 1, 1);
        break;
    case Edit::InsertColumnLeft:
        table->insertColumns(column, 1);
        break;
    case Edit::InsertColumnRight:
        table->insertColumns(column + 1, 1);
        break;
    case Edit::RemoveRow:
        table->removeRows(row, 1);
        break;
    case Edit::RemoveColumn:
        table->removeColumns(column, 1);
        break;
    case Edit::RemoveTable: {
        QTextCursor whole = table->firstCursorPosition();
        whole.setPosition(table->firstCursorPosition().position() - 1);
        // The selection runs from one position before the table's first cursor position to one
        // after its last.
        whole.setPosition(table->lastCursorPosition().position() + 1, QTextCursor::KeepAnchor);
        whole.removeSelectedText();
        break;
    }
    }
}

QString signature(const QTextTable *table)
{
    QStringList rows;
    for (int row = 0; row < table->rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columns(); ++column)
            cells << cell_text(table->cellAt(row, column));
        // Cells are joined by U+001F and rows by U+001E, so a 2×2 table a,b / c,d gives a␟b␞c␟d. A
        // row or column added or removed changes the count of separators, and so the signature.
        rows << cells.join(QChar(0x1f));
    }
    return rows.join(QChar(0x1e));
}

QString to_markdown(const QTextTable *table)
{
    const QTextTableFormat format = table->format();
    const QString source = format.stringProperty(SourceProperty);
    // The source is used only when the property exists and the cells still give the stored
    // signature.
    if (format.hasProperty(SourceProperty) && format.stringProperty(SignatureProperty) == signature(table))
        return source;

    QStringList lines;
    QStringList markers;
    for (int row = 0; row < table->rows(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // A cell that spans columns is written once.
            if (cell.column() != column || cell.row() != row) {
                cells << QString();
                continue;
            }
            // Newlines between a cell's blocks become <br>, so the row stays on one Markdown line.
            cells << cell_text(cell).replace(QLatin1Char('\n'), QLatin1String("<br>"));
            if (row == 0)
                markers << cell.firstCursorPosition().blockFormat().stringProperty(AlignmentProperty);
        }
        lines << PipeTable::row_line(cells);
        if (row == 0) {
            // Padding gives the separator one marker per header cell: three header cells with two
            // markers get an empty third.
            while (markers.size() < cells.size())
                markers << QString();
            lines << PipeTable::separator_line(markers);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace TableObjects
