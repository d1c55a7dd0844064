/*
 * Exercises BackupManager::create_backup end to end by building a throwaway vault from a layout of
 * relative paths, writing an archive beside it or inside it, and reading that archive back with
 * the zip, unzip and tar commands or through libarchive. Three kinds of backup are covered: plain
 * ZIP, tar.gz, and password ZIP, which lists folder entries and leaves out the vault's top-level
 * .obsidian folder. Each slot with a _data partner runs once per row, and each row is tagged
 * nominal or robustness. initTestCase runs before every other slot and stops them all if the UTF-8
 * locale or the zip tools are unavailable.
 */
#include "storage/backup_vault.h"

#include "storage/backup_manager.h"
#include "storage/utf8_locale.h"

#include <QStandardPaths>
#include <QtTest>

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

    void vaultPathIsMadeAbsolute();
};

// As the program does at start-up: libarchive's tar writer needs it for
// non-ASCII names.
void TestBackupManager::initTestCase()
{
    QVERIFY(ensure_utf8_locale());
    // A failure in initTestCase skips every test, so a missing zip or unzip fails once here rather
    // than in each row that runs them.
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
    // A layout entry written as "name -> target" makes a link. The order is byte order within each
    // folder. For example, ".obsidian/" < ".oculto" < "a.md" < "enlace.md" < "sub/" < "vacia/" <
    // "Ñandú/", because the UTF-8 lead byte of Ñ sorts after every ASCII letter.
    QTest::newRow("nominal: tar.gz holds the vault folder first, then each folder's entries in name order")
        << "tar" << "" << (base_layout + QStringList{"enlace.md -> a.md", "Ñandú/canción.md"}) << "respaldo.tar.gz"
        << QStringList{"Notas/", "Notas/.obsidian/", "Notas/.obsidian/app.json", "Notas/.oculto", "Notas/a.md",
                       "Notas/enlace.md", "Notas/sub/", "Notas/sub/b.md", "Notas/vacia/", "Notas/Ñandú/",
                       "Notas/Ñandú/canción.md"};
    // vacia is the base layout's empty folder. A plain ZIP has no entry for it because that format
    // stores no folders, while the password ZIP lists it.
    QTest::newRow("nominal: password ZIP leaves .obsidian out and keeps empty folders")
        << "zip" << "secreto" << base_layout << "respaldo.zip"
        << QStringList{"Notas/", "Notas/.oculto", "Notas/a.md", "Notas/sub/", "Notas/sub/b.md", "Notas/vacia/"};
    // The .obsidian under sub/ stays in the archive, so only the one directly under the vault root
    // is excluded.
    QTest::newRow("nominal: password ZIP leaves out only the vault's own .obsidian")
        << "zip" << "secreto" << QStringList{"a.md", "sub/.obsidian/x.json"} << "respaldo.zip"
        << QStringList{"Notas/", "Notas/a.md", "Notas/sub/", "Notas/sub/.obsidian/", "Notas/sub/.obsidian/x.json"};
    // The layout already holds a respaldo.zip at the output path. The new archive must not list
    // that file, nor itself.
    QTest::newRow("robustness: plain ZIP saved inside the vault over an earlier one leaves itself out")
        << "zip" << "" << (base_layout + QStringList{"respaldo.zip"}) << "Notas/respaldo.zip"
        << QStringList{"Notas/.obsidian/app.json", "Notas/.oculto", "Notas/a.md", "Notas/sub/b.md"};
    // The folder copias/ is still listed even though its only file, the archive being written, is
    // left out.
    QTest::newRow("robustness: tar.gz saved in a folder of the vault over an earlier one leaves itself out")
        << "tar" << "" << QStringList{"a.md", "copias/respaldo.tar.gz"} << "Notas/copias/respaldo.tar.gz"
        << QStringList{"Notas/", "Notas/a.md", "Notas/copias/"};
    QTest::newRow("robustness: password ZIP saved inside the vault over an earlier one leaves itself out")
        << "zip" << "secreto" << QStringList{"a.md", "respaldo.zip"} << "Notas/respaldo.zip"
        << QStringList{"Notas/", "Notas/a.md"};
    // Read as a wildcard, "c[1]*" would match "c1x", and Notas/c1x/b.md would be dropped. The
    // expected list keeps it, so the exclusion must take the folder name literally.
    QTest::newRow("robustness: password ZIP saved in a folder whose name zip would read as a wildcard")
        << "zip" << "secreto" << QStringList{"a.md", "c[1]*/respaldo.zip", "c1x/b.md"} << "Notas/c[1]*/respaldo.zip"
        << QStringList{"Notas/", "Notas/a.md", "Notas/c1x/", "Notas/c1x/b.md", "Notas/c[1]*/"};
    // Names starting with .nodra- stand for temporaries left by interrupted saves. They sit both
    // at the root and in sub/, and no format may archive either of them.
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
    // Per the column comment, an output beginning with "Notas/" resolves into the vault, and any
    // other output lands in the folder that holds the vault.
    const QString output_path = vault.outside(output);

    // outcome_of splits the call's result into the message and status compared below.
    const Outcome result = outcome_of(BackupManager(vault.root()).create_backup(output_path, format, password));

    QCOMPARE(result.message, success_message(password, output_path));
    QCOMPARE(result.status, Status::Written);
    const QStringList names = archive_names(format, output_path);
    // Both sides are sorted for ZIP, so only the set of names is checked. Tar names are checked in
    // archive order.
    if (format == QLatin1String("tar"))
        QCOMPARE(names, expected);
    else
        QCOMPARE(sorted(names), sorted(expected));
    // Nothing but the archive was added beside it.
    const QStringList beside = QDir(QFileInfo(output_path).path())
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Only names starting with .nodra are rejected here. Those are the temporaries a save could
    // leave behind. The vault folder and the archive itself are expected in this listing.
    for (const QString &name : beside)
        QVERIFY2(!name.startsWith(QLatin1String(".nodra")), qPrintable(name));
}

// Each row gives a command that prints one member name per line, and a command that prints every
// member's contents to standard output.
void TestBackupManager::namesThatAreNotUtf8_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("list"); // a tool's listing, then its dump of every member
    QTest::addColumn<QStringList>("dump");
    QTest::newRow("robustness: plain ZIP keeps a Latin-1 name's bytes")
        << "zip" << QStringList{"unzip", "-Z1"} << QStringList{"unzip", "-p"};
    // With --quoting-style=literal, tar prints a name's raw bytes instead of escaping the
    // non-UTF-8 byte, so the listing can be compared byte for byte.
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
    // The name is built as bytes, since \xe9 on its own is not valid UTF-8 and could not pass
    // through a QString unchanged.
    const QByteArray latin1_name = QFile::encodeName(vault.root()) + "/caf\xe9.md";
    {
        // The file is created with POSIX open so those exact bytes reach the file system. O_EXCL
        // makes the call fail rather than reuse an existing file.
        const int fd = ::open(latin1_name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "latin", 5), ssize_t(5));
        ::close(fd);
    }
    const QString output_path = vault.outside(QStringLiteral("respaldo.") + extension_for(format));

    const Outcome result = outcome_of(BackupManager(vault.root()).create_backup(output_path, format, QString()));

    QCOMPARE(result.message, success_message(QString(), output_path));
    // The listing ends with a newline, which leaves an empty piece after the split. That piece is
    // removed before the byte-wise sort.
    const Run listing = run(list.first(), list.mid(1) << output_path);
    QCOMPARE(listing.code, 0);
    QList<QByteArray> names = listing.output.split('\n');
    names.removeAll(QByteArray());
    std::sort(names.begin(), names.end());
    QList<QByteArray> expected{"Notas/caf\xe9.md", QStringLiteral("Notas/Ñandú.md").toUtf8()};
    // Only tar adds the folder entry "Notas/", because a plain ZIP stores no folder entries.
    if (format == QLatin1String("tar"))
        expected << "Notas/";
    std::sort(expected.begin(), expected.end());
    QCOMPARE(names, expected);
    // The dump shows that the Latin-1-named file's contents were stored as well as its name.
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
    // The second argument names the vault folder, so every member name begins with this
    // option-like text instead of "Notas".
    Vault vault({"a.md", ".obsidian/app.json"}, vault_name);
    QVERIFY(vault.valid());
    const QString output_path = vault.outside(format == QLatin1String("tar") ? QStringLiteral("respaldo.tar.gz")
                                                                             : QStringLiteral("respaldo.zip"));

    const Outcome result = outcome_of(BackupManager(vault.root()).create_backup(output_path, format, password));

    QCOMPARE(result.message, success_message(password, output_path));
    // For example, tar with "--help" expects "--help/a.md", "--help/.obsidian/app.json", "--help/"
    // and "--help/.obsidian/". A password ZIP named "-P" expects only "-P/a.md" and "-P/".
    QStringList expected{vault_name + QStringLiteral("/a.md")};
    if (password.isEmpty())
        expected << vault_name + QStringLiteral("/.obsidian/app.json");
    if (!password.isEmpty() || format == QLatin1String("tar"))
        expected << vault_name + QLatin1Char('/');
    if (format == QLatin1String("tar"))
        expected << vault_name + QStringLiteral("/.obsidian/");
    QCOMPARE(sorted(archive_names(format, output_path)), sorted(expected));
    // Extracting a.md with the password shows the archive decrypts, and that a member path
    // starting with "-P" is still taken as a name.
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
    // A plain ZIP is not wrapped in any outer compression filter, so libarchive reports "none". A
    // tar.gz reports "gzip".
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
    // A trailing slash in the layout makes an empty folder, and the arrow form makes a relative
    // link.
    Vault vault({"a.md", "grande.bin", "Ñandú/canción.md", "sub/enlace.md -> ../a.md", "vacia/"});
    const QString output_path = vault.outside(QStringLiteral("respaldo.") + extension_for(format));

    const Outcome result = outcome_of(BackupManager(vault.root()).create_backup(output_path, format));

    QCOMPARE(result.status, Status::Written);
    const std::optional<Archive> unpacked = unpack(output_path);
    QVERIFY(unpacked);
    QVERIFY2(unpacked->format.startsWith(format_name), qPrintable(unpacked->format));
    QCOMPARE(unpacked->filter, filter);
    const bool tar = format == QLatin1String("tar");
    QCOMPARE(unpacked->entries.size(), tar ? 8 : 4);
    for (const Unpacked &entry : unpacked->entries) {
        // Entry names start with the vault folder's name, so resolving them beside the vault maps
        // each entry back onto its source on disk.
        const QString on_disk = vault.outside(entry.name);
        const QFileInfo info(on_disk);
        // exists() follows a link to its target, while isSymLink() also accepts the link itself.
        QVERIFY2(info.exists() || info.isSymLink(), qPrintable(entry.name));
        // Only tar keeps the link as a link. In ZIP the link entry falls through to the file
        // checks, where read_file follows the link and compares with a.md's bytes.
        if (info.isSymLink() && tar) {
            QCOMPARE(entry.type, 'l');
            QCOMPARE(entry.link_target, QStringLiteral("../a.md"));
            QCOMPARE(entry.content, QByteArray());
            continue;
        }
        // Every entry but a tar link must carry the source's modification time, source_time.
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
    // The password is 80 characters of 'x'.
    QTest::newRow("robustness: the longest password zip reads") << QString(80, QLatin1Char('x'));
}
// clang-format on

void TestBackupManager::password()
{
    QFETCH(QString, password);
    Vault vault({"a.md", "sub/b.md"});
    const QString output_path = vault.outside(QStringLiteral("protegido.zip"));

    const Outcome result = outcome_of(BackupManager(vault.root()).create_backup(output_path, "zip", password));

    QCOMPARE(result.message, success_message(password, output_path));
    QCOMPARE(result.status, Status::Written);
    // unzip -t exits 0 only when every member decrypts and checks out. The right password must
    // pass, while the same password with 'x' appended, and the empty password, must fail.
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
    // Reading one member back compares its decrypted bytes with the file's content, content_of.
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
    QCOMPARE(outcome_of(backups.create_backup(output_path, format, password)).status, Status::Written);
    ::chmod(QFile::encodeName(output_path).constData(), 0604);
    // vieja.md is removed from the vault before the second backup. Its absence from the new
    // archive shows the archive was rebuilt rather than updated.
    QVERIFY(QFile::remove(vault.path(QStringLiteral("vieja.md"))));
    vault.add(QStringLiteral("nueva.md"));

    const Outcome result = outcome_of(backups.create_backup(output_path, format, password));

    QCOMPARE(result.status, Status::Written);
    const QStringList names = archive_names(format, output_path);
    // Tar names are compared in archive order, and ZIP names after sorting.
    QCOMPARE(format == QLatin1String("tar") ? names : sorted(names), expected);
    // The replacement archive keeps the mode of the file it replaced, 0604, rather than getting a
    // fresh one.
    QCOMPARE(mode_of(output_path), 0604); // as chosen for the archive it replaced
}

void TestBackupManager::vaultPathIsMadeAbsolute()
{
    Vault vault({"a.md"});
    const QString saved = QDir::currentPath();
    // The working directory becomes the folder holding the vault, so the relative vault path and
    // output path both resolve there.
    QVERIFY(QDir::setCurrent(vault.outside(QString())));
    const BackupManager backups(QStringLiteral("./otra/../Notas/"));
    const Outcome result = outcome_of(backups.create_backup(QStringLiteral("relativo.tar.gz"), "tar"));
    // The working directory is restored before any comparison. A failing QCOMPARE returns from the
    // function, and the later tests must run from the original directory.
    QDir::setCurrent(saved);

    // vault_path() must return the absolute root, so "./otra/../Notas/" becomes the same path as
    // vault.root().
    QCOMPARE(backups.vault_path(), vault.root());
    // The message shows the output path exactly as it was given, still relative.
    QCOMPARE(result.message, QStringLiteral("Respaldo creado en: relativo.tar.gz"));
    QCOMPARE(archive_names("tar", vault.outside(QStringLiteral("relativo.tar.gz"))),
             QStringList({"Notas/", "Notas/a.md"}));
}

// The test runs with a QCoreApplication and no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBackupManager)
#include "test_backup_manager.moc"
