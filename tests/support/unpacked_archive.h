#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>

// An archive's entry as libarchive reads it back: an independent reader for
// what our writers produce.
struct UnpackedEntry
{
    QString name;
    QByteArray content;
    qint64 size = -1;
    int perm = 0;
    qint64 mtime = 0;
    char type = 'f'; // 'f' file, 'd' folder, 'l' symbolic link
    QString link_target;
    QString format; // the archive's format as libarchive names it, e.g. "ZIP 2.0 (deflation)"
};

// Every entry of the archive (any format, any compression) at `path`, or
// nullopt when it cannot be read to its end. Link with PkgConfig::LIBARCHIVE.
inline std::optional<QList<UnpackedEntry>> unpack_archive(const QString &path)
{
    const std::unique_ptr<archive, int (*)(archive *)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_all(reader.get());
    archive_read_support_filter_all(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), 10240) != ARCHIVE_OK)
        return std::nullopt;
    QList<UnpackedEntry> entries;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        UnpackedEntry unpacked;
        unpacked.name = QString::fromUtf8(archive_entry_pathname_utf8(entry));
        unpacked.size = archive_entry_size(entry);
        unpacked.perm = int(archive_entry_perm(entry));
        unpacked.mtime = qint64(archive_entry_mtime(entry));
        const mode_t type = archive_entry_filetype(entry);
        unpacked.type = type == AE_IFDIR ? 'd' : type == AE_IFLNK ? 'l' : 'f';
        if (const char *target = archive_entry_symlink_utf8(entry))
            unpacked.link_target = QString::fromUtf8(target);
        unpacked.format = QString::fromUtf8(archive_format_name(reader.get()));
        char buffer[8192];
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
            unpacked.content.append(buffer, got);
        if (got < 0)
            return std::nullopt;
        entries << unpacked;
    }
    if (status != ARCHIVE_EOF)
        return std::nullopt;
    return entries;
}

// The entries' names in archive order, or {"<unreadable>"}.
inline QStringList archive_names(const QString &path)
{
    const std::optional<QList<UnpackedEntry>> entries = unpack_archive(path);
    if (!entries)
        return {QStringLiteral("<unreadable>")};
    QStringList names;
    for (const UnpackedEntry &entry : *entries)
        names << entry.name;
    return names;
}

// One member's content, or an empty array when the archive lacks it.
inline QByteArray archive_member(const QString &path, const QString &name)
{
    const std::optional<QList<UnpackedEntry>> entries = unpack_archive(path);
    for (const UnpackedEntry &entry : entries.value_or(QList<UnpackedEntry>{})) {
        if (entry.name == name)
            return entry.content;
    }
    return {};
}
