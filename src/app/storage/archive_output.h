#pragma once

#include <QString>

#include <archive.h>

// libarchive's output through a descriptor we opened ourselves (our
// temporary beside the target), so that a full disk is reported in the same
// words as everywhere else in the program. `client` points at the int fd.
la_ssize_t write_archive_to_fd(archive *writer, void *client, const void *bytes, size_t length);

// The reason libarchive gives for its last failure, in words for the user.
QString archive_failure(archive *writer);
