#include "storage/atomic_write.h"

#include "storage/temporary_file.h"

#include "storage/file_name_codec.h"
#include "storage/system_error_text.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Returns 0 or an errno; a write cut short (full disk, size limit) fails too.
int write_all(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t got = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : ENOSPC;
        written += got;
    }
    return 0;
}

// Saving a link writes the file it points to and leaves the link itself.
std::string resolve_link(const std::string &path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    std::string target(std::size_t(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || std::size_t(length) >= target.size())
        return path;
    target.resize(std::size_t(length));
    return target.front() == '/' ? target : folder_of(path) + '/' + target;
}

} // namespace

bool write_file_atomically(const QString &path, const QByteArray &bytes, QString &error)
{
    const std::string target = resolve_link(FileNameCodec::encode(path));
    const std::string folder = folder_of(target);

    struct stat existing;
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        error = QStringLiteral("no es un archivo normal");
        return false;
    }

    std::string temporary;
    const int fd = create_temporary_file(folder, ".nodra-", "", temporary);
    if (fd < 0) {
        error = system_error_text(errno);
        return false;
    }
    auto fail = [&](int code) {
        error = code == ENOSPC || code == EFBIG
            ? QStringLiteral("escritura incompleta (¿disco lleno?): %1").arg(system_error_text(code))
            : system_error_text(code);
        ::unlink(temporary.c_str());
        return false;
    };

    int code = 0;
    // An existing file keeps its permissions.
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        code = errno;
    if (code == 0)
        code = write_all(fd, bytes);
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0)
        return fail(code);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno);

    // The rename itself reaches the disk with the folder.
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
    return true;
}
