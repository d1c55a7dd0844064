#pragma once

#include <QString>

class QTextCursor;
class QTextDocument;
class QUrl;

// The pictures of a note inside its document: image objects (U+FFFC with a
// QTextImageFormat) placed right after their links, which stay in the text.
// Plain document edits, so they can be checked without a widget.
namespace ImageObjects {

// The key under which a picture is cached: a normalised local path, or the
// address text of anything that is not a local file.
QString image_key(const QUrl &url);

// Whether the cursor's selection holds at least one image object.
bool cursor_contains_image(const QTextCursor &cursor);

// Puts an image object after every image link ("![alt](target)" and
// "![[target|size]]") that ends in the text between `start` and `end` (-1:
// the end of the document), as one undo step; returns how many it put in.
int insert_after_links(QTextDocument *document, int start = 0, int end = -1);

} // namespace ImageObjects
