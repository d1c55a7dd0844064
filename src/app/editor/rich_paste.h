#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Pasted rich text (HTML from a browser or an office program) as Markdown,
// so that what the user sees after pasting is what the note saves: bold,
// links with their addresses, lists, tables (pipes in cells escaped) and
// pictures. A picture that comes as data rather than as an address is handed
// to `store` and written as a link to the stored file.
namespace RichPaste {

// Stores a picture's bytes under a name like `file_name` and returns the link
// target to write, or an empty string when it could not be stored.
using StorePicture = std::function<QString(const QByteArray &bytes, const QString &file_name)>;

QString html_to_markdown(const QString &html, const StorePicture &store);

} // namespace RichPaste
