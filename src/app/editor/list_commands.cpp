#include "editor/list_commands.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace ListCommands {

namespace {

// An item's start: indentation, marker, the spaces after it (none when the
// line ends there), and the box of a task.
const QRegularExpression &item_pattern()
{
    static const QRegularExpression pattern = [] {
        QRegularExpression compiled(
            QStringLiteral(R"(^([ \t]*)([-*+]|(\d{1,9})[.)])[ \t]+(?:(\[[ xX]\])(?:[ \t]|$))?)"));
        compiled.optimize();
        return compiled;
    }();
    return pattern;
}

QString next_marker(const QString &marker)
{
    if (marker.size() == 1)
        return marker;
    return QString::number(marker.chopped(1).toLongLong() + 1) + marker.back();
}

// The width of a level under `item`: where its marker's text begins, so a
// nested item stays inside the item above as Markdown reads it.
int level_width(const Item &item)
{
    return int(item.marker.size()) + 1;
}

} // namespace

std::optional<Item> item_of(const QString &line)
{
    const QRegularExpressionMatch match = item_pattern().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    // "- - -" and "* * *" are rules, not items.
    QString compact = line;
    compact.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    if (compact.size() >= 3 && compact.count(compact.at(0)) == compact.size())
        return std::nullopt;
    Item item;
    item.indent = int(match.capturedLength(1));
    item.marker = match.captured(2);
    item.content_start = int(match.capturedEnd());
    if (match.capturedLength(4) > 0) {
        item.box_start = int(match.capturedStart(4));
        item.done = match.captured(4).at(1) != QLatin1Char(' ');
    }
    return item;
}

bool continue_item(QTextCursor &cursor)
{
    if (cursor.hasSelection())
        return false;
    const QTextBlock block = cursor.block();
    const QString line = block.text();
    const std::optional<Item> item = item_of(line);
    const int at = cursor.positionInBlock();
    // Before the text (on the marker, or in the indentation) Enter is a plain new line.
    if (!item || at < item->content_start)
        return false;
    QTextCursor edit(block);
    edit.beginEditBlock();
    if (line.mid(item->content_start).trimmed().isEmpty()) {
        edit.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        edit.endEditBlock();
        cursor.setPosition(block.position());
        return true;
    }
    QString start = line.left(item->indent) + next_marker(item->marker) + QLatin1Char(' ');
    if (item->box_start >= 0)
        start += QStringLiteral("[ ] ");
    // The text after the cursor moves to the new item, without the spaces
    // that separated it.
    edit.setPosition(block.position() + at);
    int rest = at;
    while (rest < line.size() && line.at(rest).isSpace())
        ++rest;
    edit.setPosition(block.position() + rest, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.insertBlock();
    edit.insertText(start);
    edit.endEditBlock();
    cursor.setPosition(edit.position());
    return true;
}

bool shift_items(QTextCursor &cursor, bool outdent)
{
    QTextDocument *document = cursor.document();
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    QTextBlock last = document->findBlock(cursor.selectionEnd());
    if (last != first && cursor.hasSelection() && cursor.selectionEnd() == last.position())
        last = last.previous();
    const std::optional<Item> lead = item_of(first.text());
    if (!lead)
        return false;

    // The step is decided by the first line and applied to every item line,
    // so a selected sub-list keeps its shape.
    int step = level_width(*lead);
    const QTextBlock above = first.previous();
    if (!outdent) {
        // Under the nearest item above at the same level, one level deeper.
        for (QTextBlock block = above; block.isValid(); block = block.previous()) {
            const std::optional<Item> candidate = item_of(block.text());
            if (!candidate || candidate->indent < lead->indent)
                break;
            if (candidate->indent == lead->indent) {
                step = level_width(*candidate);
                break;
            }
        }
    } else {
        if (lead->indent == 0)
            return true; // already at the outermost level: nothing moves, nothing else happens
        step = lead->indent;
        for (QTextBlock block = above; block.isValid(); block = block.previous()) {
            const std::optional<Item> candidate = item_of(block.text());
            if (!candidate)
                break;
            if (candidate->indent < lead->indent) {
                step = lead->indent - candidate->indent;
                break;
            }
        }
    }

    QTextCursor edit(document);
    edit.beginEditBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (const std::optional<Item> item = item_of(block.text())) {
            edit.setPosition(block.position());
            if (outdent) {
                edit.setPosition(block.position() + std::min(step, item->indent), QTextCursor::KeepAnchor);
                edit.removeSelectedText();
            } else {
                edit.insertText(QString(step, QLatin1Char(' ')));
            }
        }
        if (block == last)
            break;
    }
    edit.endEditBlock();
    return true;
}

bool toggle_task(QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    const std::optional<Item> item = item_of(block.text());
    if (!item || item->box_start < 0 || block.position() + item->box_start != position)
        return false;
    QTextCursor edit(&document);
    edit.setPosition(position + 1);
    edit.setPosition(position + 2, QTextCursor::KeepAnchor);
    edit.insertText(item->done ? QStringLiteral(" ") : QStringLiteral("x"));
    return true;
}

} // namespace ListCommands
