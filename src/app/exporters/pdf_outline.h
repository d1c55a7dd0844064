#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Adds an outline (the bookmarks a PDF reader lists beside the pages) to a
// PDF that Qt's writer made: Qt 6.4 writes none. The outline goes in as an
// incremental update (new objects, a catalog that names them, a cross
// reference section and trailer appended), so every byte Qt wrote stays as
// it was.
//
// Headings nest by level: a heading holds the deeper ones that follow it
// up to the next of its level or higher. Titles may hold any text.
//
// Returns the PDF unchanged when it holds no headings or when its structure
// is not the plain one Qt writes (a classic cross-reference table, a
// catalog and a page tree found by their numbers): an outline is never
// worth a document a reader cannot open.
namespace PdfOutline {

struct Heading
{
    QString title;
    int level = 1; // 1 for the top level
    int page = 0; // from 0
    double y = 0; // in points from the page's bottom, as PDF counts
};

QByteArray with_outline(const QByteArray &pdf, const QList<Heading> &headings);

} // namespace PdfOutline
