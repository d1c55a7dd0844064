/*
 * Joins "assets/" and the relative path onto the folder of the running executable.
 */
#include "base/asset_paths.h"

#include <QCoreApplication>
#include <QDir>

QString asset_path(const QString &relative_path)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/") + relative_path);
}
