#pragma once

#include <QDir>
#include <QDirIterator>
#include <QStringList>

// Every path below `folder`, hidden ones included, with its size: two
// snapshots that compare equal mean nothing was added, removed or changed
// in length.
inline QStringList snapshot(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        paths << QStringLiteral("%1 (%2)").arg(path.mid(folder.size()), QString::number(it.fileInfo().size()));
    }
    paths.sort();
    return paths;
}
