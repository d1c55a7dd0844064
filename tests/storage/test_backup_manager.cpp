#include "support/cout_capture.h"
#include "support/disk_snapshot.h"
#include "support/file_size_limit.h"
#include "support/scoped_env.h"

#include "storage/atomic_write.h"
#include "storage/backup_manager.h"
#include "storage/utf8_locale.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Status = BackupManager::Result::Status;

namespace {

// 2001-02-03 04:05:07 UTC: odd seconds, which DOS times alone cannot hold.
constexpr qint64 source_time = 981173107;
constexpr int file_perm = 0640;
constexpr int folder_perm = 0750;

QByteArray random_bytes(int size, quint32 seed = 42)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Notes name their own content; ".bin" files are incompressible and larger
// than one read of the writers.
QByteArray content_of(const QString &relative)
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
std::optional<Archive> unpack(const QString &path)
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

QStringList names_of(const Archive &unpacked)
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

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput()};
}

// Info-ZIP's own listing, a reader independent of libarchive.
QStringList unzip_names(const QString &archive)
{
    const Run listing = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    if (listing.code != 0)
        return {QStringLiteral("<unzip -Z1 failed>")};
    return QString::fromUtf8(listing.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int mode_of(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QString extension_for(const QString &format)
{
    return format == QLatin1String("tar") ? QStringLiteral("tar.gz") : QStringLiteral("zip");
}

QString success_message(const QString &password, const QString &output)
{
    return password.isEmpty() ? QStringLiteral("Respaldo creado en: %1").arg(output)
                              : QStringLiteral("Respaldo (protegido) creado en: %1").arg(output);
}

// The entry names as the archive's own kind of reader lists them.
QStringList archive_names(const QString &format, const QString &archive)
{
    if (format == QLatin1String("zip"))
        return unzip_names(archive);
    const std::optional<Archive> unpacked = unpack(archive);
    return unpacked ? names_of(*unpacked) : QStringList{QStringLiteral("<unreadable archive>")};
}

const QStringList base_layout{"a.md", "sub/b.md", "vacia/", ".obsidian/app.json", ".oculto"};

} // namespace

class TestBackupManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void entries_data();
    void entries();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void vaultNameLikeAnOption_data();
    void vaultNameLikeAnOption();

    void metadata_data();
    void metadata();

    void password_data();
    void password();

    void replacesEarlierArchive_data();
    void replacesEarlierArchive();

    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();

    void progress_data();
    void progress();

    void noteSavedByRenameGoesInWhole_data();
    void noteSavedByRenameGoesInWhole();

    void vaultPathIsMadeAbsolute();
};

// As the program does at start-up: libarchive's tar writer needs it for
// non-ASCII names.
void TestBackupManager::initTestCase()
{
    QVERIFY(ensure_utf8_locale());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty(), "the zip command is needed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(), "the unzip command is needed");
}

// clang-format off
void TestBackupManager::entries_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("output"); // beside the vault, or inside it when it starts with "Notas/"
    QTest::addColumn<QStringList>("expected"); // in archive order for "tar", any order for "zip"

    QTest::newRow("nominal: plain ZIP holds every file, hidden ones too, and no folder")
        << "zip" << "" << base_layout << "respaldo.zip"
        << QStringList{"Notas/.obsidian/app.json", "Notas/.oculto", "Notas/a.md", "Notas/sub/b.md"};
    QTest::newRow("nominal: tar.gz holds the vault folder first, then each folder's entries in name order")
        << "tar" << "" << (base_layout + QStringList{"enlace.md -> a.md", "Ñandú/canción.md"}) << "respaldo.tar.gz"
        << QStringList{"Notas/", "Notas/.obsidian/", "Notas/.obsidian/app.json", "Notas/.oculto", "Notas/a.md",
                       "Notas/enlace.md", "Notas/sub/", "Notas/sub/b.md", "Notas/vacia/", "Notas/Ñandú/",
                       "Notas/Ñandú/canción.md"};
    QTest::newRow("nominal: password ZIP leaves .obsidian out and keeps empty folders")
        << "zip" << "secreto" << base_layout << "respaldo.zip"
        << QStringList{"Notas/", "Notas/.oculto", "Notas/a.md", "Notas/sub/", "Notas/sub/b.md", "Notas/vacia/"};
    QTest::newRow("nominal: password ZIP leaves out only the vault's own .obsidian")
        << "zip" << "secreto" << QStringList{"a.md", "sub/.obsidian/x.json"} << "respaldo.zip"
        << QStringList{"Notas/", "Notas/a.md", "Notas/sub/", "Notas/sub/.obsidian/", "Notas/sub/.obsidian/x.json"};
    QTest::newRow("robustness: plain ZIP saved inside the vault over an earlier one leaves itself out")
        << "zip" << "" << (base_layout + QStringList{"respaldo.zip"}) << "Notas/respaldo.zip"
        << QStringList{"Notas/.obsidian/app.json", "Notas/.oculto", "Notas/a.md", "Notas/sub/b.md"};
    QTest::newRow("robustness: tar.gz saved in a folder of the vault over an earlier one leaves itself out")
        << "tar" << "" << QStringList{"a.md", "copias/respaldo.tar.gz"} << "Notas/copias/respaldo.tar.gz"
        << QStringList{"Notas/", "Notas/a.md", "Notas/copias/"};
    QTest::newRow("robustness: password ZIP saved inside the vault over an earlier one leaves itself out")
        << "zip" << "secreto" << QStringList{"a.md", "respaldo.zip"} << "Notas/respaldo.zip"
        << QStringList{"Notas/", "Notas/a.md"};
    QTest::newRow("robustness: password ZIP saved in a folder whose name zip would read as a wildcard")
        << "zip" << "secreto" << QStringList{"a.md", "c[1]*/respaldo.zip", "c1x/b.md"} << "Notas/c[1]*/respaldo.zip"
        << QStringList{"Notas/", "Notas/a.md", "Notas/c1x/", "Notas/c1x/b.md", "Notas/c[1]*/"};
    const QStringList leftovers{"a.md", ".nodra-abcd1234", "sub/.nodra-efgh5678", "sub/b.md"};
    QTest::newRow("robustness: plain ZIP leaves out the temporaries of interrupted saves")
        << "zip" << "" << leftovers << "respaldo.zip" << QStringList{"Notas/a.md", "Notas/sub/b.md"};
    QTest::newRow("robustness: tar.gz leaves out the temporaries of interrupted saves")
        << "tar" << "" << leftovers << "respaldo.tar.gz" << QStringList{"Notas/", "Notas/a.md", "Notas/sub/", "Notas/sub/b.md"};
    QTest::newRow("robustness: password ZIP leaves out the temporaries of interrupted saves")
        << "zip" << "secreto" << leftovers << "respaldo.zip"
        << QStringList{"Notas/", "Notas/a.md", "Notas/sub/", "Notas/sub/b.md"};
}
// clang-format on

void TestBackupManager::entries()
{
    QFETCH(QString, format);
    QFETCH(QString, password);
    QFETCH(QStringList, layout);
    QFETCH(QString, output);
    QFETCH(QStringList, expected);
    Vault vault(layout);
    QVERIFY(vault.valid());
    const QString output_path = vault.outside(output);

    const BackupManager::Result result = BackupManager(vault.root()).create_backup(output_path, format, password);

    QCOMPARE(result.message, success_message(password, output_path));
    QCOMPARE(result.status, Status::Written);
    const QStringList names = archive_names(format, output_path);
    if (format == QLatin1String("tar"))
        QCOMPARE(names, expected);
    else
        QCOMPARE(sorted(names), sorted(expected));
    // Nothing but the archive was added beside it.
    const QStringList beside = QDir(QFileInfo(output_path).path())
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : beside)
        QVERIFY2(!name.startsWith(QLatin1String(".nodra")), qPrintable(name));
}

void TestBackupManager::namesThatAreNotUtf8_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("list"); // a tool's listing, then its dump of every member
    QTest::addColumn<QStringList>("dump");
    QTest::newRow("robustness: plain ZIP keeps a Latin-1 name's bytes")
        << "zip" << QStringList{"unzip", "-Z1"} << QStringList{"unzip", "-p"};
    QTest::newRow("robustness: tar.gz keeps a Latin-1 name's bytes")
        << "tar" << QStringList{"tar", "--quoting-style=literal", "-tzf"} << QStringList{"tar", "-xOzf"};
}

void TestBackupManager::namesThatAreNotUtf8()
{
    // A file copied from an old system can carry a name that is not UTF-8;
    // the backup holds it under the same bytes instead of failing.
    QFETCH(QString, format);
    QFETCH(QStringList, list);
    QFETCH(QStringList, dump);
    Vault vault({"Ñandú.md"});
    QVERIFY(vault.valid());
    const QByteArray latin1_name = QFile::encodeName(vault.root()) + "/caf\xe9.md";
    {
        const int fd = ::open(latin1_name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "latin", 5), ssize_t(5));
        ::close(fd);
    }
    const QString output_path = vault.outside(QStringLiteral("respaldo.") + extension_for(format));

    const BackupManager::Result result = BackupManager(vault.root()).create_backup(output_path, format, QString());

    QCOMPARE(result.message, success_message(QString(), output_path));
    const Run listing = run(list.first(), list.mid(1) << output_path);
    QCOMPARE(listing.code, 0);
    QList<QByteArray> names = listing.output.split('\n');
    names.removeAll(QByteArray());
    std::sort(names.begin(), names.end());
    QList<QByteArray> expected{"Notas/caf\xe9.md", QStringLiteral("Notas/Ñandú.md").toUtf8()};
    if (format == QLatin1String("tar"))
        expected << "Notas/";
    std::sort(expected.begin(), expected.end());
    QCOMPARE(names, expected);
    const Run contents = run(dump.first(), dump.mid(1) << output_path);
    QCOMPARE(contents.code, 0);
    QVERIFY2(contents.output.contains("latin"), contents.output.constData());
}

void TestBackupManager::vaultNameLikeAnOption_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("vault_name");
    QTest::newRow("robustness: plain ZIP of a vault named like an option") << "zip"
                                                                           << ""
                                                                           << "-P";
    QTest::newRow("robustness: tar.gz of a vault named like an option") << "tar"
                                                                        << ""
                                                                        << "--help";
    QTest::newRow("robustness: password ZIP of a vault named like a password option") << "zip"
                                                                                      << "secreto"
                                                                                      << "-P";
    QTest::newRow("robustness: password ZIP of a vault named like the help") << "zip"
                                                                             << "secreto"
                                                                             << "--help";
    QTest::newRow("robustness: password ZIP of a vault named as a dash") << "zip"
                                                                         << "secreto"
                                                                         << "-";
}

void TestBackupManager::vaultNameLikeAnOption()
{
    // The vault's name reaches zip as an argument; it must stay a name.
    QFETCH(QString, format);
    QFETCH(QString, password);
    QFETCH(QString, vault_name);
    Vault vault({"a.md", ".obsidian/app.json"}, vault_name);
    QVERIFY(vault.valid());
    const QString output_path = vault.outside(format == QLatin1String("tar") ? QStringLiteral("respaldo.tar.gz")
                                                                             : QStringLiteral("respaldo.zip"));

    const BackupManager::Result result = BackupManager(vault.root()).create_backup(output_path, format, password);

    QCOMPARE(result.message, success_message(password, output_path));
    QStringList expected{vault_name + QStringLiteral("/a.md")};
    if (password.isEmpty())
        expected << vault_name + QStringLiteral("/.obsidian/app.json");
    if (!password.isEmpty() || format == QLatin1String("tar"))
        expected << vault_name + QLatin1Char('/');
    if (format == QLatin1String("tar"))
        expected << vault_name + QStringLiteral("/.obsidian/");
    QCOMPARE(sorted(archive_names(format, output_path)), sorted(expected));
    if (!password.isEmpty()) {
        const Run content = run(
            QStringLiteral("unzip"),
            {QStringLiteral("-P"), password, QStringLiteral("-p"), output_path, vault_name + QStringLiteral("/a.md")});
        QCOMPARE(content.code, 0);
        QCOMPARE(content.output, read_file(vault.path(QStringLiteral("a.md"))));
    }
}

// clang-format off
void TestBackupManager::metadata_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("format_name"); // libarchive's name for the archive's format
    QTest::addColumn<QString>("filter");

    QTest::newRow("nominal: tar.gz is gzip-compressed pax keeping folders, links, modes and times")
        << "tar" << "POSIX pax interchange format" << "gzip";
    QTest::newRow("nominal: plain ZIP keeps file modes and times, a link as its target's content")
        << "zip" << "ZIP 2.0 (deflation)" << "none";
}
// clang-format on

// Every entry is checked against the vault on disk, read back by libarchive.
void TestBackupManager::metadata()
{
    QFETCH(QString, format);
    QFETCH(QString, format_name);
    QFETCH(QString, filter);
    Vault vault({"a.md", "grande.bin", "Ñandú/canción.md", "sub/enlace.md -> ../a.md", "vacia/"});
    const QString output_path = vault.outside(QStringLiteral("respaldo.") + extension_for(format));

    const BackupManager::Result result = BackupManager(vault.root()).create_backup(output_path, format);

    QCOMPARE(result.status, Status::Written);
    const std::optional<Archive> unpacked = unpack(output_path);
    QVERIFY(unpacked);
    QVERIFY2(unpacked->format.startsWith(format_name), qPrintable(unpacked->format));
    QCOMPARE(unpacked->filter, filter);
    const bool tar = format == QLatin1String("tar");
    QCOMPARE(unpacked->entries.size(), tar ? 8 : 4);
    for (const Unpacked &entry : unpacked->entries) {
        const QString on_disk = vault.outside(entry.name);
        const QFileInfo info(on_disk);
        QVERIFY2(info.exists() || info.isSymLink(), qPrintable(entry.name));
        if (info.isSymLink() && tar) {
            QCOMPARE(entry.type, 'l');
            QCOMPARE(entry.link_target, QStringLiteral("../a.md"));
            QCOMPARE(entry.content, QByteArray());
            continue;
        }
        QCOMPARE(entry.mtime, source_time);
        if (info.isDir()) {
            QCOMPARE(entry.type, 'd');
            QCOMPARE(entry.perm, folder_perm);
            QVERIFY(entry.name.endsWith(QLatin1Char('/')));
            continue;
        }
        QCOMPARE(entry.type, 'f');
        QCOMPARE(entry.perm, file_perm);
        QCOMPARE(entry.content, read_file(on_disk));
    }
}

// clang-format off
void TestBackupManager::password_data()
{
    QTest::addColumn<QString>("password");

    QTest::newRow("nominal: plain password") << "secreto";
    QTest::newRow("nominal: password made only of spaces") << "   ";
    QTest::newRow("nominal: non-ASCII letters, shell and wildcard characters")
        << "contraseña ñandú $HOME *? 'a' \"b\" \\ ;|&";
    QTest::newRow("robustness: characters a terminal would take as editing or signal keys")
        << QString::fromLatin1("a\x03" "b\x15" "c\x7f" "d\x1a" "e\x04" "\t\r");
    QTest::newRow("robustness: the longest password zip reads") << QString(80, QLatin1Char('x'));
}
// clang-format on

void TestBackupManager::password()
{
    QFETCH(QString, password);
    Vault vault({"a.md", "sub/b.md"});
    const QString output_path = vault.outside(QStringLiteral("protegido.zip"));

    const BackupManager::Result result = BackupManager(vault.root()).create_backup(output_path, "zip", password);

    QCOMPARE(result.message, success_message(password, output_path));
    QCOMPARE(result.status, Status::Written);
    QCOMPARE(run(QStringLiteral("unzip"), {QStringLiteral("-P"), password, QStringLiteral("-t"), output_path}).code, 0);
    QVERIFY(run(QStringLiteral("unzip"),
                {QStringLiteral("-P"), password + QLatin1Char('x'), QStringLiteral("-t"), output_path})
                .code
            != 0);
    QVERIFY(run(QStringLiteral("unzip"), {QStringLiteral("-P"), QString(), QStringLiteral("-t"), output_path}).code
            != 0);
    const Run extracted
        = run(QStringLiteral("unzip"),
              {QStringLiteral("-P"), password, QStringLiteral("-p"), output_path, QStringLiteral("Notas/sub/b.md")});
    QCOMPARE(extracted.code, 0);
    QCOMPARE(extracted.output, content_of(QStringLiteral("sub/b.md")));
}

// clang-format off
void TestBackupManager::replacesEarlierArchive_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nominal: plain ZIP") << "zip" << "" << QStringList{"Notas/a.md", "Notas/nueva.md"};
    QTest::newRow("nominal: tar.gz") << "tar" << "" << QStringList{"Notas/", "Notas/a.md", "Notas/nueva.md"};
    QTest::newRow("nominal: password ZIP, which zip would otherwise update in place")
        << "zip" << "secreto" << QStringList{"Notas/", "Notas/a.md", "Notas/nueva.md"};
}
// clang-format on

void TestBackupManager::replacesEarlierArchive()
{
    QFETCH(QString, format);
    QFETCH(QString, password);
    QFETCH(QStringList, expected);
    Vault vault({"a.md", "vieja.md"});
    const QString output_path = vault.outside(QStringLiteral("respaldo.") + extension_for(format));
    const BackupManager backups(vault.root());
    QCOMPARE(backups.create_backup(output_path, format, password).status, Status::Written);
    ::chmod(QFile::encodeName(output_path).constData(), 0604);
    QVERIFY(QFile::remove(vault.path(QStringLiteral("vieja.md"))));
    vault.add(QStringLiteral("nueva.md"));

    const BackupManager::Result result = backups.create_backup(output_path, format, password);

    QCOMPARE(result.status, Status::Written);
    const QStringList names = archive_names(format, output_path);
    QCOMPARE(format == QLatin1String("tar") ? names : sorted(names), expected);
    QCOMPARE(mode_of(output_path), 0604); // as chosen for the archive it replaced
}

// clang-format off
void TestBackupManager::failureLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<Status>("status");
    // {out} the output path, {vault} the vault, {file} and {folder} what cannot be read; a
    // trailing "..." matches any rest.
    QTest::addColumn<QString>("message");

    const QString cancelled = "Respaldo cancelado: no se escribió ningún archivo.";
    const struct { const char *label; const char *format; const char *password; } kinds[] = {
        {"plain ZIP", "zip", ""}, {"tar.gz", "tar", ""}, {"password ZIP", "zip", "secreto-123"}};
    for (const auto &kind : kinds) {
        const auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("robustness: %1, %2").arg(kind.label, what)))
                   << QString(kind.format) << QString(kind.password);
        };
        row("cancelled before the first file") << "cancel at 0" << Status::Cancelled << cancelled;
        row("cancelled after the first file") << "cancel at 1" << Status::Cancelled << cancelled;
        row("output folder does not exist") << "no output folder" << Status::Failed
            << "No se pudo escribir {out}: No existe el archivo o la carpeta";
        row("output folder is a file") << "output under a file" << Status::Failed
            << "No se pudo escribir {out}: Una parte de la ruta no es una carpeta";
        row("vault folder does not exist") << "no vault" << Status::Failed
            << "No se pudo leer {vault}: No existe el archivo o la carpeta";
        row("disk full while writing") << "disk full" << Status::Failed
            << (QString(kind.password).isEmpty() ? "No se pudo escribir {out}: El archivo es demasiado grande"
                                                 : "Error de zip: ...");
    }
    QTest::newRow("robustness: plain ZIP, unreadable note") << "zip" << "" << "unreadable note" << Status::Failed
        << "No se pudo leer {file}: Permiso denegado";
    QTest::newRow("robustness: tar.gz, unreadable note") << "tar" << "" << "unreadable note" << Status::Failed
        << "No se pudo leer {file}: Permiso denegado";
    QTest::newRow("robustness: password ZIP, unreadable note") << "zip" << "secreto-123" << "unreadable note"
        << Status::Failed << "Error de zip: ...";
    QTest::newRow("robustness: tar.gz, unreadable folder") << "tar" << "" << "unreadable folder" << Status::Failed
        << "No se pudo leer {folder}: Permiso denegado";
    QTest::newRow("robustness: password ZIP without the zip command") << "zip" << "secreto-123" << "no zip"
        << Status::Failed
        << "El comando 'zip' no está instalado. Instálalo con 'sudo apt install zip' para usar contraseña.";
    QTest::newRow("robustness: password ZIP, password longer than zip reads") << "zip" << QString(81, QLatin1Char('x'))
        << "" << Status::Failed << "La contraseña es demasiado larga: zip admite como máximo 80 bytes.";
    QTest::newRow("robustness: password ZIP, password with a line break") << "zip" << "secreto\nmas"
        << "" << Status::Failed << "La contraseña no puede contener saltos de línea.";
    QTest::newRow("robustness: unsupported format") << "rar" << "" << "" << Status::Failed << "Formato no soportado.";
    QTest::newRow("robustness: format names are exact") << "ZIP" << "" << "" << Status::Failed
        << "Formato no soportado.";
}
// clang-format on

void TestBackupManager::failureLeavesEverythingAsItWas()
{
    QFETCH(QString, format);
    QFETCH(QString, password);
    QFETCH(QString, situation);
    QFETCH(Status, status);
    QFETCH(QString, message);
    if (situation.startsWith(QLatin1String("unreadable")) && ::geteuid() == 0)
        QSKIP("permissions do not stop root from reading");

    Vault vault({"a.md", "b.md", "sub/c.md", ".obsidian/app.json"});
    const QString unreadable_note = vault.path(QStringLiteral("sub/c.md"));
    QString vault_path = vault.root();
    QString output_path = vault.outside(QStringLiteral("salida/respaldo.") + extension_for(format));
    const QByteArray earlier = "respaldo anterior";
    Vault::write(output_path, earlier);
    std::optional<ScopedEnv> path_without_zip;
    std::optional<FileSizeLimit> size_limit;
    int cancel_at = -1;

    if (situation == QLatin1String("disk full"))
        Vault::write(vault.path(QStringLiteral("grande.bin")), random_bytes(64 * 1024));
    const QStringList before = snapshot(vault.outside(QString()));
    if (situation.startsWith(QLatin1String("cancel at ")))
        cancel_at = situation.mid(10).toInt();
    else if (situation == QLatin1String("no output folder"))
        output_path = vault.outside(QStringLiteral("no-existe/respaldo.zip"));
    else if (situation == QLatin1String("output under a file"))
        output_path = vault.outside(QStringLiteral("salida/respaldo.") + extension_for(format) + "/otro.zip");
    else if (situation == QLatin1String("no vault"))
        vault_path = vault.outside(QStringLiteral("NoExiste"));
    else if (situation == QLatin1String("unreadable note"))
        QCOMPARE(::chmod(QFile::encodeName(unreadable_note).constData(), 0), 0);
    else if (situation == QLatin1String("unreadable folder"))
        QCOMPARE(::chmod(QFile::encodeName(vault.path(QStringLiteral("sub"))).constData(), 0), 0);
    else if (situation == QLatin1String("no zip"))
        path_without_zip.emplace("PATH", QFile::encodeName(vault.outside(QStringLiteral("salida"))));

    QList<int> calls; // done, as reported
    const auto progress = [&](int done, int) {
        calls << done;
        return cancel_at < 0 || done < cancel_at;
    };
    BackupManager::Result result;
    {
        // The log line goes to a buffer: with the size cap, it could not be written out.
        const CoutCapture console;
        if (situation == QLatin1String("disk full"))
            size_limit.emplace(16 * 1024);
        result = BackupManager(vault_path).create_backup(output_path, format, password, progress);
        size_limit.reset();
        QVERIFY2(password.isEmpty() || !console.text().contains(password), qPrintable(console.text()));
        if (status == Status::Failed)
            QCOMPARE(console.text(), QStringLiteral("Error creating backup: %1\n").arg(result.message));
        else
            QCOMPARE(console.text(), QString());
    }
    ::chmod(QFile::encodeName(vault.path(QStringLiteral("sub"))).constData(), folder_perm);
    ::chmod(QFile::encodeName(unreadable_note).constData(), file_perm);

    message.replace(QLatin1String("{out}"), output_path)
        .replace(QLatin1String("{vault}"), vault_path)
        .replace(QLatin1String("{file}"), unreadable_note)
        .replace(QLatin1String("{folder}"), vault.path(QStringLiteral("sub")));
    if (message.endsWith(QLatin1String("...")))
        QVERIFY2(result.message.startsWith(message.chopped(3)), qPrintable(result.message));
    else
        QCOMPARE(result.message, message);
    QCOMPARE(result.status, status);
    QCOMPARE(snapshot(vault.outside(QString())), before);
    QCOMPARE(read_file(vault.outside(QStringLiteral("salida/respaldo.") + extension_for(format))), earlier);
    // The cancel came from the answer to the last call, not before.
    if (cancel_at >= 0) {
        QVERIFY(!calls.isEmpty());
        QVERIFY(calls.last() >= cancel_at);
        for (qsizetype i = 0; i + 1 < calls.size(); ++i)
            QVERIFY(calls[i] < cancel_at);
    }
}

// clang-format off
void TestBackupManager::progress_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("total"); // files, the ones the archive leaves out excepted

    QTest::newRow("nominal: plain ZIP counts every file") << "zip" << "" << 5;
    QTest::newRow("nominal: tar.gz counts files and links") << "tar" << "" << 6;
    QTest::newRow("nominal: password ZIP counts the files it packs") << "zip" << "secreto" << 4;
}
// clang-format on

void TestBackupManager::progress()
{
    QFETCH(QString, format);
    QFETCH(QString, password);
    QFETCH(int, total);
    Vault vault({"a.md", "b.md", "sub/c.md", "sub/d.md", "vacia/", ".obsidian/app.json"});
    if (format == QLatin1String("tar"))
        vault.add(QStringLiteral("enlace.md -> a.md"));
    const QString output_path = vault.outside(QStringLiteral("respaldo.") + extension_for(format));

    QList<std::pair<int, int>> calls;
    const BackupManager::Result result
        = BackupManager(vault.root()).create_backup(output_path, format, password, [&](int done, int all) {
              calls.append({done, all});
              return true;
          });

    QCOMPARE(result.status, Status::Written);
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.first(), std::make_pair(0, total));
    QCOMPARE(calls.last(), std::make_pair(total, total));
    for (qsizetype i = 1; i < calls.size(); ++i) {
        QCOMPARE(calls[i].second, total);
        QVERIFY(calls[i].first >= calls[i - 1].first);
    }
}

// clang-format off
void TestBackupManager::noteSavedByRenameGoesInWhole_data()
{
    QTest::addColumn<QString>("format");

    QTest::newRow("nominal: plain ZIP") << "zip";
    QTest::newRow("nominal: tar.gz") << "tar";
}
// clang-format on

// The notes are replaced between the listing of the vault and their reading:
// what goes in is the new content whole, whatever its size.
void TestBackupManager::noteSavedByRenameGoesInWhole()
{
    QFETCH(QString, format);
    Vault vault({"a.md", "b.md", "c.md"});
    const QString output_path = vault.outside(QStringLiteral("respaldo.") + extension_for(format));
    const QByteArray longer = QByteArray("nota reescrita\n").repeated(5000);
    const QByteArray shorter = "corta";

    const BackupManager::Result result
        = BackupManager(vault.root()).create_backup(output_path, format, {}, [&](int done, int) {
              QString error;
              if (done == 1) {
                  write_file_atomically(vault.path(QStringLiteral("b.md")), longer, error);
                  write_file_atomically(vault.path(QStringLiteral("c.md")), shorter, error);
              }
              return error.isEmpty();
          });

    QCOMPARE(result.status, Status::Written);
    const std::optional<Archive> unpacked = unpack(output_path);
    QVERIFY(unpacked);
    QMap<QString, QByteArray> contents;
    for (const Unpacked &entry : unpacked->entries)
        contents[entry.name] = entry.content;
    QCOMPARE(contents.value(QStringLiteral("Notas/a.md")), content_of(QStringLiteral("a.md")));
    QCOMPARE(contents.value(QStringLiteral("Notas/b.md")), longer);
    QCOMPARE(contents.value(QStringLiteral("Notas/c.md")), shorter);
}

void TestBackupManager::vaultPathIsMadeAbsolute()
{
    Vault vault({"a.md"});
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(vault.outside(QString())));
    const BackupManager backups(QStringLiteral("./otra/../Notas/"));
    const BackupManager::Result result = backups.create_backup(QStringLiteral("relativo.tar.gz"), "tar");
    QDir::setCurrent(saved);

    QCOMPARE(backups.vault_path(), vault.root());
    QCOMPARE(result.message, QStringLiteral("Respaldo creado en: relativo.tar.gz"));
    QCOMPARE(archive_names("tar", vault.outside(QStringLiteral("relativo.tar.gz"))),
             QStringList({"Notas/", "Notas/a.md"}));
}

QTEST_GUILESS_MAIN(TestBackupManager)
#include "test_backup_manager.moc"
