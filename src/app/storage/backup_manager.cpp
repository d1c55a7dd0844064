#include "storage/backup_manager.h"

#include "storage/leftover_temporaries.h"

#include "base/log_line.h"
#include "storage/password_zip.h"
#include "storage/system_error_text.h"
#include "storage/tar_gz_writer.h"
#include "storage/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Member = TarGzWriter::Member;

const QString cancelled_message = QStringLiteral("Respaldo cancelado: no se escribió ningún archivo.");

// Where the output file sits, by folder identity rather than by path, so
// that the walk recognises it however the two paths were spelt.
struct OutputSpot
{
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
};

OutputSpot output_spot(const QString &output_path)
{
    const QFileInfo output(output_path);
    OutputSpot spot;
    struct stat folder;
    if (::stat(QFile::encodeName(output.absolutePath()).constData(), &folder) == 0) {
        spot.known = true;
        spot.device = folder.st_dev;
        spot.inode = folder.st_ino;
        spot.name = QFile::encodeName(output.fileName()).toStdString();
    }
    return spot;
}

class VaultListing
{
public:
    explicit VaultListing(OutputSpot skip)
        : m_skip(std::move(skip))
    {
    }

    // Every folder, file and link below `root` depth-first, each folder's
    // entries in name (byte) order, the root folder first as `root_name`/.
    // Links are not followed and special files (pipes, sockets, devices) are
    // left out.
    Result<void> list(const std::string &root, const std::string &root_name)
    {
        m_members.push_back({Member::Kind::Folder, root_name + '/', root});
        return list_folder(root, root_name + '/');
    }

    std::vector<Member> &members() { return m_members; }

private:
    // Unlike the search's walk, an unreadable folder fails the backup: a
    // backup silently missing a folder is worse than none.
    Result<void> list_folder(const std::string &folder, const std::string &prefix)
    {
        const auto unreadable = [&](int error) {
            return Failure::failed(QStringLiteral("No se pudo leer %1: %2")
                                       .arg(QFile::decodeName(folder.c_str()), system_error_text(error)));
        };
        const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_fd < 0)
            return unreadable(errno);
        DIR *dir = ::fdopendir(folder_fd);
        if (!dir) {
            const int error = errno;
            ::close(folder_fd);
            return unreadable(error);
        }
        std::unique_ptr<DIR, int (*)(DIR *)> closer(dir, ::closedir);
        struct stat self;
        if (::fstat(folder_fd, &self) != 0)
            return unreadable(errno);
        const bool holds_output = m_skip.known && self.st_dev == m_skip.device && self.st_ino == m_skip.inode;

        struct Found
        {
            std::string name;
            Member::Kind kind;
        };
        std::vector<Found> found;
        for (;;) {
            // Only errno tells the end of the folder from a failing disk.
            errno = 0;
            const dirent *entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    return unreadable(errno);
                break;
            }
            const std::string_view name(entry->d_name);
            if (name == "." || name == ".." || (holds_output && name == m_skip.name))
                continue;

            struct stat info;
            if (::fstatat(folder_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) // deleted since it was listed
                    continue;
                return Failure::failed(
                    QStringLiteral("No se pudo leer %1: %2")
                        .arg(QFile::decodeName((folder + '/' + entry->d_name).c_str()), system_error_text(errno)));
            }
            // A save's temporary, left by a kill or still being written: not a note.
            if (S_ISREG(info.st_mode) && LeftoverTemporaries::is_ours(std::string(name)))
                continue;
            if (S_ISDIR(info.st_mode))
                found.push_back({std::string(name), Member::Kind::Folder});
            else if (S_ISREG(info.st_mode))
                found.push_back({std::string(name), Member::Kind::File});
            else if (S_ISLNK(info.st_mode))
                found.push_back({std::string(name), Member::Kind::Link});
        }
        // Closed before going down, so that a deep vault holds one folder open at a time.
        closer.reset();
        std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.name < b.name; });

        for (const Found &item : found) {
            const std::string path = folder + '/' + item.name;
            if (item.kind != Member::Kind::Folder) {
                m_members.push_back({item.kind, prefix + item.name, path});
                continue;
            }
            m_members.push_back({Member::Kind::Folder, prefix + item.name + '/', path});
            if (Result<void> listed = list_folder(path, prefix + item.name + '/'); !listed)
                return listed;
        }
        return {};
    }

    const OutputSpot m_skip;
    std::vector<Member> m_members;
};

Failure failed(const QString &message)
{
    log_line(QStringLiteral("Error creating backup: %1").arg(message));
    return Failure::failed(message);
}

// What a backup's writer made of it, in the words the user is shown.
Result<QString> outcome(const Result<void> &written, const QString &written_message)
{
    if (written)
        return written_message;
    if (written.cancelled())
        return Failure::cancelled(cancelled_message);
    return failed(written.message());
}

// Every member of the backup (VaultListing), or why the vault cannot be read.
Result<std::vector<Member>> list_vault(const QString &vault_path, const QString &output_path)
{
    VaultListing listing(output_spot(output_path));
    const Result<void> listed = listing.list(QFile::encodeName(vault_path).toStdString(),
                                             QFile::encodeName(QFileInfo(vault_path).fileName()).toStdString());
    if (!listed)
        return failed(listed.message());
    return std::move(listing.members());
}

bool is_regular_file(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

BackupManager::BackupManager(const QString &vault_path)
    : m_vault_path(QDir(vault_path).absolutePath())
{
}

Result<QString> BackupManager::create_backup(const QString &output_path, const QString &format, const QString &password,
                                             const Progress &progress) const
{
    if (format == QLatin1String("zip"))
        return password.isEmpty() ? plain_zip(output_path, progress) : password_zip(output_path, password, progress);
    if (format == QLatin1String("tar"))
        return tar_gz(output_path, progress);
    return failed(QStringLiteral("Formato no soportado."));
}

Result<QString> BackupManager::plain_zip(const QString &output_path, const Progress &progress) const
{
    const Result<std::vector<Member>> members = list_vault(m_vault_path, output_path);
    if (!members)
        return members.failure();

    // A ZIP holds files only: a link goes in as the file it points to, and
    // links to folders are not followed, so no cycle can trap the backup.
    QList<ZipEntry> entries;
    for (const Member &member : members.value()) {
        if (member.kind != Member::Kind::File
            && !(member.kind == Member::Kind::Link && is_regular_file(member.source_path)))
            continue;
        const QByteArray name(member.name.c_str(), qsizetype(member.name.size()));
        const QByteArray source(member.source_path.c_str(), qsizetype(member.source_path.size()));
        ZipEntry entry{QString::fromUtf8(name), QFile::decodeName(source)};
        // A name that does not come back from its QString form exactly goes
        // in as its bytes.
        if (entry.name.toUtf8() != name || QFile::encodeName(entry.source_path) != source) {
            entry.native_name = name;
            entry.native_source = source;
        }
        entries.push_back(entry);
    }
    return outcome(ZipWriter::write(entries, output_path, progress),
                   QStringLiteral("Respaldo creado en: %1").arg(output_path));
}

Result<QString> BackupManager::tar_gz(const QString &output_path, const Progress &progress) const
{
    const Result<std::vector<Member>> members = list_vault(m_vault_path, output_path);
    if (!members)
        return members.failure();
    return outcome(TarGzWriter::write(members.value(), output_path, progress),
                   QStringLiteral("Respaldo creado en: %1").arg(output_path));
}

Result<QString> BackupManager::password_zip(const QString &output_path, const QString &password,
                                            const Progress &progress) const
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (program.isEmpty())
        return failed(QStringLiteral("El comando 'zip' no está instalado. Instálalo con 'sudo apt install zip' para "
                                     "usar contraseña."));

    const QFileInfo vault(m_vault_path);
    const QString name = vault.fileName();
    const std::string obsidian = QFile::encodeName(name).toStdString() + "/.obsidian/";

    // Listed only to give progress a total: zip walks the vault itself.
    const Result<std::vector<Member>> members = list_vault(m_vault_path, output_path);
    if (!members)
        return members.failure();
    const int total = int(std::count_if(members.value().begin(), members.value().end(), [&](const Member &member) {
        return member.kind != Member::Kind::Folder && !member.name.starts_with(obsidian);
    }));

    PasswordZip::Request request;
    request.program = program;
    request.working_folder = vault.absolutePath();
    request.folder_name = name;
    // The temporaries of interrupted saves, at any depth; a pattern that
    // starts with "*" is never taken for an option, whatever the vault's name.
    request.excluded
        = {PasswordZip::literal_pattern(name) + QStringLiteral("/.obsidian/*"), QStringLiteral("*/.nodra-*")};
    request.output_path = output_path;
    request.total = total;
    return outcome(PasswordZip::write(request, password, progress),
                   QStringLiteral("Respaldo (protegido) creado en: %1").arg(output_path));
}
