#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

// Where a write may land, for a file inside a folder whose contents may come
// from someone else (a shared or downloaded vault).
struct WriteConfinement
{
    // The file finally written, after every symbolic link on the way, must
    // lie inside this folder; empty allows anywhere.
    QString root;
    // A link at the path is written through to the file it leads to (a note
    // kept as a link); false replaces the link itself by the new file.
    bool follow_links = true;
};

// Replaces the file at `path` with `bytes` so that a crash, a kill or a full
// disk at any moment leaves either the old file or the new one, never a
// mixture. A link is written through to its final target (a chain of links
// too), or replaced, as `confinement` says; a target outside its root, a
// file the user may not write and anything but a regular file are refused.
// A failure says why, in Spanish, after the file's name.
Result<void> write_file_atomically(const QString &path, const QByteArray &bytes,
                                   const WriteConfinement &confinement = WriteConfinement());

// The reason write_file_atomically gives for a file the user may not write.
QString read_only_error();
