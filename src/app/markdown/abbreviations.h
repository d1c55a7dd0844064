#pragma once

class MarkdownTree;

// Abbreviations defined anywhere in a note with "*[HTML]: Hyper Text Markup
// Language" lines: the lines go, and every whole-word use becomes <abbr>.
namespace Abbreviations {
void apply(MarkdownTree &tree);
}
