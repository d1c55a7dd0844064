#pragma once

#include "base/result.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

// Writes folders, files and symbolic links into a gzip-compressed POSIX pax
// tar archive (compression level 9), in the order given. Folders, files and
// links keep their modes and modification times; links are stored as links.
// Names and paths are file-system bytes, stored as they are, so a name that
// is not UTF-8 survives the round trip.
//
// Each file is opened once and read through that handle: a file replaced by
// a rename meanwhile goes in whole, as it was or as it became. The archive is
// built beside `output_path` under a hidden temporary name and moved over it
// only once complete and on disk (ArchiveOutput): after a failure or a cancel, a file already
// at `output_path` is exactly as it was and no stray file is left.
class TarGzWriter
{
public:
    struct Member
    {
        enum class Kind { Folder, File, Link };
        Kind kind = Kind::File;
        std::string name; // path inside the archive; a folder's ends in "/"
        std::string source_path; // on disk
    };

    TarGzWriter() = delete;

    // progress(done, total), counting files and links, is called before each
    // of them and once after the last; returning false cancels
    // (Failure::Kind::Cancelled, no message).
    static Result<void> write(const std::vector<Member> &members, const QString &output_path,
                              const std::function<bool(int done, int total)> &progress = {});
};
