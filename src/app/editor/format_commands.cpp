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
    if (cursor.hasSelection()) {
        const QString text = cursor.selectedText();
        if (text.startsWith(start) && text.endsWith(end) && text.size() >= start.size() + end.size())
            cursor.insertText(text.mid(start.size(), text.size() - start.size() - end.size()));
        else
            cursor.insertText(start + text + end);
        return;
    }
    cursor.insertText(start + end);
    cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, int(end.size()));
}

void toggle_header(QTextCursor &cursor, int level)
{
    // Select the line's text alone, without the separator before it.
    cursor.setPosition(cursor.block().position());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    const QString line = cursor.selectedText();
    const QString hashes(level, QLatin1Char('#'));
    const QRegularExpressionMatch match = MarkdownPatterns::heading_command().match(line);
    if (!match.hasMatch())
        cursor.insertText(hashes + QLatin1Char(' ') + line);
    else if (match.capturedLength(1) == level)
        cursor.insertText(match.captured(2));
    else
        cursor.insertText(hashes + QLatin1Char(' ') + match.captured(2));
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
