/*
 * Mirrors a folder tree by letting QDirIterator visit every entry beneath `from`, skipping links,
 * and recreating each one at the same relative place under `to`: folders through mkpath, files
 * through QFile::copy.
 */
#include "storage/tree_copy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

Result<void> copy_tree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to)) {
        return Failure::failed(QStringLiteral("no se pudo crear %1").arg(to));
    }
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink())
            continue;
        // The entry is mapped through its path relative to `from`: with `from` "/a", `to` "/b" and
        // entry "/a/x/n.md", the target is "/b/x/n.md".
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(entry.filePath()));
        if (entry.isDir()) {
            if (!QDir().mkpath(target)) {
                return Failure::failed(QStringLiteral("no se pudo crear %1").arg(target));
            }
        } else if (!QFile::copy(entry.filePath(), target)) {
            return Failure::failed(QStringLiteral("no se pudo copiar %1").arg(entry.filePath()));
        }
    }
    return {};
}
