#include "storage/trash.h"

#include "storage/file_name_codec.h"
#include "storage/system_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Trash {

namespace {

std::string native(const QString &path)
{
    return FileNameCodec::encode(path);
}

QString parent_of(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// Following links, as QFileInfo::isDir does in Qt's choice.
bool is_folder(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(native(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_anything(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(native(path).c_str(), &info) == 0;
}

// 0, or why the program cannot add entries to the folder at `path`.
int entry_problem(const QString &path)
{
    return ::access(native(path).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// Whether Qt's one mkdir (no parents) gives the folder `path`: it is a
// folder already, or nothing is there and its parent takes new entries.
bool can_have_folder(const QString &path)
{
    if (is_folder(path))
        return true;
    return !is_anything(path) && is_folder(parent_of(path)) && entry_problem(parent_of(path)) == 0;
}

// The file system of `path`, or of its nearest folder that exists (where
// a folder still to be made will be).
std::optional<dev_t> device_of(QString path)
{
    for (;;) {
        struct stat info
        {
        };
        if (::stat(native(path).c_str(), &info) == 0)
            return info.st_dev;
        const QString parent = parent_of(path);
        if (parent == path)
            return std::nullopt;
        path = parent;
    }
}

// The folder Qt's freedesktop trash would use for `path`, as it chooses it.
std::optional<QString> chosen_folder(const QString &path)
{
    const QStorageInfo source(path);
    if (source != QStorageInfo(QDir::home())) {
        const QString top = source.rootPath();
        const QString uid = QString::number(::getuid());
        const QString shared = top + QStringLiteral("/.Trash");
        struct stat info
        {
        };
        if (::lstat(native(shared).c_str(), &info) == 0 && !S_ISLNK(info.st_mode) && (info.st_mode & S_ISVTX)
            && S_ISDIR(info.st_mode)) {
            const QString own = shared + QLatin1Char('/') + uid;
            if (can_have_folder(own))
                return own;
        }
        const QString own = top + QStringLiteral("/.Trash-") + uid;
        if (can_have_folder(own))
            return own;
    }
    const QString data_home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt would take an empty location as the working folder: no trash of ours.
    if (data_home.isEmpty())
        return std::nullopt;
    const QString folder = QDir(data_home).filePath(QStringLiteral("Trash"));
    if (can_have_folder(folder))
        return folder;
    return std::nullopt;
}

// Why the item cannot be renamed out of its folder, if it cannot.
std::optional<QString> item_problem(const QString &path)
{
    struct stat item
    {
    };
    if (!QFileInfo::exists(path) || ::lstat(native(path).c_str(), &item) != 0)
        return system_error_text(ENOENT);
    const QString parent = parent_of(path);
    if (const int error = entry_problem(parent))
        return system_error_text(error);
    // A folder moved to another parent gets a new "..": it must be writable.
    if (S_ISDIR(item.st_mode)) {
        if (const int error = entry_problem(path))
            return system_error_text(error);
    }
    struct stat folder
    {
    };
    const uid_t user = ::geteuid();
    if (::stat(native(parent).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && user != 0 && item.st_uid != user
        && folder.st_uid != user)
        return system_error_text(EPERM);
    return std::nullopt;
}

} // namespace

Plan plan_for(const QString &absolute_path)
{
    Plan plan;
    plan.folder = chosen_folder(absolute_path);
    if (!plan.folder) {
        plan.problem = QStringLiteral("No hay papelera disponible");
        return plan;
    }
    // Only names that Qt's own encoding gives back unchanged reach the same file.
    if (QFile::encodeName(absolute_path) != QByteArray::fromStdString(native(absolute_path))) {
        plan.problem = QStringLiteral("El nombre no se puede pasar a la papelera");
        return plan;
    }
    if (const std::optional<QString> problem = item_problem(absolute_path)) {
        plan.problem = problem;
        return plan;
    }
    const QString &folder = *plan.folder;
    for (const QString &part : {QStringLiteral("files"), QStringLiteral("info")}) {
        const QString sub = folder + QLatin1Char('/') + part;
        int error = 0;
        if (is_folder(sub))
            error = entry_problem(sub);
        else if (is_anything(sub))
            error = ENOTDIR;
        else if (is_folder(folder))
            error = entry_problem(folder);
        // A folder still to be made is made by Qt, for this user alone.
        if (error) {
            plan.problem = system_error_text(error);
            return plan;
        }
    }
    // Qt renames, never copies.
    const std::optional<dev_t> trash_device = device_of(folder + QStringLiteral("/files"));
    if (!trash_device || trash_device != device_of(parent_of(absolute_path)))
        plan.problem = QStringLiteral("La papelera está en otro sistema de archivos");
    return plan;
}

std::optional<QString> move_to_trash(const QString &absolute_path)
{
    const Plan plan = plan_for(absolute_path);
    if (!plan.usable())
        return plan.problem;
    QFile item(absolute_path);
    if (item.moveToTrash())
        return std::nullopt;
    // Qt's own words (it keeps no error number); they may be empty.
    const QString why = item.errorString();
    return why.isEmpty() ? QStringLiteral("La papelera no aceptó el elemento") : why;
}

} // namespace Trash
