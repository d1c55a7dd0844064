/*
 * Deletes the files that interrupted saves left behind: remove_below walks the tree under root and
 * keeps the names is_ours accepts. It unlinks each one that lstat shows to be a regular file older
 * than the limit, and logs one line per removal or error.
 */
#include "storage/leftover_temporaries.h"

#include "base/log_line.h"
#include "storage/file_name_codec.h"
#include "storage/system_error_text.h"

#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace LeftoverTemporaries {

bool is_ours(const std::string &name)
{
    return name.starts_with(".nodra-");
}

int remove_below(const QString &root, const QDateTime &older_than, const std::atomic_bool *stop)
{
    const qint64 limit = older_than.toSecsSinceEpoch();
    int removed = 0;
    // Iterative, links not followed: a vault nested deep or looping through
    // links is walked like any other.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && !(stop && stop->load())) {
        it.next();
        // The name is tested in its on-disk bytes, so the ".nodra-" prefix matches whatever bytes
        // follow it.
        const std::string name = QFile::encodeName(it.fileName()).toStdString();
        if (!is_ours(name))
            continue;
        const std::string path = FileNameCodec::encode(it.filePath());
        struct stat info;
        // lstat, not stat: a link with such a name fails S_ISREG and is skipped, never unlinked.
        // An mtime equal to the limit is kept too.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_mtime >= limit)
            continue;
        if (::unlink(path.c_str()) == 0) {
            ++removed;
            log_line(QStringLiteral("Removed a temporary file left by an interrupted save: %1").arg(it.filePath()));
        } else {
            log_line(QStringLiteral("Error removing %1: %2").arg(it.filePath(), system_error_text(errno)));
        }
    }
    return removed;
}

} // namespace LeftoverTemporaries
