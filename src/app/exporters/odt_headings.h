#pragma once

#include <QByteArray>
#include <QHash>

// Makes the headings of an ODT that Qt's ODF writer made real headings:
// Qt 6.4 writes every block as a paragraph (<text:p>), so a word
// processor's navigator lists no heading. Qt names a block's paragraph
// style after the index of its block format ("p12"), and a heading's level
// is part of that format: the paragraphs of each heading style become
// <text:h> with their outline level, their text and style untouched.
//
// The package is read and written again with libarchive, entries in their
// order, stored uncompressed ("mimetype" must be, and libarchive sets one
// compression for a whole archive). Returns the document
// unchanged when it holds no heading or cannot be read back.
namespace OdtHeadings {

// `levels`: outline level by block format index.
QByteArray with_headings(const QByteArray &odt, const QHash<int, int> &levels);

} // namespace OdtHeadings
