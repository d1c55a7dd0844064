#pragma once

#include <QRegularExpression>

// The Markdown regular expressions of the editor and its highlighter,
// compiled once per process and shared (const use of a QRegularExpression is
// thread-safe). Compiling one inside highlightBlock would make every
// keystroke several times slower.
namespace MarkdownPatterns {

// "# Title": the hashes, then the text.
const QRegularExpression &heading();
// A whole line as the heading command reads it: the hashes, then any text.
const QRegularExpression &heading_command();
// "**bold**" and "*italic*": opening marker, text, closing marker.
const QRegularExpression &bold();
const QRegularExpression &italic();
// "![alt](target)": the target.
const QRegularExpression &image_link();
// "![[target]]" or "![[target|size]]": everything between the brackets.
const QRegularExpression &wiki_image_link();
// "[[#Heading]]": opening brackets, "#Heading", closing brackets.
const QRegularExpression &header_link();
// "`code`": backtick, code, backtick.
const QRegularExpression &inline_code();
// "==marked==": marker, text, marker.
const QRegularExpression &highlight();
// "~~struck~~": marker, text, marker.
const QRegularExpression &strikethrough();
// "<u>underlined</u>": opening tag, text, closing tag.
const QRegularExpression &underline();
// A task item's start, "- [ ] " or "1. [x] ": indentation, list marker, box.
const QRegularExpression &task_item();
// A line that is only a rule marker: "---", "***", "___" and longer.
const QRegularExpression &rule_line();

// Compiles every pattern now instead of at its first use; throws
// std::runtime_error for a pattern that does not compile.
void warm_up();

} // namespace MarkdownPatterns
