#pragma once

#include <QString>

class MarkdownTree;

// Colours the code blocks of exported notes with the same lexer as the
// editor, the colours written into style attributes: the exports' rich-text
// engines know no style classes. The palette is our own light one, as the
// exports always print on white.
//
// Which lexer: the language the fence names (FenceInfo: "```python",
// "```{.python #id .x}"), or for a fence that names none and for an indented
// block, the one LanguageGuess finds; none found, the block stays plain. A
// fence naming a language the lexer lacks stays plain too. Blocks whose
// fence has an attribute list get its id and other classes on their <pre>.
// Each distinct block is coloured once across exports (ColouredCodeCache).
namespace CodeColouring {

// One block's code as the inside of <code>: escaped, with a span per
// coloured token, coloured afresh (no cache). Shield tokens of the
// renderer are never split, so they can still be swapped back after
// conversion. Unknown languages give the code escaped.
QString highlighted_html(const QString &code, const QString &language);

// Replaces every code block it colours or whose fence has attributes; other
// blocks are left to the converter, which writes them as it always has.
void apply(MarkdownTree &tree);

} // namespace CodeColouring
