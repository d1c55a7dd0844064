#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class FileManager;
class QMimeData;

// Files from outside the vault brought into it for a note to link to.
// Plain functions over the store: "Adjuntar Archivo..." and files dropped
// on the editor share them.
namespace Attachments {

// A copy of a file in the vault and the Markdown that links to it, or why
// no copy was made (nothing was written then).
struct Outcome
{
    std::optional<QString> link;
    QString error; // ready to show after "No se pudo adjuntar el archivo: "
};

// Copies the file at `path` into the vault's pictures folder under its own
// name (never over another file: the store picks a free one) and gives
// "[name](images/stored name)".
Outcome attach(const FileManager &store, const QString &path);

// Whether the file at `path` is a picture Qt can read, judged by its
// content, not its name.
bool is_picture(const QString &path);

// The local files that mime data from a file manager names (file:// URLs),
// in its order; empty when it names none.
QStringList local_files(const QMimeData &source);

} // namespace Attachments
