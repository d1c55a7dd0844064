#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` so that a crash, a kill or a full
// disk at any moment leaves either the old file or the new one, never a
// mixture. On failure returns false and puts the reason in `error`.
bool write_file_atomically(const QString &path, const QByteArray &bytes, QString &error);
