#include "storage/archive_output.h"

#include "storage/system_error_text.h"
#include "storage/temporary_file.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// libarchive's output: `client` points at the int fd of our temporary.
la_ssize_t write_to_fd(archive *writer, void *client, const void *bytes, size_t length)
{
    const int fd = *static_cast<const int *>(client);
    for (;;) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written > 0)
            return written;
        if (written < 0 && errno == EINTR)
            continue;
        const int code = written < 0 ? errno : ENOSPC;
        archive_set_error(writer, code, "%s", system_error_text(code).toUtf8().constData());
        return -1;
    }
}

// The reason libarchive gives for its last failure, in words for the user.
QString archive_failure(archive *writer)
{
    const char *text = archive_error_string(writer);
    return text ? QString::fromUtf8(text) : system_error_text(archive_errno(writer));
}

} // namespace

ArchiveOutput::ArchiveOutput(const QString &output_path)
    : m_output_path(output_path)
    , m_target(QFile::encodeName(output_path).toStdString())
    , m_folder(folder_of(m_target))
{
}

ArchiveOutput::~ArchiveOutput()
{
    // Closed, not just freed: libarchive releases an entry's compressor only
    // on close, and what close still writes goes to a file about to go.
    if (m_writer) {
        archive_write_close(m_writer);
        archive_write_free(m_writer);
    }
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

Failure ArchiveOutput::unwritable(const QString &reason) const
{
    return Failure::failed(QStringLiteral("No se pudo escribir %1: %2").arg(m_output_path, reason));
}

Failure ArchiveOutput::unwritable() const
{
    return unwritable(archive_failure(m_writer));
}

Result<void> ArchiveOutput::open(const char *prefix, const std::function<bool(archive *)> &configure)
{
    m_fd = create_temporary_file(m_folder, prefix, ".tmp", m_temporary);
    if (m_fd < 0)
        return unwritable(system_error_text(errno));
    // A replaced archive keeps its permissions.
    struct stat existing;
    if (::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
        && ::fchmod(m_fd, existing.st_mode & 07777) != 0)
        return unwritable(system_error_text(errno));

    m_writer = archive_write_new();
    if (!m_writer)
        return unwritable(system_error_text(ENOMEM));
    if (!configure(m_writer) || archive_write_set_bytes_in_last_block(m_writer, 1) != ARCHIVE_OK
        || archive_write_open2(m_writer, &m_fd, nullptr, write_to_fd, nullptr, nullptr) != ARCHIVE_OK)
        return unwritable();
    return {};
}

Result<void> ArchiveOutput::commit()
{
    if (archive_write_close(m_writer) != ARCHIVE_OK)
        return unwritable();
    archive_write_free(std::exchange(m_writer, nullptr));
    if (::fsync(m_fd) != 0)
        return unwritable(system_error_text(errno));
    if (::close(std::exchange(m_fd, -1)) != 0)
        return unwritable(system_error_text(errno));
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return unwritable(system_error_text(errno));
    m_temporary.clear();

    // The rename itself reaches the disk with the folder.
    const int folder_fd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
    return {};
}
