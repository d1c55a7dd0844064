/*
 * Keeps a note's pictures as image objects inside a QTextDocument, next to the Markdown links that
 * name them, through three free functions that share no state. image_key turns a picture's URL
 * into the string it is cached under. cursor_contains_image walks the fragments of the blocks a
 * selection spans, looking for an image format. insert_after_links finds image links of both
 * syntaxes in a range of the plain text and puts one image object, named by the link's target,
 * after each, all as one undo step.
 */
#include "editor/image_objects.h"

#include "markdown/markdown_patterns.h"

#include <QDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace ImageObjects {

QString image_key(const QUrl &url)
{
    return url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QDir::cleanPath(url.toString());
}

bool cursor_contains_image(const QTextCursor &cursor)
{
    // Anchor and position can come in either order, so the bounds are their min and max whichever
    // way the selection was made.
    const int start = std::min(cursor.anchor(), cursor.position());
    const int end = std::max(cursor.anchor(), cursor.position());
    const QTextDocument *document = cursor.document();
    const QTextBlock last = document->findBlock(end);
    for (QTextBlock block = document->findBlock(start); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A fragment counts when it overlaps [start, end): with start 10 and end 12, an image
            // at 11 of length 1 passes, since 12 > 10 and 11 < 12.
            if (fragment.isValid() && fragment.position() + fragment.length() > start && fragment.position() < end
                && fragment.charFormat().isImageFormat())
                return true;
        }
        // Stops at the block holding the selection's end, so only the touched blocks are read.
        if (block == last)
            break;
    }
    return false;
}

int insert_after_links(QTextDocument *document, int start, int end)
{
    const QString text = document->toPlainText();
    // An `end` below zero or past the text means the text's end; an empty or reversed range
    // inserts nothing.
    const int stop = end < 0 ? int(text.size()) : std::min(end, int(text.size()));
    if (start >= stop)
        return 0;
    const QString part = text.mid(start, stop - start);

    struct Link
    {
        int begin;
        int end;
        QString target;
    };
    QList<Link> links;
    for (QRegularExpressionMatchIterator it = MarkdownPatterns::image_link().globalMatch(part); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Offsets are relative to `part`, so `start` is added back to make them document
        // positions.
        links.append({start + int(m.capturedStart()), start + int(m.capturedEnd()), m.captured(1)});
    }
    for (QRegularExpressionMatchIterator it = MarkdownPatterns::wiki_image_link().globalMatch(part); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Capture 1 of a wiki link may hold "target|size"; only the part before the first "|" is
        // kept, trimmed, so "a.png | 300" names "a.png".
        links.append({start + int(m.capturedStart()), start + int(m.capturedEnd()),
                      m.captured(1).section(QLatin1Char('|'), 0, 0).trimmed()});
    }
    if (links.isEmpty())
        return 0;
    // Latest first, so every insertion leaves the earlier positions valid.
    std::stable_sort(links.begin(), links.end(), [](const Link &a, const Link &b) { return a.begin > b.begin; });

    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const Link &link : std::as_const(links)) {
        // The picture goes right at the link's end, after its closing bracket.
        cursor.setPosition(link.end);
        QTextImageFormat picture;
        picture.setName(link.target);
        cursor.insertImage(picture);
    }
    cursor.endEditBlock();
    return int(links.size());
}

} // namespace ImageObjects
