/*
 * Builds a ZIP export through libarchive. write decides once, from all the entries, whether names
 * go in as UTF-8 or as raw bytes, opens an ArchiveOutput set to ZIP with deflate, then adds the
 * entries in order: from memory through add_data, or from disk through add_file with one reused
 * read buffer. The first failure or cancel returns before commit.
 */
#include "storage/zip_writer.h"

#include "storage/archive_output.h"
#include "storage/system_error_text.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t chunk_size = 64 * 1024;

struct FdCloser
{
    int fd;
    ~FdCloser() { ::close(fd); }
};

QByteArray source_of(const ZipEntry &entry)
{
    // The raw path bytes win over source_path, which is encoded as a file-system name only when no
    // raw bytes are given.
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
    // In native mode an entry without raw name bytes still gives the UTF-8 bytes of its QString
    // name, stored unconverted like the rest.
    if (!native_names)
        archive_entry_set_pathname_utf8(header, entry.name.toUtf8().constData());
    else
        archive_entry_copy_pathname(header,
                                    (has_native_name(entry) ? entry.native_name : entry.name.toUtf8()).constData());
}

Result<void> add_file(const ArchiveOutput &output, const ZipEntry &entry, bool native_names, std::vector<char> &buffer)
{
    archive *zip = output.writer();
    const QByteArray source = source_of(entry);
    const auto unreadable = [&](const QString &reason) {
        return Failure::failed(QStringLiteral("No se pudo leer %1: %2").arg(QFile::decodeName(source), reason));
    };
    const auto unwritable = [&] { return output.unwritable(); };

    const int fd = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return unreadable(system_error_text(errno));
    const FdCloser closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return unreadable(system_error_text(errno));
    // A folder is reported with the system's text for EISDIR, and any other type that is not a
    // regular file, such as a pipe or a device, with a fixed message.
    if (S_ISDIR(info.st_mode))
        return unreadable(system_error_text(EISDIR));
    if (!S_ISREG(info.st_mode))
        return unreadable(QStringLiteral("no es un archivo normal"));

    const std::unique_ptr<archive_entry, void (*)(archive_entry *)> header(archive_entry_new(), archive_entry_free);
    // Size, mode and times come from fstat on the open descriptor, so the header's size is the one
    // the read loop below checks against.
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
        // Checked before writing: with st_size 100, reads of 64 and then 40 would reach 104, so
        // the entry fails instead of sending the extra bytes.
        if (copied + got > info.st_size)
            return unreadable(changed);
        if (archive_write_data(zip, buffer.data(), std::size_t(got)) != got)
            return unwritable();
        copied += got;
    }
    // The file shrank: announcing 100 bytes but reading 90 ends the entry here.
    if (copied != info.st_size)
        return unreadable(changed);
    if (archive_write_finish_entry(zip) != ARCHIVE_OK)
        return unwritable();
    return {};
}

Result<void> add_data(const ArchiveOutput &output, const ZipEntry &entry, bool native_names)
{
    archive *zip = output.writer();
    const auto unwritable = [&] { return output.unwritable(); };
    const std::unique_ptr<archive_entry, void (*)(archive_entry *)> header(archive_entry_new(), archive_entry_free);
    // An in-memory entry has no file to copy status from, so its type, permissions, size and
    // current time are set by hand.
    archive_entry_set_filetype(header.get(), AE_IFREG);
    archive_entry_set_perm(header.get(), 0644);
    archive_entry_set_size(header.get(), la_int64_t(entry.data.size()));
    archive_entry_set_mtime(header.get(), std::time(nullptr), 0);
    set_name(header.get(), entry, native_names);
    if (archive_write_header(zip, header.get()) != ARCHIVE_OK)
        return unwritable();
    for (qsizetype written = 0; written < entry.data.size();) {
        // Example: 150 KiB of data goes out in slices of 64, 64 and 22 KiB.
        const std::size_t length = std::min(chunk_size, std::size_t(entry.data.size() - written));
        if (archive_write_data(zip, entry.data.constData() + written, length) != la_ssize_t(length))
            return unwritable();
        written += qsizetype(length);
    }
    if (archive_write_finish_entry(zip) != ARCHIVE_OK)
        return unwritable();
    return {};
}

} // namespace

Result<void> ZipWriter::write(const QList<ZipEntry> &entries, const QString &output_path,
                              const std::function<bool(int done, int total)> &progress)
{
    const int total = int(entries.size());
    // A single entry with raw name bytes switches every name in the archive to raw bytes.
    const bool native_names = std::any_of(entries.begin(), entries.end(), has_native_name);
    ArchiveOutput output(output_path);
    if (Result<void> opened = output.open(".nodra-zip-",
                                          [native_names](archive *zip) {
                                              // The UTF-8 header charset is requested only when
                                              // every name is UTF-8; in native mode it is left out
                                              // so that raw bytes are not marked as UTF-8.
                                              return archive_write_set_format_zip(zip) == ARCHIVE_OK
                                                  && archive_write_set_options(
                                                         zip,
                                                         native_names ? "zip:compression=deflate"
                                                                      : "zip:compression=deflate,zip:hdrcharset=UTF-8")
                                                  == ARCHIVE_OK;
                                          });
        !opened)
        return opened;

    std::vector<char> buffer(chunk_size);
    for (int done = 0; done < total; ++done) {
        // With three entries, progress sees (0,3), (1,3) and (2,3), then (3,3) after the loop.
        if (progress && !progress(done, total))
            return Failure::cancelled();
        const ZipEntry &entry = entries[done];
        // An entry with neither a source path nor raw source bytes is written from `data`; empty
        // data makes an empty file.
        Result<void> added = entry.source_path.isEmpty() && entry.native_source.isEmpty()
            ? add_data(output, entry, native_names)
            : add_file(output, entry, native_names, buffer);
        if (!added)
            return added;
    }
    if (progress && !progress(total, total))
        return Failure::cancelled();
    return output.commit();
}
