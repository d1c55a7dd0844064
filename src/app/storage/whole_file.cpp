/*
 * Reads a file through a single descriptor: it is opened non-blocking and checked with fstat on
 * that descriptor, then read in a loop into a buffer first sized to the reported size, capped at
 * `limit`.
 */
#include "storage/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool read_whole_file(const std::string &path, std::string &buffer, int &error, std::size_t limit, struct stat *status)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        error = errno;
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    if (status)
        *status = info;
    buffer.resize(std::min(std::size_t(info.st_size), limit));
    std::size_t filled = 0;
    while (filled < limit) {
        // A file that reports size 0 is still read whole: the buffer grows by 4096 bytes each time
        // it fills, up to `limit`.
        if (filled == buffer.size())
            buffer.resize(std::min(buffer.size() + 4096, limit)); // the file grew, or reports no size
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        filled += std::size_t(got);
    }
    // Trims the buffer to the bytes actually read, so a file that shrank after fstat leaves no
    // unread tail in the result.
    buffer.resize(filled);
    ::close(fd);
    return true;
}
