#pragma once

#include <QString>

class MarkdownTree;

// Gives every heading an id for links within the note ("Introducción" →
// "introduccion", repeats numbered "_1", "_2", ...; an id a heading already
// has is kept) and replaces a paragraph that is only "[TOC]" by a nested
// list of links to the headings, the way readers of Python-Markdown's table
// of contents know it.
namespace HeadingAnchors {

QString slugify(const QString &heading_text);

void apply(MarkdownTree &tree);

} // namespace HeadingAnchors
