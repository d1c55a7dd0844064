/*
 * Streams a list of members into a gzip-compressed pax tar archive through an ArchiveOutput, which
 * TarGzWriter::write opens with the format and filter settings and commits only after every member
 * is in. MemberWriter holds the output's libarchive handle and one reusable read buffer. It sends
 * each member, by kind, to a routine that checks the item on disk, builds a header from its stat
 * data and writes it; files then stream their bytes. Any failure returns at once without
 * committing, and the progress callback counts only files and links.
 */
#include "storage/tar_gz_writer.h"

#include "storage/archive_output.h"
#include "storage/system_error_text.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Member = TarGzWriter::Member;

// Large enough that a typical note goes in with one read.
constexpr std::size_t chunk_size = 256 * 1024;

// Owns one descriptor and closes it when it goes out of scope, so every early return in add_file
// releases the file; a negative value, as a failed open gives, is never closed. Copying is deleted
// so two owners never close the same descriptor.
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

// Holds a reference to the output, which must outlive the writer, and one chunk_size buffer that
// every file reuses, so the buffer is allocated once per archive.
class MemberWriter
{
public:
    explicit MemberWriter(const ArchiveOutput &output)
        : m_output(output)
        , m_tar(output.writer())
        , m_buffer(chunk_size)
    {
    }

    Result<void> add(const Member &member)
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
    static Failure unreadable(const Member &member, const QString &reason)
    {
        return Failure::failed(
            QStringLiteral("No se pudo leer %1: %2").arg(QFile::decodeName(member.source_path.c_str()), reason));
    }

    Failure unwritable() const { return m_output.unwritable(); }

    // Access and change times would only add a pax record to every member.
    EntryPtr header_for(const Member &member, const struct stat &info) const
    {
        // archive_entry_free releases the entry when the pointer leaves scope, which is after the
        // caller has written the header.
        EntryPtr header(archive_entry_new(), archive_entry_free);
        archive_entry_copy_stat(header.get(), &info);
        archive_entry_unset_atime(header.get());
        archive_entry_unset_ctime(header.get());
        archive_entry_unset_birthtime(header.get());
        // The archive path comes from member.name, not source_path, so where the item sits on disk
        // does not show in the archive.
        archive_entry_copy_pathname(header.get(), member.name.c_str());
        return header;
    }

    // A warning is a name that the locale cannot turn into UTF-8; the pax
    // writer then keeps its bytes as they are, which is what a backup wants.
    bool write_header(archive_entry *header) const { return archive_write_header(m_tar, header) >= ARCHIVE_WARN; }

    Result<void> add_folder(const Member &member)
    {
        struct stat info;
        // stat follows links, so a link to a folder standing in for the folder still passes;
        // anything that is not a folder is reported with the ENOTDIR text.
        if (::stat(member.source_path.c_str(), &info) != 0)
            return unreadable(member, system_error_text(errno));
        if (!S_ISDIR(info.st_mode))
            return unreadable(member, system_error_text(ENOTDIR));
        const EntryPtr header = header_for(member, info);
        // Size 0, so the header announces no data and no write_data call follows.
        archive_entry_set_size(header.get(), 0);
        if (!write_header(header.get()))
            return unwritable();
        return {};
    }

    Result<void> add_link(const Member &member)
    {
        struct stat info;
        if (::lstat(member.source_path.c_str(), &info) != 0)
            return unreadable(member, system_error_text(errno));
        if (!S_ISLNK(info.st_mode))
            return unreadable(member, QStringLiteral("ya no es un enlace simbólico"));
        // st_size is the target's length, except on file systems that report 0.
        std::string target(std::size_t(std::max<off_t>(info.st_size, 255)) + 1, '\0');
        // readlink adds no terminator and truncates silently, so a result that fills the whole
        // buffer may be cut; the buffer then doubles and the call repeats. For example, st_size
        // 300 gives a 301-byte buffer, and a 300-byte result is less than 301, so it is kept.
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
        if (!write_header(header.get()))
            return unwritable();
        return {};
    }

    Result<void> add_file(const Member &member)
    {
        // Non-blocking: a named pipe put where a note was must not hang the backup.
        const UniqueFd fd(::open(member.source_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        // O_NOFOLLOW makes a link standing where a file was fail here, and its errno is what the
        // message shows.
        if (fd.get() < 0)
            return unreadable(member, system_error_text(errno));
        struct stat info;
        // fstat on the open descriptor describes the very file that is read below, even if the
        // path is renamed in between.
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
        std::vector<char> &buffer = m_buffer;
        qint64 copied = 0;
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return unreadable(member, system_error_text(errno));
            if (got == 0)
                break;
            // Each chunk is checked before it is written, so a file that grew never writes past
            // the size in the header. For example, with st_size 1000, reads of 600 then 500 give
            // 1100 > 1000, which fails before the second write. A file that shrank ends short and
            // is caught after the loop.
            if (copied + got > info.st_size)
                return unreadable(member, changed);
            if (archive_write_data(m_tar, buffer.data(), std::size_t(got)) != got)
                return unwritable();
            copied += got;
        }
        if (copied != info.st_size)
            return unreadable(member, changed);
        // Closes the member only once all announced bytes are in.
        if (archive_write_finish_entry(m_tar) != ARCHIVE_OK)
            return unwritable();
        return {};
    }

    const ArchiveOutput &m_output;
    archive *const m_tar;
    std::vector<char> m_buffer;
};

} // namespace

Result<void> TarGzWriter::write(const std::vector<Member> &members, const QString &output_path,
                                const std::function<bool(int done, int total)> &progress)
{
    // Folders are left out of total, just as the loop below does not count them, so done reaches
    // total exactly at the final call.
    const int total = int(std::count_if(members.begin(), members.end(),
                                        [](const Member &member) { return member.kind != Member::Kind::Folder; }));
    ArchiveOutput output(output_path);
    if (Result<void> opened
        = output.open(".nodra-tar-",
                      [](archive *tar) {
                          // Sets the format, the gzip filter at level 9 and a block size equal to
                          // chunk_size; the lambda returns false as soon as any of these settings
                          // is refused.
                          return archive_write_set_format_pax(tar) == ARCHIVE_OK
                              && archive_write_add_filter_gzip(tar) == ARCHIVE_OK
                              && archive_write_set_filter_option(tar, "gzip", "compression-level", "9") == ARCHIVE_OK
                              && archive_write_set_bytes_per_block(tar, int(chunk_size)) == ARCHIVE_OK;
                      });
        !opened)
        return opened;

    MemberWriter writer(output);
    int done = 0;
    for (const Member &member : members) {
        if (member.kind != Member::Kind::Folder) {
            // Called before the member is written, with done still counting the earlier ones;
            // returning false leaves without commit.
            if (progress && !progress(done, total))
                return Failure::cancelled();
            ++done;
        }
        if (Result<void> added = writer.add(member); !added)
            return added;
    }
    // A cancel at this last call still discards the finished archive, since commit is never
    // reached.
    if (progress && !progress(total, total))
        return Failure::cancelled();
    return output.commit();
}
