#pragma once

class QTextEdit;

// Where a note's view stands, kept as the block at its top rather than in
// pixels: the editor's layout gives the blocks it has not laid out yet an
// estimated height, and a new width or font wraps the lines anew, so a pixel
// offset taken in one session points at other text in the next. A block
// number still names the same line of the note's source.
namespace ViewPlace {

// The number of the block at the top of the view (a table's first block
// when the view starts in one).
int top_block(const QTextEdit &editor);

// Puts block `number` at the top of the view, as far as the text's end
// allows, with the cursor at its start (so the first key does not scroll
// back to where the cursor was). A block the text does not have changes
// nothing.
void show_at_top(QTextEdit &editor, int number);

} // namespace ViewPlace
