/*
 * Finds a path's folder and creates a fresh file there under a random name, for writers that build
 * a file beside the one it will replace.
 */
#include "storage/temporary_file.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>

std::string folder_of(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For example, "a/b" gives "a", "/b" gives "/", and "b" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

int create_temporary_file(const std::string &folder, const char *prefix, const char *suffix, std::string &path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Up to 100 names of eight characters drawn from 36; only EEXIST tries again, and any other
    // error returns at once with its errno.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = folder + '/' + prefix;
        for (int i = 0; i < 8; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        name += suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            path = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}
