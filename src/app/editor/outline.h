#pragma once

#include <QString>
#include <QTextBlock>

class QTextDocument;

// The note's outline: a table of contents made of header links, and the
// heading a header link leads to. Plain document reads, testable without a
// widget. Code-block states are not consulted: a "# comment" line inside a
// code block counts as a heading in both directions.
namespace Outline {

// "## Índice" and one "* [[#Title]]" line per heading, indented two spaces
// per level below the first, followed by two line feeds; a heading titled
// "índice" is left out. Empty when the note has no other heading.
QString table_of_contents(const QTextDocument *document);

// The first block whose heading text equals the target's ("#Intro" or
// "Intro"; case and surrounding spaces do not matter), or an invalid block.
QTextBlock heading_for(const QTextDocument *document, const QString &target);

// The target of the header link ("[[#Intro]]" gives "#Intro") that covers
// position `column` of `text`, or an empty string.
QString header_link_at(const QString &text, int column);

} // namespace Outline
