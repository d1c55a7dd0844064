#pragma once

class MarkdownTree;

// Attribute lists written after an element, "{: #id .class key=value }", turned
// into that element's HTML attributes: at the end of a heading or a table
// cell, on the last line of a paragraph, or right after an image, link,
// emphasis or code span.
namespace AttributeLists {
void apply(MarkdownTree &tree);
}
