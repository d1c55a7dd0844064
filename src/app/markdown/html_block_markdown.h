#pragma once

#include <QString>

// Markdown inside HTML blocks: a block element opened on a line of its own
// with markdown="1" (or "block") holds Markdown, as in PHP Markdown Extra.
// cmark-gfm takes everything from an HTML block's opening line to the next
// blank line as raw HTML, so the tags are given lines of their own with a
// blank line inside each: what is between them is then read as Markdown.
//
// The markdown attribute is dropped from the tag; the tag's other
// attributes, the element's nesting and every other line stay as written.
// Fenced code is never looked into. An element left open runs to the end of
// the note.
namespace HtmlBlockMarkdown {

QString open_up(const QString &markdown);

} // namespace HtmlBlockMarkdown
