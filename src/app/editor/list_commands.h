#pragma once

#include <QString>

#include <optional>

class QTextCursor;
class QTextDocument;

// What the editor does with list items on Enter, Tab and a click on a task's
// box, as plain edits of a cursor (see FormatCommands). Each edit is one undo
// step; a function that returns false has changed nothing.
namespace ListCommands {

// A list item's line: "  - text", "3. text", "- [x] text"...
struct Item
{
    int indent = 0; // white space before the marker
    QString marker; // "-", "*", "+", "3." or "3)"
    int content_start = 0; // where the text begins, after the box of a task
    int box_start = -1; // the "[" of a task's box, or -1
    bool done = false; // a task's box holds an "x"
};

std::optional<Item> item_of(const QString &line);

// Enter with the cursor in an item's text: a new item of the same kind
// follows (a number one higher, an open box for a task), taking the text
// after the cursor. Enter on an item with no text ends the list: its marker
// goes and the line stays, empty.
bool continue_item(QTextCursor &cursor);

// Tab (or Shift+Tab: `outdent`) on list items: the cursor's line, or every
// line the selection touches, moves one level in (under the item above) or
// out (to its parent's level). False when none of those lines is an item.
bool shift_items(QTextCursor &cursor, bool outdent);

// Ticks or clears the box of the task whose "[" is at `position`.
bool toggle_task(QTextDocument &document, int position);

} // namespace ListCommands
