#include "editor/format_commands.h"

#include "markdown/markdown_patterns.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QTextTableCell>
#include <QTextTableFormat>

#include <optional>

namespace FormatCommands {

namespace {

// The length of the run of `marker` characters ending just before
// `position` (leftwards) or starting at it (rightwards) in `text`.
int run_before(const QString &text, int position, QChar marker)
{
    int length = 0;
    while (position - length > 0 && text.at(position - length - 1) == marker)
        ++length;
    return length;
}

int run_after(const QString &text, int position, QChar marker)
{
    int length = 0;
    while (position + length < text.size() && text.at(position + length) == marker)
        ++length;
    return length;
}

// "*" and "_" (once for italic, twice for bold) share their character:
// "***x***" is both, so whether a span carries one of them depends on how
// many of the character surround it, not on the text next to it alone.
std::optional<QChar> emphasis_character(const QString &start, const QString &end)
{
    if (start != end || start.isEmpty() || start.size() > 2)
        return std::nullopt;
    const QChar first = start.at(0);
    if ((first != QLatin1Char('*') && first != QLatin1Char('_')) || start.count(first) != start.size())
        return std::nullopt;
    return first;
}

bool emphasis_has(int surrounding, int width)
{
    return width == 2 ? surrounding >= 2 : surrounding == 1 || surrounding == 3;
}

// Whether a span carries the markers just outside it: `before` is its line
// up to the span, `after` the line the span ends on, from its end.
bool marked_outside(const QString &before, const QString &after, const QString &start, const QString &end)
{
    if (const std::optional<QChar> emphasis = emphasis_character(start, end))
        return emphasis_has(std::min(run_before(before, int(before.size()), *emphasis), run_after(after, 0, *emphasis)),
                            int(start.size()));
    return before.endsWith(start) && after.startsWith(end);
}

// Whether `text` itself begins and ends with the markers, around something.
bool marked_inside(const QString &text, const QString &start, const QString &end)
{
    if (const std::optional<QChar> emphasis = emphasis_character(start, end)) {
        const int leading = run_after(text, 0, *emphasis);
        const int trailing = run_before(text, int(text.size()), *emphasis);
        const int surrounding = std::min(leading, trailing);
        return 2 * surrounding < text.size() && emphasis_has(surrounding, int(start.size()));
    }
    return text.startsWith(start) && text.endsWith(end) && text.size() > start.size() + end.size();
}

// Whether the cursor at `at` stands between a pair with nothing inside.
bool is_empty_pair(const QString &line, int at, const QString &start, const QString &end)
{
    if (const std::optional<QChar> emphasis = emphasis_character(start, end))
        return run_before(line, at, *emphasis) == start.size() && run_after(line, at, *emphasis) == end.size();
    return at >= start.size() && QStringView(line).mid(at - start.size()).startsWith(start + end);
}

bool is_word_character(QChar character)
{
    return character.isLetterOrNumber() || character.isMark();
}

// Removes `start` before `from` and `end` at `to` (document positions), or
// inserts them there, as part of the edit block `edit` is in.
void remove_around(QTextCursor &edit, int from, int to, int start_size, int end_size)
{
    edit.setPosition(to);
    edit.setPosition(to + end_size, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.setPosition(from - start_size);
    edit.setPosition(from, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
}

void insert_around(QTextCursor &edit, int from, int to, const QString &start, const QString &end)
{
    edit.setPosition(to);
    edit.insertText(end);
    edit.setPosition(from);
    edit.insertText(start);
}

} // namespace

void wrap_selection(QTextCursor &cursor, const QString &start, const QString &end_marker)
{
    const QString end = end_marker.isNull() ? start : end_marker;
    const int start_size = int(start.size());
    const int end_size = int(end.size());
    const QTextBlock block = cursor.document()->findBlock(cursor.selectionStart());
    const QString line = block.text();
    const int base = block.position();
    // Only the markers are inserted or removed: the text between them, and
    // any picture in it, is never retyped.
    QTextCursor edit(cursor.document());
    edit.beginEditBlock();
    if (!cursor.hasSelection()) {
        const int at = cursor.positionInBlock();
        int from = at;
        int to = at;
        while (from > 0 && is_word_character(line.at(from - 1)))
            --from;
        while (to < line.size() && is_word_character(line.at(to)))
            ++to;
        if (from < to && marked_outside(line.left(from), line.mid(to), start, end)) {
            // The word under the cursor already has them: they go.
            remove_around(edit, base + from, base + to, start_size, end_size);
            cursor.setPosition(base + at - start_size);
        } else if (from < at && at < to) {
            // Inside a word: the word gets them, the cursor stays on its letter.
            insert_around(edit, base + from, base + to, start, end);
            cursor.setPosition(base + at + start_size);
        } else if (from == to && is_empty_pair(line, at, start, end)) {
            // An empty pair just typed with the same command: taken back.
            remove_around(edit, base + at, base + at, start_size, end_size);
            cursor.setPosition(base + at - start_size);
        } else {
            edit.setPosition(cursor.position());
            edit.insertText(start + end);
            cursor.setPosition(base + at + start_size);
        }
        edit.endEditBlock();
        return;
    }
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    const QString text = cursor.selectedText();
    const QTextBlock last = cursor.document()->findBlock(to);
    int inner_from = from;
    int inner_to = to;
    if (marked_inside(text, start, end)) {
        remove_around(edit, from + start_size, to - end_size, start_size, end_size);
        inner_to = to - start_size - end_size;
    } else if (marked_outside(line.left(from - base), last.text().mid(to - last.position()), start, end)) {
        remove_around(edit, from, to, start_size, end_size);
        inner_from = from - start_size;
        inner_to = to - start_size;
    } else {
        insert_around(edit, from, to, start, end);
        inner_from = from + start_size;
        inner_to = to + start_size;
    }
    edit.endEditBlock();
    // The text stays selected, so the same command takes the markers back.
    cursor.setPosition(inner_from);
    cursor.setPosition(inner_to, QTextCursor::KeepAnchor);
}

void toggle_header(QTextCursor &cursor, int level)
{
    // Only the line's hashes change, so a picture on the line stays.
    const QTextBlock block = cursor.block();
    const QString line = block.text();
    const QString hashes(level, QLatin1Char('#'));
    const QRegularExpressionMatch match = MarkdownPatterns::heading_command().match(line);
    QTextCursor edit(block);
    edit.beginEditBlock();
    if (!match.hasMatch()) {
        edit.insertText(hashes + QLatin1Char(' '));
    } else {
        edit.setPosition(block.position() + int(match.capturedStart(2)), QTextCursor::KeepAnchor);
        if (match.capturedLength(1) == level)
            edit.removeSelectedText();
        else
            edit.insertText(hashes + QLatin1Char(' '));
    }
    edit.endEditBlock();
    cursor.setPosition(edit.position());
}

QTextTable *insert_table(QTextCursor &cursor, int rows, int columns)
{
    QTextTableFormat format;
    format.setCellPadding(5);
    format.setCellSpacing(0);
    format.setBorder(1);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    return cursor.insertTable(rows, columns, format);
}

bool move_between_cells(QTextCursor &cursor, bool backwards)
{
    QTextTable *table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    int index = cell.row() * table->columns() + cell.column() + (backwards ? -1 : 1);
    if (index < 0)
        index = 0; // the first cell has none before it: the cursor stays in it
    if (index >= table->rows() * table->columns())
        table->appendRows(1);
    const QTextTableCell target = table->cellAt(index / table->columns(), index % table->columns());
    cursor.setPosition(target.firstCursorPosition().position());
    cursor.setPosition(target.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return true;
}

void insert_code_block(QTextCursor &cursor, const QString &language)
{
    // A fence opens a block only at the start of a line: the text around the
    // cursor keeps lines of its own, and selected lines become the block's
    // code without being retyped (pictures among them stay).
    const QString fence = QStringLiteral("```");
    QTextCursor edit(cursor.document());
    edit.beginEditBlock();
    if (cursor.hasSelection()) {
        const QTextBlock first = cursor.document()->findBlock(cursor.selectionStart());
        QTextBlock last = cursor.document()->findBlock(cursor.selectionEnd());
        // A selection ending at the start of a line leaves that line out.
        if (last != first && cursor.selectionEnd() == last.position())
            last = last.previous();
        edit.setPosition(last.position() + last.length() - 1);
        edit.insertText(QLatin1Char('\n') + fence);
        edit.setPosition(first.position());
        edit.insertText(fence + language + QLatin1Char('\n'));
        cursor.setPosition(first.position() + int(fence.size() + language.size()) + 1);
    } else {
        const QString before = cursor.positionInBlock() > 0 ? QStringLiteral("\n") : QString();
        const QString after = cursor.atBlockEnd() ? QString() : QStringLiteral("\n");
        const int at = cursor.position();
        edit.setPosition(at);
        edit.insertText(before + fence + language + QStringLiteral("\n\n") + fence + after);
        cursor.setPosition(at + int(before.size() + fence.size() + language.size()) + 1);
    }
    edit.endEditBlock();
}

bool replace_rule_line(QTextCursor &cursor)
{
    if (!MarkdownPatterns::rule_line().match(cursor.block().text().trimmed()).hasMatch())
        return false;
    cursor.beginEditBlock();
    // The marker stays the line's text, so the note keeps what was typed;
    // the block only shows a rule as well.
    QTextBlockFormat rule = cursor.blockFormat();
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    cursor.setBlockFormat(rule);
    // A new block copies the current block's format: without the rule, or a
    // second rule would follow the cursor.
    QTextBlockFormat plain = rule;
    plain.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertBlock(plain);
    cursor.endEditBlock();
    return true;
}

} // namespace FormatCommands
