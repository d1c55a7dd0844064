#include "storage/archive_output.h"

#include "storage/system_error_text.h"

#include <cerrno>
#include <unistd.h>

la_ssize_t write_archive_to_fd(archive *writer, void *client, const void *bytes, size_t length)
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

QString archive_failure(archive *writer)
{
    const char *text = archive_error_string(writer);
    return text ? QString::fromUtf8(text) : system_error_text(archive_errno(writer));
}
