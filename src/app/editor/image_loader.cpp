/*
 * Finds a note's picture on disk, searching the vault when a root is given, then decodes it and
 * passes it through an optional processor. Any failure becomes a logged line and a null image: a
 * path that is not found, a file that is not regular, a failed decode or an exception. warm_up
 * round-trips tiny images through Qt's encoders and decoders.
 */
#include "editor/image_loader.h"

#include "base/log_line.h"
#include "storage/file_manager.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

// Decodes from memory with the format named outright, and throws with the reader's error text when
// nothing comes out.
QImage decode(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(std::string("cannot decode ") + format + ": " + reader.errorString().toStdString());
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The result of save is not checked: empty bytes then make decode throw.
    image.save(&buffer, format);
    return bytes;
}

} // namespace

QString ImageLoader::locate(const QString &path, const QString &root_path)
{
    // Without a root there is no vault to search, and an empty root would
    // make the walk start at the file-system root.
    if (root_path.isEmpty())
        return QFileInfo(path).isFile() ? path : QString();
    // A path with no file-name part, such as one ending in a separator, is given up at once rather
    // than searched for.
    if (QFileInfo(path).fileName().isEmpty())
        return QString();
    return FileManager::resolve_in_vault(root_path, path, FileManager::picture_lookup()).value_or(QString());
}

QImage ImageLoader::find_and_decode(const QString &path, const Processor &processor, const QString &root_path)
{
    try {
        const QString file = locate(path, root_path);
        if (file.isEmpty()) {
            log_line(QStringLiteral("DEBUG: Could not find image %1 - Root: %2").arg(path, root_path));
            return QImage();
        }
        // Opening a pipe or a device that merely bears the name would block
        // the pool thread for good; only regular files are read.
        QImage image;
        if (QFileInfo(file).isFile())
            image = QImage(file);
        if (image.isNull()) {
            log_line(QStringLiteral("DEBUG: Failed to load QImage from %1").arg(path));
            return QImage();
        }
        // With no processor the decoded image is returned unchanged.
        return processor ? processor(image) : image;
    } catch (const std::exception &error) {
        log_line(QStringLiteral("ERROR: Image load exception: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        log_line(QStringLiteral("ERROR: Image load exception: unknown error"));
    }
    return QImage();
}

void ImageLoader::warm_up()
{
    QImage pixel(2, 2, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    // decode throws when a format cannot be read, and warm_up lets that exception reach its
    // caller.
    decode(encode(pixel, "PNG"), "PNG");
    decode(encode(pixel, "JPEG"), "JPEG");
    decode(QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"2\">"
                             "<rect width=\"2\" height=\"2\" fill=\"#fff\"/></svg>"),
           "SVG");
}
