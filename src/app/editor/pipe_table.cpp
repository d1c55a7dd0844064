/*
 * Converts between Markdown pipe-table lines and lists of cells, with "\|" as the only escape.
 * cells turns it into a plain "|" and row_line writes it back, so a cell's text survives a round
 * trip.
 */
#include "editor/pipe_table.h"

#include <algorithm>

namespace PipeTable {

bool is_table_line(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char('|')) && trimmed.endsWith(QLatin1Char('|'));
}

QStringList cells(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line.at(begin) == QLatin1Char('|'))
        ++begin;
    // A final "|" preceded by a backslash is kept for the split loop. For example, "|a\|" stops
    // trimming there and then yields the single cell "a|".
    while (end > begin && line.at(end - 1) == QLatin1Char('|')
           && !(end - 2 >= begin && line.at(end - 2) == QLatin1Char('\\')))
        --end;

    QStringList result;
    QString cell;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < end && line.at(i + 1) == QLatin1Char('|')) {
            cell += QLatin1Char('|');
            ++i;
        } else if (c == QLatin1Char('|')) {
            result << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    result << cell.trimmed();
    return result;
}

bool is_separator(const QStringList &row)
{
    // An empty list counts as a separator, since all_of over nothing is true. ":---:" empties out,
    // but "a-" leaves "a".
    return std::all_of(row.cbegin(), row.cend(), [](QString cell) {
        cell.remove(QLatin1Char('-')).remove(QLatin1Char(':')).remove(QLatin1Char(' '));
        return cell.isEmpty();
    });
}

QString row_line(const QStringList &cells)
{
    QStringList escaped;
    escaped.reserve(cells.size());
    // Each cell is a copy, so the escaping leaves the caller's list untouched.
    for (QString cell : cells)
        escaped << cell.replace(QLatin1Char('|'), QLatin1String("\\|"));
    return QStringLiteral("| ") + escaped.join(QLatin1String(" | ")) + QStringLiteral(" |");
}

QString separator_line(const QStringList &markers)
{
    QStringList row;
    row.reserve(markers.size());
    for (const QString &marker : markers)
        row << (marker.isEmpty() ? QStringLiteral("---") : marker);
    return QStringLiteral("| ") + row.join(QLatin1String(" | ")) + QStringLiteral(" |");
}

} // namespace PipeTable
