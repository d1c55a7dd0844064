#pragma once

#include <QString>

class QTextCursor;
class QTextTable;

// The editor's formatting commands as plain edits of a cursor, so they can be
// checked on a bare QTextDocument. Each leaves `cursor` where the editor's
// own cursor should go next.
namespace FormatCommands {

// Puts `start` and `end` around the selection, or takes them off when the
// selection already carries them (inside it or just around it); the text
// stays selected, so the same command undoes it. Without a selection the
// word under the cursor is treated so; elsewhere both markers are inserted
// with the cursor between them, and a second call takes that empty pair
// back. "*" and "_" count as italic once and bold twice, so "***x***" is
// both. A null `end` means the same as `start`. One undo step.
void wrap_selection(QTextCursor &cursor, const QString &start, const QString &end = QString());

// Makes the cursor's line a heading of `level`; a heading of that level
// becomes plain text again, a heading of another level changes level.
void toggle_header(QTextCursor &cursor, int level);

// A bordered table, full width, of `rows` × `columns` empty cells.
QTextTable *insert_table(QTextCursor &cursor, int rows, int columns);

// Tab (or Shift+Tab: `backwards`) in a table: the cursor goes to the next
// (previous) cell, its text selected; Tab in the last cell adds a row first.
// False, changing nothing, when the cursor is not in a table.
bool move_between_cells(QTextCursor &cursor, bool backwards);

// A fenced code block for `language` on lines of its own, with the cursor on
// its empty line; selected lines become its code. One undo step.
void insert_code_block(QTextCursor &cursor, const QString &language);

// When the cursor's line is a rule marker ("---", "***", "___"...), shows it
// as a horizontal rule (the marker stays its text) and starts a new, plain
// line after it, as one undo step, and returns true; otherwise changes nothing.
bool replace_rule_line(QTextCursor &cursor);

} // namespace FormatCommands
