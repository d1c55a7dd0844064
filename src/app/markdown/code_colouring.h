#pragma once

#include <QString>

class MarkdownTree;

// Colours the code blocks of exported notes with the same lexer as the
// editor, the colours written into style attributes: the exports' rich-text
// engines know no style classes. The palette is our own light one, as the
// exports always print on white.
namespace CodeColouring {

// One block's code as the inside of <code>: escaped, with a span per
// coloured token. Placeholder tokens of the renderer are never split, so
// they can still be swapped back after conversion.
QString highlighted_html(const QString &code, const QString &language);

// Replaces every fenced block whose language the lexer knows; other blocks
// are left to the converter.
void apply(MarkdownTree &tree);

} // namespace CodeColouring
