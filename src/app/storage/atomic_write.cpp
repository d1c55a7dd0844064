#include "storage/atomic_write.h"

#include "storage/temporary_file.h"

#include "storage/file_name_codec.h"
#include "storage/system_error_text.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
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

// Links followed before a chain is taken for a loop, as the kernel does.
constexpr int max_links = 40;

// The file a chain of links at `path` leads to (the path itself when it is
// no link), or nothing when the chain does not end.
std::optional<std::string> final_target(std::string path)
{
    for (int hop = 0; hop < max_links; ++hop) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(std::size_t(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || std::size_t(length) >= target.size())
            return path;
        target.resize(std::size_t(length));
        path = target.front() == '/' ? target : folder_of(path) + '/' + target;
    }
    return std::nullopt;
}

std::optional<std::string> real_path(const std::string &path)
{
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// Whether `path` (which may not exist yet) lies inside `root`: its folder,
// every link resolved, is `root` or below it.
bool lies_inside(const std::string &path, const std::string &root)
{
    const std::optional<std::string> real_root = real_path(root);
    const std::optional<std::string> real_folder = real_path(folder_of(path));
    if (!real_root || !real_folder)
        return false;
    if (*real_folder == *real_root)
        return true;
    const std::string prefix = real_root->back() == '/' ? *real_root : *real_root + '/';
    return real_folder->starts_with(prefix);
}

// Whether the user may write the existing file. The superuser may write
// anything, so for it a file without any write permission counts as one
// its owner meant to keep as it is.
bool may_write(const std::string &path, const struct stat &info)
{
    if (::geteuid() == 0)
        return (info.st_mode & 0222) != 0;
    return ::access(path.c_str(), W_OK) == 0;
}

} // namespace

Result<void> write_file_atomically(const QString &path, const QByteArray &bytes, const WriteConfinement &confinement)
{
    const std::string named = FileNameCodec::encode(path);
    const std::optional<std::string> followed = confinement.follow_links ? final_target(named) : named;
    if (!followed) {
        return Failure::failed(system_error_text(ELOOP));
    }
    const std::string target = *followed;
    const std::string folder = folder_of(target);
    if (!confinement.root.isEmpty() && !lies_inside(target, FileNameCodec::encode(confinement.root))) {
        struct stat folder_info;
        return Failure::failed(::stat(folder.c_str(), &folder_info) != 0
                                   ? system_error_text(errno)
                                   : QStringLiteral("lleva fuera de la bóveda a través de un enlace"));
    }

    // A link kept as a link is replaced whole by the rename below; only
    // what the name itself is matters.
    struct stat existing;
    const bool exists
        = (confinement.follow_links ? ::stat(target.c_str(), &existing) : ::lstat(target.c_str(), &existing)) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !(S_ISLNK(existing.st_mode) && !confinement.follow_links)) {
        return Failure::failed(QStringLiteral("no es un archivo normal"));
    }
    if (exists && S_ISREG(existing.st_mode) && !may_write(target, existing)) {
        return Failure::failed(read_only_error());
    }

    std::string temporary;
    const int fd = create_temporary_file(folder, ".nodra-", "", temporary);
    if (fd < 0)
        return Failure::failed(system_error_text(errno));
    auto fail = [&](int code) -> Result<void> {
        const QString error = code == ENOSPC || code == EFBIG
            ? QStringLiteral("escritura incompleta (¿disco lleno?): %1").arg(system_error_text(code))
            : system_error_text(code);
        ::unlink(temporary.c_str());
        return Failure::failed(error);
    };

    int code = 0;
    // An existing file keeps its permissions.
    if (exists && S_ISREG(existing.st_mode) && ::fchmod(fd, existing.st_mode & 07777) != 0)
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
    return {};
}

QString read_only_error()
{
    return QStringLiteral("es de solo lectura");
}
