#pragma once

#include <string>

// The folder part of a path as given ("." for a bare name, "/" at the root).
std::string folder_of(const std::string &path);

// Creates a new, empty file named `prefix`, random letters and `suffix` in
// `folder`, for writing a file beside the one it will replace. Exclusive
// creation never takes over an existing file; mode 0666 lets the umask apply
// as for any new file (mkstemp would force 0600 on a note or an archive). A
// short name of our own, rather than the target's name plus a suffix, stays
// within the file system's name limit however long the target's name is.
// Returns the open descriptor and sets `path`, or -1 with errno set.
int create_temporary_file(const std::string &folder, const char *prefix, const char *suffix, std::string &path);
