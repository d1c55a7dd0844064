/*
 * Reads an outside file whole, stores it through the FileManager and builds a Markdown link to the
 * stored copy. It also tests a path for picture content and pulls local paths out of dropped mime
 * data.
 */
#include "editor/attachments.h"

#include "storage/file_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace Attachments {

Outcome attach(const FileManager &store, const QString &path)
{
    QFile file(path);
    // An unreadable file stops here, before anything reaches the store, with Qt's error text as
    // the reason.
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    const QByteArray bytes = file.readAll();
    const QString name = QFileInfo(path).fileName();
    const Result<QString> stored = store.save_image(bytes, name);
    if (!stored)
        return {std::nullopt, stored.message()};
    // The link text keeps the original file name even when the store chose another. The stored
    // path gets forward slashes.
    return {QStringLiteral("[%1](%2)").arg(name, QDir::fromNativeSeparators(stored.value())), QString()};
}

bool is_picture(const QString &path)
{
    QImageReader reader(path);
    // A name ending in ".png" proves nothing; the bytes do.
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

QStringList local_files(const QMimeData &source)
{
    QStringList paths;
    if (!source.hasUrls())
        return paths;
    for (const QUrl &url : source.urls()) {
        // Non-local URLs are skipped without a message.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace Attachments
