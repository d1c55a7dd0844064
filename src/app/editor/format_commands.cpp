#include "editor/format_commands.h"

#include "markdown/markdown_patterns.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <QTextTableFormat>

namespace FormatCommands {

void wrap_selection(QTextCursor &cursor, const QString &start, const QString &end_marker)
{
    const QString end = end_marker.isNull() ? start : end_marker;
    if (!cursor.hasSelection()) {
        cursor.insertText(start + end);
        cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, int(end.size()));
        return;
    }
    // Only the markers are inserted or removed: the text between them, and
    // any picture in it, is never retyped.
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    const QString text = cursor.selectedText();
    QTextCursor edit(cursor.document());
    edit.beginEditBlock();
    if (text.startsWith(start) && text.endsWith(end) && text.size() >= start.size() + end.size()) {
        edit.setPosition(to - int(end.size()));
        edit.setPosition(to, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        edit.setPosition(from);
        edit.setPosition(from + int(start.size()), QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        cursor.setPosition(to - int(start.size() + end.size()));
    } else {
        edit.setPosition(to);
        edit.insertText(end);
        edit.setPosition(from);
        edit.insertText(start);
        cursor.setPosition(to + int(start.size() + end.size()));
    }
    edit.endEditBlock();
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

void insert_code_block(QTextCursor &cursor, const QString &language)
{
    const QString fence = QStringLiteral("```");
    cursor.insertText(fence + language + QStringLiteral("\n\n") + fence);
    cursor.movePosition(QTextCursor::Up);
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
