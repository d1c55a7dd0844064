#pragma once

#include <QImage>
#include <QObject>
#include <QRunnable>
#include <QString>

#include <functional>

// Carries a loader's result from its pool thread to the GUI thread.
class ImageLoaderSignals : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void finished(const QString &path, const QImage &image);
};

// Finds, decodes and reduces one picture of a note on a pool thread.
class ImageLoader : public QRunnable
{
public:
    using Processor = std::function<QImage(const QImage &)>;

    // Build on the GUI thread: the carrier is created here and must live
    // where its receivers live.
    ImageLoader(const QString &path, Processor processor, const QString &root_path);

    // Emits loader_signals->finished(path, image) exactly once, with the
    // path the task was given, not the one where the file was found.
    void run() override;

    // The task never deletes its carrier: the queued signal may still be on
    // its way when the pool deletes the task, so whoever connects to it owns
    // it and deletes it once the signal has been delivered. Not named
    // `signals`, which Qt defines as a keyword macro.
    ImageLoaderSignals *loader_signals;

    // The whole work of run(), without the signal. A null image when the
    // picture cannot be found or decoded.
    static QImage find_and_decode(const QString &path, const Processor &processor, const QString &root_path);

    // The file the picture comes from, or an empty string. Tries the path
    // itself, then the vault's usual picture folders, then the whole vault
    // (FileManager::picture_lookup).
    static QString locate(const QString &path, const QString &root_path);

    // Decodes a tiny PNG, JPEG and SVG so Qt loads its image plugins before
    // the first note with pictures opens. Safe on any thread.
    static void warm_up();

private:
    QString m_path;
    Processor m_processor;
    QString m_root_path;
};
