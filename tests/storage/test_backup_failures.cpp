/*
 * Tests what BackupManager::create_backup leaves on disk and reports when it fails, is cancelled,
 * or meets notes replaced during the run, for plain ZIP, tar.gz and password ZIP. Each failure row
 * builds a Vault, plants an earlier backup at the output path and snapshots the temporary folder.
 * It then sets up one situation (a cancel point, a missing or blocked path, mode 0, a PATH without
 * zip, or a file size cap) and runs the backup. Afterwards the snapshot and the earlier backup
 * must be unchanged, and the message and console line must match exactly. The progress tests check
 * the (done, total) pairs passed to the callback; the rename test swaps note contents from inside
 * the callback.
 */
#include "storage/backup_vault.h"
#include "support/cout_capture.h"
#include "support/disk_snapshot.h"
#include "support/file_size_limit.h"
#include "support/scoped_env.h"

#include "storage/atomic_write.h"
#include "storage/backup_manager.h"
#include "storage/utf8_locale.h"

#include <QStandardPaths>
#include <QtTest>

// What a backup that fails, is cancelled or meets a note saved meanwhile
// leaves on disk, and what it reports.
class TestBackupFailures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();

    void progress_data();
    void progress();

    void noteSavedByRenameGoesInWhole_data();
    void noteSavedByRenameGoesInWhole();
};

// As the program does at start-up: libarchive's tar writer needs it for
// non-ASCII names.
void TestBackupFailures::initTestCase()
{
    QVERIFY(ensure_utf8_locale());
    // Missing tools fail once here instead of inside individual rows.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty(), "the zip command is needed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(), "the unzip command is needed");
}

// clang-format off
void TestBackupFailures::failureLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<Status>("status");
    // {out} the output path, {vault} the vault, {file} and {folder} what cannot be read; a
    // trailing "..." matches any rest.
    QTest::addColumn<QString>("message");

    // Every format gives the same message at either cancel point.
    const QString cancelled = "Respaldo cancelado: no se escribió ningún archivo.";
    // Each kind gets the same six situations. row prefixes the label and fills the format and
    // password columns, returning the row so the rest can be appended.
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
        // With the file size cap, plain kinds report a write error for a file too large. The
        // password ZIP reports through zip's own error, whose tail varies, so "..." matches any
        // rest.
        row("disk full while writing") << "disk full" << Status::Failed
            << (QString(kind.password).isEmpty() ? "No se pudo escribir {out}: El archivo es demasiado grande"
                                                 : "Error de zip: ...");
    }
    QTest::newRow("robustness: plain ZIP, unreadable note") << "zip" << "" << "unreadable note" << Status::Failed
        << "No se pudo leer {file}: Permiso denegado";
    QTest::newRow("robustness: tar.gz, unreadable note") << "tar" << "" << "unreadable note" << Status::Failed
        << "No se pudo leer {file}: Permiso denegado";
    // With a password, zip itself reads the notes, so the failure comes back as a zip error.
    QTest::newRow("robustness: password ZIP, unreadable note") << "zip" << "secreto-123" << "unreadable note"
        << Status::Failed << "Error de zip: ...";
    QTest::newRow("robustness: tar.gz, unreadable folder") << "tar" << "" << "unreadable folder" << Status::Failed
        << "No se pudo leer {folder}: Permiso denegado";
    QTest::newRow("robustness: password ZIP without the zip command") << "zip" << "secreto-123" << "no zip"
        << Status::Failed
        << "El comando 'zip' no está instalado. Instálalo con 'sudo apt install zip' para usar contraseña.";
    // 81 bytes is one over the limit. The situation is empty, so the password is refused with no
    // set-up at all.
    QTest::newRow("robustness: password ZIP, password longer than zip reads") << "zip" << QString(81, QLatin1Char('x'))
        << "" << Status::Failed << "La contraseña es demasiado larga: zip admite como máximo 80 bytes.";
    QTest::newRow("robustness: password ZIP, password with a line break") << "zip" << "secreto\nmas"
        << "" << Status::Failed << "La contraseña no puede contener saltos de línea.";
    // Names are matched exactly: "ZIP" is refused just like "rar".
    QTest::newRow("robustness: unsupported format") << "rar" << "" << "" << Status::Failed << "Formato no soportado.";
    QTest::newRow("robustness: format names are exact") << "ZIP" << "" << "" << Status::Failed
        << "Formato no soportado.";
}
// clang-format on

void TestBackupFailures::failureLeavesEverythingAsItWas()
{
    QFETCH(QString, format);
    QFETCH(QString, password);
    QFETCH(QString, situation);
    QFETCH(Status, status);
    QFETCH(QString, message);
    // Mode 0 does not stop root from reading, so these rows could not fail.
    if (situation.startsWith(QLatin1String("unreadable")) && ::geteuid() == 0)
        QSKIP("permissions do not stop root from reading");

    // sub/c.md is the note made unreadable, and sub the folder made unreadable, in those rows.
    Vault vault({"a.md", "b.md", "sub/c.md", ".obsidian/app.json"});
    const QString unreadable_note = vault.path(QStringLiteral("sub/c.md"));
    QString vault_path = vault.root();
    // The output sits in "salida" beside the vault, with the extension for the format, so it is
    // outside what gets backed up.
    QString output_path = vault.outside(QStringLiteral("salida/respaldo.") + extension_for(format));
    const QByteArray earlier = "respaldo anterior";
    // These bytes must still be at this path after every failure or cancel.
    Vault::write(output_path, earlier);
    // Both stay empty unless their situation needs them; emplace applies the override or cap, and
    // reset or scope end undoes it.
    std::optional<ScopedEnv> path_without_zip;
    std::optional<FileSizeLimit> size_limit;
    int cancel_at = -1;

    // 64 KiB of random bytes cannot shrink below the 16 KiB cap, so the write is sure to hit it.
    if (situation == QLatin1String("disk full"))
        Vault::write(vault.path(QStringLiteral("grande.bin")), random_bytes(64 * 1024));
    // Taken of the whole temporary folder before the situation is set up; the mode changes are
    // undone before the comparison.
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
    // Records every done count and answers false once done reaches cancel_at. With cancel_at 0 the
    // very first call refuses; -1 never refuses.
    const auto progress = [&](int done, int) {
        calls << done;
        return cancel_at < 0 || done < cancel_at;
    };
    Outcome result;
    {
        // The log line goes to a buffer: with the size cap, it could not be written out.
        const CoutCapture console;
        // The cap is set only around the backup call, so the test's own file writes are not
        // limited.
        if (situation == QLatin1String("disk full"))
            size_limit.emplace(16 * 1024);
        result = outcome_of(BackupManager(vault_path).create_backup(output_path, format, password, progress));
        size_limit.reset();
        // The password must never appear in the console output.
        QVERIFY2(password.isEmpty() || !console.text().contains(password), qPrintable(console.text()));
        // A failure logs exactly one line holding its message; a success or a cancel prints
        // nothing.
        if (status == Status::Failed)
            QCOMPARE(console.text(), QStringLiteral("Error creating backup: %1\n").arg(result.message));
        else
            QCOMPARE(console.text(), QString());
    }
    ::chmod(QFile::encodeName(vault.path(QStringLiteral("sub"))).constData(), folder_perm);
    ::chmod(QFile::encodeName(unreadable_note).constData(), file_perm);

    // Placeholders become the real paths, which differ per row, such as the moved output path.
    message.replace(QLatin1String("{out}"), output_path)
        .replace(QLatin1String("{vault}"), vault_path)
        .replace(QLatin1String("{file}"), unreadable_note)
        .replace(QLatin1String("{folder}"), vault.path(QStringLiteral("sub")));
    // A trailing "..." turns the check into a prefix match on what comes before it.
    if (message.endsWith(QLatin1String("...")))
        QVERIFY2(result.message.startsWith(message.chopped(3)), qPrintable(result.message));
    else
        QCOMPARE(result.message, message);
    QCOMPARE(result.status, status);
    // Nothing in the temporary folder may be added, removed or changed, whatever the outcome.
    QCOMPARE(snapshot(vault.outside(QString())), before);
    // Read at the original output path even in rows that aimed elsewhere: the earlier backup must
    // be untouched.
    QCOMPARE(read_file(vault.outside(QStringLiteral("salida/respaldo.") + extension_for(format))), earlier);
    // The cancel came from the answer to the last call, not before.
    if (cancel_at >= 0) {
        // The last call reached cancel_at and every earlier one was below it, so the backup
        // stopped at the first refusing answer.
        QVERIFY(!calls.isEmpty());
        QVERIFY(calls.last() >= cancel_at);
        for (qsizetype i = 0; i + 1 < calls.size(); ++i)
            QVERIFY(calls[i] < cancel_at);
    }
}

// clang-format off
void TestBackupFailures::progress_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("total"); // files, the ones the archive leaves out excepted

    // The vault holds five files plus an empty folder; the tar row adds a link for six, and the
    // password ZIP counts one fewer.
    QTest::newRow("nominal: plain ZIP counts every file") << "zip" << "" << 5;
    QTest::newRow("nominal: tar.gz counts files and links") << "tar" << "" << 6;
    QTest::newRow("nominal: password ZIP counts the files it packs") << "zip" << "secreto" << 4;
}
// clang-format on

void TestBackupFailures::progress()
{
    QFETCH(QString, format);
    QFETCH(QString, password);
    QFETCH(int, total);
    Vault vault({"a.md", "b.md", "sub/c.md", "sub/d.md", "vacia/", ".obsidian/app.json"});
    if (format == QLatin1String("tar"))
        vault.add(QStringLiteral("enlace.md -> a.md"));
    const QString output_path = vault.outside(QStringLiteral("respaldo.") + extension_for(format));

    QList<std::pair<int, int>> calls;
    const Outcome result
        = outcome_of(BackupManager(vault.root()).create_backup(output_path, format, password, [&](int done, int all) {
              calls.append({done, all});
              return true;
          }));

    QCOMPARE(result.status, Status::Written);
    QVERIFY(!calls.isEmpty());
    // The first call is (0, total) and the last (total, total). In between, total never changes
    // and done never goes down.
    QCOMPARE(calls.first(), std::make_pair(0, total));
    QCOMPARE(calls.last(), std::make_pair(total, total));
    for (qsizetype i = 1; i < calls.size(); ++i) {
        QCOMPARE(calls[i].second, total);
        QVERIFY(calls[i].first >= calls[i - 1].first);
    }
}

// clang-format off
void TestBackupFailures::noteSavedByRenameGoesInWhole_data()
{
    QTest::addColumn<QString>("format");

    QTest::newRow("nominal: plain ZIP") << "zip";
    QTest::newRow("nominal: tar.gz") << "tar";
}
// clang-format on

// The notes are replaced between the listing of the vault and their reading:
// what goes in is the new content whole, whatever its size.
void TestBackupFailures::noteSavedByRenameGoesInWhole()
{
    QFETCH(QString, format);
    Vault vault({"a.md", "b.md", "c.md"});
    const QString output_path = vault.outside(QStringLiteral("respaldo.") + extension_for(format));
    // 15 bytes repeated 5000 times gives 75000 bytes, far longer than the original note; the other
    // replacement is just 5 bytes.
    const QByteArray longer = QByteArray("nota reescrita\n").repeated(5000);
    const QByteArray shorter = "corta";

    const Outcome result
        = outcome_of(BackupManager(vault.root()).create_backup(output_path, format, {}, [&](int done, int) {
              // After the first file is reported, b.md and c.md are replaced by atomic writes; a
              // failed write cancels the backup.
              if (done == 1) {
                  return write_file_atomically(vault.path(QStringLiteral("b.md")), longer).ok()
                      && write_file_atomically(vault.path(QStringLiteral("c.md")), shorter).ok();
              }
              return true;
          }));

    QCOMPARE(result.status, Status::Written);
    // Entry names carry the vault folder name, so keys start with "Notas/".
    const std::optional<Archive> unpacked = unpack(output_path);
    QVERIFY(unpacked);
    QMap<QString, QByteArray> contents;
    for (const Unpacked &entry : unpacked->entries)
        contents[entry.name] = entry.content;
    // The first note, read before the swap, keeps its original content.
    QCOMPARE(contents.value(QStringLiteral("Notas/a.md")), content_of(QStringLiteral("a.md")));
    QCOMPARE(contents.value(QStringLiteral("Notas/b.md")), longer);
    QCOMPARE(contents.value(QStringLiteral("Notas/c.md")), shorter);
}

QTEST_GUILESS_MAIN(TestBackupFailures)
#include "test_backup_failures.moc"
