#pragma once

#include <QImage>
#include <QString>

#include <functional>

// Finds, decodes and reduces one picture of a note. Safe on any thread: the
// image cache runs it on its pool.
class ImageLoader
{
public:
    using Processor = std::function<QImage(const QImage &)>;

    ImageLoader() = delete;

    // A null image when the picture cannot be found or decoded.
    static QImage find_and_decode(const QString &path, const Processor &processor, const QString &root_path);

    // The file the picture comes from, or an empty string. Tries the path
    // itself, then the vault's usual picture folders, then the whole vault
    // (FileManager::picture_lookup).
    static QString locate(const QString &path, const QString &root_path);

    // Decodes a tiny PNG, JPEG and SVG so Qt loads its image plugins before
    // the first note with pictures opens. Safe on any thread.
    static void warm_up();
};
