#include "exporters/zip_writer.h"

#include "storage/archive_output.h"
#include "storage/temporary_file.h"

#include "storage/system_error_text.h"

#include <QFile>
#include <QRandomGenerator>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Status = ZipWriter::Result::Status;

constexpr std::size_t chunk_size = 64 * 1024;

// What a write holds until it succeeds; an early return abandons the
// archive and removes the temporary file.
struct Job
{
    archive *zip = nullptr;
    int fd = -1;
    std::string temporary;

    Job() = default;
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;
    ~Job()
    {
        // Closed, not failed: libarchive frees an entry's compressor only on
        // close, and what close still writes goes to a file about to go.
        if (zip) {
            archive_write_close(zip);
            archive_write_free(zip);
        }
        if (fd >= 0)
            ::close(fd);
        if (!temporary.empty())
            ::unlink(temporary.c_str());
    }
};

struct FdCloser
{
    int fd;
    ~FdCloser() { ::close(fd); }
};

QByteArray source_of(const ZipEntry &entry)
{
    return entry.native_source.isEmpty() ? QFile::encodeName(entry.source_path) : entry.native_source;
}

bool has_native_name(const ZipEntry &entry)
{
    return !entry.native_name.isEmpty();
}

// Names are given to libarchive as UTF-8, which it writes with the UTF-8
// flag. An archive holding a name that is not UTF-8 takes every name as the
// locale's bytes instead, unconverted: the bytes on disk are what a backup
// must keep, and under the program's UTF-8 locale the other names are the
// same bytes either way.
void set_name(archive_entry *header, const ZipEntry &entry, bool native_names)
{
    if (!native_names)
        archive_entry_set_pathname_utf8(header, entry.name.toUtf8().constData());
    else
        archive_entry_copy_pathname(header,
                                    (has_native_name(entry) ? entry.native_name : entry.name.toUtf8()).constData());
}

// Returns the error to show, or an empty string once the entry is written.
QString add_file(archive *zip, const ZipEntry &entry, bool native_names, std::vector<char> &buffer,
                 const QString &output_path)
{
    const QByteArray source = source_of(entry);
    const auto unreadable = [&](const QString &reason) {
        return QStringLiteral("No se pudo leer %1: %2").arg(QFile::decodeName(source), reason);
    };
    const auto unwritable
        = [&] { return QStringLiteral("No se pudo escribir %1: %2").arg(output_path, archive_failure(zip)); };

    const int fd = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return unreadable(system_error_text(errno));
    const FdCloser closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return unreadable(system_error_text(errno));
    if (S_ISDIR(info.st_mode))
        return unreadable(system_error_text(EISDIR));
    if (!S_ISREG(info.st_mode))
        return unreadable(QStringLiteral("no es un archivo normal"));

    const std::unique_ptr<archive_entry, void (*)(archive_entry *)> header(archive_entry_new(), archive_entry_free);
    archive_entry_copy_stat(header.get(), &info);
    set_name(header.get(), entry, native_names);
    // A warning means a mangled name or lost metadata: not an exact copy.
    if (archive_write_header(zip, header.get()) != ARCHIVE_OK)
        return unwritable();

    // The header announced info.st_size bytes; a file that changes meanwhile
    // would be cut or padded in the archive without a word.
    const QString changed = QStringLiteral("el archivo cambió mientras se exportaba");
    qint64 copied = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return unreadable(system_error_text(errno));
        if (got == 0)
            break;
        if (copied + got > info.st_size)
            return unreadable(changed);
        if (archive_write_data(zip, buffer.data(), std::size_t(got)) != got)
            return unwritable();
        copied += got;
    }
    if (copied != info.st_size)
        return unreadable(changed);
    if (archive_write_finish_entry(zip) != ARCHIVE_OK)
        return unwritable();
    return QString();
}

QString add_data(archive *zip, const ZipEntry &entry, bool native_names, const QString &output_path)
{
    const auto unwritable
        = [&] { return QStringLiteral("No se pudo escribir %1: %2").arg(output_path, archive_failure(zip)); };
    const std::unique_ptr<archive_entry, void (*)(archive_entry *)> header(archive_entry_new(), archive_entry_free);
    archive_entry_set_filetype(header.get(), AE_IFREG);
    archive_entry_set_perm(header.get(), 0644);
    archive_entry_set_size(header.get(), la_int64_t(entry.data.size()));
    archive_entry_set_mtime(header.get(), std::time(nullptr), 0);
    set_name(header.get(), entry, native_names);
    if (archive_write_header(zip, header.get()) != ARCHIVE_OK)
        return unwritable();
    for (qsizetype written = 0; written < entry.data.size();) {
        const std::size_t length = std::min(chunk_size, std::size_t(entry.data.size() - written));
        if (archive_write_data(zip, entry.data.constData() + written, length) != la_ssize_t(length))
            return unwritable();
        written += qsizetype(length);
    }
    if (archive_write_finish_entry(zip) != ARCHIVE_OK)
        return unwritable();
    return QString();
}

} // namespace

ZipWriter::Result ZipWriter::write(const QList<ZipEntry> &entries, const QString &output_path,
                                   const std::function<bool(int done, int total)> &progress)
{
    const QByteArray target = QFile::encodeName(output_path);
    const std::string folder = folder_of(target.toStdString());
    const int total = int(entries.size());
    const auto unwritable = [&](const QString &reason) {
        return Result{Status::Failed, QStringLiteral("No se pudo escribir %1: %2").arg(output_path, reason)};
    };

    Job job;
    job.fd = create_temporary_file(folder, ".nodra-zip-", ".tmp", job.temporary);
    if (job.fd < 0)
        return unwritable(system_error_text(errno));
    // A replaced archive keeps its permissions.
    struct stat existing;
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode)
        && ::fchmod(job.fd, existing.st_mode & 07777) != 0)
        return unwritable(system_error_text(errno));

    const bool native_names = std::any_of(entries.begin(), entries.end(), has_native_name);
    job.zip = archive_write_new();
    if (!job.zip)
        return unwritable(system_error_text(ENOMEM));
    if (archive_write_set_format_zip(job.zip) != ARCHIVE_OK
        || archive_write_set_options(
               job.zip, native_names ? "zip:compression=deflate" : "zip:compression=deflate,zip:hdrcharset=UTF-8")
            != ARCHIVE_OK
        || archive_write_set_bytes_in_last_block(job.zip, 1) != ARCHIVE_OK
        || archive_write_open2(job.zip, &job.fd, nullptr, write_archive_to_fd, nullptr, nullptr) != ARCHIVE_OK)
        return unwritable(archive_failure(job.zip));

    std::vector<char> buffer(chunk_size);
    for (int done = 0; done < total; ++done) {
        if (progress && !progress(done, total))
            return Result{Status::Cancelled, QString()};
        const ZipEntry &entry = entries[done];
        const QString error = entry.source_path.isEmpty() && entry.native_source.isEmpty()
            ? add_data(job.zip, entry, native_names, output_path)
            : add_file(job.zip, entry, native_names, buffer, output_path);
        if (!error.isEmpty())
            return Result{Status::Failed, error};
    }
    if (progress && !progress(total, total))
        return Result{Status::Cancelled, QString()};

    if (archive_write_close(job.zip) != ARCHIVE_OK)
        return unwritable(archive_failure(job.zip));
    archive_write_free(std::exchange(job.zip, nullptr));
    if (::fsync(job.fd) != 0)
        return unwritable(system_error_text(errno));
    if (::close(std::exchange(job.fd, -1)) != 0)
        return unwritable(system_error_text(errno));
    if (::rename(job.temporary.c_str(), target.constData()) != 0)
        return unwritable(system_error_text(errno));
    job.temporary.clear();

    // The rename itself reaches the disk with the folder.
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
    return Result{Status::Written, QString()};
}
