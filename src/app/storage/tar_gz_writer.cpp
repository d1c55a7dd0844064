#include "storage/tar_gz_writer.h"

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
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using Status = TarGzWriter::Result::Status;
using Member = TarGzWriter::Member;

// Large enough that a typical note goes in with one read.
constexpr std::size_t chunk_size = 256 * 1024;

class UniqueFd
{
public:
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return m_fd; }

private:
    int m_fd;
};

using EntryPtr = std::unique_ptr<archive_entry, void (*)(archive_entry *)>;

// What a write holds until it succeeds; an early return abandons the
// archive and removes the temporary file.
struct Job
{
    archive *tar = nullptr;
    int fd = -1;
    std::string temporary;
    std::vector<char> buffer;

    Job() = default;
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;
    ~Job()
    {
        // Closed, not just freed: libarchive releases the compressor only on
        // close, and what close still writes goes to a file about to go.
        if (tar) {
            archive_write_close(tar);
            archive_write_free(tar);
        }
        if (fd >= 0)
            ::close(fd);
        if (!temporary.empty())
            ::unlink(temporary.c_str());
    }
};

class MemberWriter
{
public:
    MemberWriter(Job &job, const QString &output_path)
        : m_job(job)
        , m_output_path(output_path)
    {
    }

    // Each returns the error to show, or an empty string once the member is in.
    QString add(const Member &member)
    {
        switch (member.kind) {
        case Member::Kind::Folder:
            return add_folder(member);
        case Member::Kind::Link:
            return add_link(member);
        case Member::Kind::File:
            break;
        }
        return add_file(member);
    }

private:
    QString unreadable(const Member &member, const QString &reason) const
    {
        return QStringLiteral("No se pudo leer %1: %2").arg(QFile::decodeName(member.source_path.c_str()), reason);
    }

    QString unwritable() const
    {
        return QStringLiteral("No se pudo escribir %1: %2").arg(m_output_path, archive_failure(m_job.tar));
    }

    // Access and change times would only add a pax record to every member.
    EntryPtr header_for(const Member &member, const struct stat &info) const
    {
        EntryPtr header(archive_entry_new(), archive_entry_free);
        archive_entry_copy_stat(header.get(), &info);
        archive_entry_unset_atime(header.get());
        archive_entry_unset_ctime(header.get());
        archive_entry_unset_birthtime(header.get());
        archive_entry_copy_pathname(header.get(), member.name.c_str());
        return header;
    }

    // A warning is a name that the locale cannot turn into UTF-8; the pax
    // writer then keeps its bytes as they are, which is what a backup wants.
    bool write_header(archive_entry *header) const { return archive_write_header(m_job.tar, header) >= ARCHIVE_WARN; }

    QString add_folder(const Member &member)
    {
        struct stat info;
        if (::stat(member.source_path.c_str(), &info) != 0)
            return unreadable(member, system_error_text(errno));
        if (!S_ISDIR(info.st_mode))
            return unreadable(member, system_error_text(ENOTDIR));
        const EntryPtr header = header_for(member, info);
        archive_entry_set_size(header.get(), 0);
        return write_header(header.get()) ? QString() : unwritable();
    }

    QString add_link(const Member &member)
    {
        struct stat info;
        if (::lstat(member.source_path.c_str(), &info) != 0)
            return unreadable(member, system_error_text(errno));
        if (!S_ISLNK(info.st_mode))
            return unreadable(member, QStringLiteral("ya no es un enlace simbólico"));
        // st_size is the target's length, except on file systems that report 0.
        std::string target(std::size_t(std::max<off_t>(info.st_size, 255)) + 1, '\0');
        for (;;) {
            const ssize_t length = ::readlink(member.source_path.c_str(), target.data(), target.size());
            if (length < 0)
                return unreadable(member, system_error_text(errno));
            if (std::size_t(length) < target.size()) {
                target.resize(std::size_t(length));
                break;
            }
            target.resize(target.size() * 2);
        }
        const EntryPtr header = header_for(member, info);
        archive_entry_copy_symlink(header.get(), target.c_str());
        archive_entry_set_size(header.get(), 0);
        return write_header(header.get()) ? QString() : unwritable();
    }

    QString add_file(const Member &member)
    {
        // Non-blocking: a named pipe put where a note was must not hang the backup.
        const UniqueFd fd(::open(member.source_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (fd.get() < 0)
            return unreadable(member, system_error_text(errno));
        struct stat info;
        if (::fstat(fd.get(), &info) != 0)
            return unreadable(member, system_error_text(errno));
        if (!S_ISREG(info.st_mode))
            return unreadable(member, QStringLiteral("no es un archivo normal"));

        const EntryPtr header = header_for(member, info);
        if (!write_header(header.get()))
            return unwritable();

        // The header announced info.st_size bytes; a file written in place
        // meanwhile would be cut or padded in the archive without a word.
        const QString changed = QStringLiteral("el archivo cambió mientras se respaldaba");
        std::vector<char> &buffer = m_job.buffer;
        qint64 copied = 0;
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return unreadable(member, system_error_text(errno));
            if (got == 0)
                break;
            if (copied + got > info.st_size)
                return unreadable(member, changed);
            if (archive_write_data(m_job.tar, buffer.data(), std::size_t(got)) != got)
                return unwritable();
            copied += got;
        }
        if (copied != info.st_size)
            return unreadable(member, changed);
        if (archive_write_finish_entry(m_job.tar) != ARCHIVE_OK)
            return unwritable();
        return QString();
    }

    Job &m_job;
    const QString &m_output_path;
};

} // namespace

TarGzWriter::Result TarGzWriter::write(const std::vector<Member> &members, const QString &output_path,
                                       const std::function<bool(int done, int total)> &progress)
{
    const std::string target = QFile::encodeName(output_path).toStdString();
    const std::string folder = folder_of(target);
    const int total = int(std::count_if(members.begin(), members.end(),
                                        [](const Member &member) { return member.kind != Member::Kind::Folder; }));
    const auto unwritable = [&](const QString &reason) {
        return Result{Status::Failed, QStringLiteral("No se pudo escribir %1: %2").arg(output_path, reason)};
    };

    Job job;
    job.fd = create_temporary_file(folder, ".nodra-tar-", ".tmp", job.temporary);
    if (job.fd < 0)
        return unwritable(system_error_text(errno));
    // A replaced archive keeps its permissions.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
        && ::fchmod(job.fd, existing.st_mode & 07777) != 0)
        return unwritable(system_error_text(errno));

    job.tar = archive_write_new();
    if (!job.tar)
        return unwritable(system_error_text(ENOMEM));
    if (archive_write_set_format_pax(job.tar) != ARCHIVE_OK || archive_write_add_filter_gzip(job.tar) != ARCHIVE_OK
        || archive_write_set_filter_option(job.tar, "gzip", "compression-level", "9") != ARCHIVE_OK
        || archive_write_set_bytes_per_block(job.tar, int(chunk_size)) != ARCHIVE_OK
        || archive_write_set_bytes_in_last_block(job.tar, 1) != ARCHIVE_OK
        || archive_write_open2(job.tar, &job.fd, nullptr, write_archive_to_fd, nullptr, nullptr) != ARCHIVE_OK)
        return unwritable(archive_failure(job.tar));

    job.buffer.resize(chunk_size);
    MemberWriter writer(job, output_path);
    int done = 0;
    for (const Member &member : members) {
        if (member.kind != Member::Kind::Folder) {
            if (progress && !progress(done, total))
                return Result{Status::Cancelled, QString()};
            ++done;
        }
        const QString error = writer.add(member);
        if (!error.isEmpty())
            return Result{Status::Failed, error};
    }
    if (progress && !progress(total, total))
        return Result{Status::Cancelled, QString()};

    if (archive_write_close(job.tar) != ARCHIVE_OK)
        return unwritable(archive_failure(job.tar));
    archive_write_free(std::exchange(job.tar, nullptr));
    if (::fsync(job.fd) != 0)
        return unwritable(system_error_text(errno));
    if (::close(std::exchange(job.fd, -1)) != 0)
        return unwritable(system_error_text(errno));
    if (::rename(job.temporary.c_str(), target.c_str()) != 0)
        return unwritable(system_error_text(errno));
    job.temporary.clear();

    // The rename itself reaches the disk with the folder.
    const UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.get() >= 0)
        ::fsync(folder_fd.get());
    return Result{Status::Written, QString()};
}
