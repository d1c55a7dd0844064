#include "storage/tree_copy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

bool copy_tree(const QString &from, const QString &to, QString &error)
{
    if (!QDir().mkpath(to)) {
        error = QStringLiteral("no se pudo crear %1").arg(to);
        return false;
    }
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink())
            continue;
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(entry.filePath()));
        if (entry.isDir()) {
            if (!QDir().mkpath(target)) {
                error = QStringLiteral("no se pudo crear %1").arg(target);
                return false;
            }
        } else if (!QFile::copy(entry.filePath(), target)) {
            error = QStringLiteral("no se pudo copiar %1").arg(entry.filePath());
            return false;
        }
    }
    return true;
}
