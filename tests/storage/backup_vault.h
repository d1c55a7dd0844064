#pragma once

// The vault folders, archive readers and outcomes the backup tests share
// (test_backup_manager: what a backup holds; test_backup_failures: what a
// failure, a cancel or a change meanwhile leaves).

#include "base/result.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// How a backup ended and the message it gave, whether it wrote or not.
enum class Status { Written, Cancelled, Failed };

struct Outcome
{
    Status status = Status::Failed;
    QString message;
};

inline Outcome outcome_of(const Result<QString> &result)
{
    if (result)
        return {Status::Written, result.value()};
    return {result.cancelled() ? Status::Cancelled : Status::Failed, result.message()};
}

// 2001-02-03 04:05:07 UTC: odd seconds, which DOS times alone cannot hold.
inline constexpr qint64 source_time = 981173107;
inline constexpr int file_perm = 0640;
inline constexpr int folder_perm = 0750;

inline QByteArray random_bytes(int size, quint32 seed = 42)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Notes name their own content; ".bin" files are incompressible and larger
// than one read of the writers.
inline QByteArray content_of(const QString &relative)
{
    if (relative.endsWith(QLatin1String(".bin")))
        return random_bytes(300 * 1024 + 17);
    return QStringLiteral("# %1\n\ncontenido de la nota\n").arg(relative).toUtf8();
}

// A vault folder "Notas" in a temporary folder, built from a layout: "a.md"
// a file, "sub/" a folder, "enlace.md -> a.md" a symbolic link. Files get
// mode 0640, folders 0750 and all of them the same known time.
class Vault
{
public:
    explicit Vault(const QStringList &layout, const QString &name = QStringLiteral("Notas"))
        : m_name(name)
    {
        QDir().mkpath(root());
        for (const QString &item : layout)
            add(item);
        settle();
    }

    bool valid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path() + QLatin1Char('/') + m_name; }
    QString path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }
    // Beside the vault: "salida/respaldo.zip"; "Notas/x" lies inside it.
    QString outside(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    void add(const QString &item)
    {
        const qsizetype arrow = item.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) {
            const QString link = path(item.left(arrow));
            QDir().mkpath(QFileInfo(link).path());
            QVERIFY(::symlink(QFile::encodeName(item.mid(arrow + 4)).constData(), QFile::encodeName(link).constData())
                    == 0);
            return;
        }
        if (item.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path(item)));
            return;
        }
        write(path(item), content_of(item));
    }

    static void write(const QString &absolute, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(absolute).path());
        QFile file(absolute);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Deepest first, so that setting a folder's time is not undone by
    // touching what it holds.
    void settle() const
    {
        QStringList paths{root()};
        QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
            return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
        });
        for (const QString &path : std::as_const(paths)) {
            const QByteArray native = QFile::encodeName(path);
            struct stat info;
            if (::lstat(native.constData(), &info) != 0 || S_ISLNK(info.st_mode))
                continue;
            ::chmod(native.constData(), S_ISDIR(info.st_mode) ? folder_perm : file_perm);
            const timespec times[2] = {{source_time, 0}, {source_time, 0}};
            ::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW);
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_name;
};

struct Unpacked
{
    QString name;
    char type = 'f'; // 'f' file, 'd' folder, 'l' symbolic link
    QByteArray content;
    int perm = 0;
    qint64 mtime = 0;
    QString link_target;
};

struct Archive
{
    QList<Unpacked> entries;
    QString format; // as libarchive names it
    QString filter; // the outer compression, "none" for a ZIP
};

// The archive at `path` as libarchive reads it back, or nullopt when it
// cannot be read to its end.
inline std::optional<Archive> unpack(const QString &path)
{
    const std::unique_ptr<archive, int (*)(archive *)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_all(reader.get());
    archive_read_support_filter_all(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 10240) != ARCHIVE_OK)
        return std::nullopt;
    Archive result;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        Unpacked unpacked;
        unpacked.name = QString::fromUtf8(archive_entry_pathname_utf8(entry));
        const mode_t type = archive_entry_filetype(entry);
        unpacked.type = type == AE_IFDIR ? 'd' : type == AE_IFLNK ? 'l' : 'f';
        unpacked.perm = int(archive_entry_perm(entry));
        unpacked.mtime = qint64(archive_entry_mtime(entry));
        if (const char *target = archive_entry_symlink_utf8(entry))
            unpacked.link_target = QString::fromUtf8(target);
        char buffer[8192];
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
            unpacked.content.append(buffer, got);
        if (got < 0)
            return std::nullopt;
        result.entries << unpacked;
        result.format = QString::fromUtf8(archive_format_name(reader.get()));
    }
    if (status != ARCHIVE_EOF)
        return std::nullopt;
    result.filter = QString::fromUtf8(archive_filter_name(reader.get(), 0));
    return result;
}

inline QStringList names_of(const Archive &unpacked)
{
    QStringList names;
    for (const Unpacked &entry : unpacked.entries)
        names << entry.name;
    return names;
}

struct Run
{
    int code = -1;
    QByteArray output;
};

inline Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput()};
}

// Info-ZIP's own listing, a reader independent of libarchive.
inline QStringList unzip_names(const QString &archive)
{
    const Run listing = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    if (listing.code != 0)
        return {QStringLiteral("<unzip -Z1 failed>")};
    return QString::fromUtf8(listing.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

inline QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline int mode_of(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

inline QString extension_for(const QString &format)
{
    return format == QLatin1String("tar") ? QStringLiteral("tar.gz") : QStringLiteral("zip");
}

inline QString success_message(const QString &password, const QString &output)
{
    return password.isEmpty() ? QStringLiteral("Respaldo creado en: %1").arg(output)
                              : QStringLiteral("Respaldo (protegido) creado en: %1").arg(output);
}

// The entry names as the archive's own kind of reader lists them.
inline QStringList archive_names(const QString &format, const QString &archive)
{
    if (format == QLatin1String("zip"))
        return unzip_names(archive);
    const std::optional<Archive> unpacked = unpack(archive);
    return unpacked ? names_of(*unpacked) : QStringList{QStringLiteral("<unreadable archive>")};
}

inline const QStringList base_layout{"a.md", "sub/b.md", "vacia/", ".obsidian/app.json", ".oculto"};
