#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct ZipEntry
{
    QString name; // path inside the archive, stored as given
    QString source_path; // file on disk
    // The content itself when source_path is empty, stored as a regular file
    // (rw-r--r--) dated now: documents built in memory need no file first.
    QByteArray data = {};
    // A file whose path on disk is not UTF-8 has no exact QString form: the
    // bytes of its path and of its name in the archive then stand in for
    // source_path and name, and are kept as they are.
    QByteArray native_source = {};
    QByteArray native_name = {};
};

// Packs files, or bytes held in memory, into a ZIP archive (deflate, UTF-8
// names) for export, in the order given.
// The archive is built beside `output_path` under a temporary name and moved
// over it only once complete and on disk (ArchiveOutput): after a failure or
// a cancel, a file already at `output_path` is exactly as it was and no stray
// file is left.
class ZipWriter
{
public:
    ZipWriter() = delete;

    // progress(done, total) is called before each entry and once after the
    // last; returning false cancels (Failure::Kind::Cancelled, no message).
    static Result<void> write(const QList<ZipEntry> &entries, const QString &output_path,
                              const std::function<bool(int done, int total)> &progress = {});
};
