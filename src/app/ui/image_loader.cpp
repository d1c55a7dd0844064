#include "ui/image_loader.h"

#include "storage/vault_walker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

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
    image.save(&buffer, format);
    return bytes;
}

// Several loaders print at once: one write per line keeps their lines whole.
void trace(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

} // namespace

ImageLoader::ImageLoader(const QString &path, Processor processor, const QString &root_path)
    : loader_signals(new ImageLoaderSignals)
    , m_path(path)
    , m_processor(std::move(processor))
    , m_root_path(root_path)
{
}

void ImageLoader::run()
{
    const QImage image = find_and_decode(m_path, m_processor, m_root_path);
    Q_EMIT loader_signals->finished(m_path, image);
}

QString ImageLoader::locate(const QString &path, const QString &root_path)
{
    if (QFileInfo(path).isFile())
        return path;
    // Without a root there is no vault to search, and an empty root would
    // make the walk below start at the file-system root.
    if (root_path.isEmpty())
        return QString();
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return QString();

    const QDir root(root_path);
    for (const QString &folder : {QStringLiteral("images"), QStringLiteral("adjuntos"), QStringLiteral("Adjuntos"),
                                 QStringLiteral("assets")}) {
        const QString candidate = root.filePath(folder + QLatin1Char('/') + name);
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    const QString beside_root = root.filePath(name);
    if (QFileInfo(beside_root).isFile())
        return beside_root;

    // Any entry with the name counts, as the vault lists it; whether it holds
    // a picture is for the decoder to find out.
    const std::string wanted = QFile::encodeName(name).toStdString();
    std::string found;
    VaultWalker::walk(QFile::encodeName(root_path).toStdString(),
                      [&](const std::string &folder, const std::vector<std::string> &files) {
                          if (std::find(files.begin(), files.end(), wanted) == files.end())
                              return true;
                          found = folder + wanted;
                          return false;
                      });
    return QFile::decodeName(QByteArray::fromStdString(found));
}

QImage ImageLoader::find_and_decode(const QString &path, const Processor &processor, const QString &root_path)
{
    try {
        const QString file = locate(path, root_path);
        if (file.isEmpty()) {
            trace(QStringLiteral("DEBUG: Could not find image %1 - Root: %2").arg(path, root_path));
            return QImage();
        }
        // Opening a pipe or a device that merely bears the name would block
        // the pool thread for good; only regular files are read.
        QImage image;
        if (QFileInfo(file).isFile())
            image = QImage(file);
        if (image.isNull()) {
            trace(QStringLiteral("DEBUG: Failed to load QImage from %1").arg(path));
            return QImage();
        }
        return processor ? processor(image) : image;
    } catch (const std::exception &error) {
        trace(QStringLiteral("ERROR: Image load exception: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        trace(QStringLiteral("ERROR: Image load exception: unknown error"));
    }
    return QImage();
}

void ImageLoader::warm_up()
{
    QImage pixel(2, 2, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    decode(encode(pixel, "PNG"), "PNG");
    decode(encode(pixel, "JPEG"), "JPEG");
    decode(QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"2\">"
                             "<rect width=\"2\" height=\"2\" fill=\"#fff\"/></svg>"),
           "SVG");
}
