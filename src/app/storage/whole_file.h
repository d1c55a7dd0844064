#pragma once

#include <string>

struct stat;

// Reads a regular file whole into `buffer`, on file-system names (bytes).
// Returns false with the errno in `error` when it cannot: a folder gives
// EISDIR, anything else that is not a regular file EINVAL. Opening a named
// pipe or a device called "x.md" would block, so the open is non-blocking
// and the type is checked on the open file, where it cannot change.
// Any thread may call it. With a `limit`, reads at most that many bytes
// (the start of the file).
// With `info`, also gives the open file's status (its size and time as
// they were when the reading began).
bool read_whole_file(const std::string &path, std::string &buffer, int &error, std::size_t limit = std::string::npos,
                     struct stat *info = nullptr);
