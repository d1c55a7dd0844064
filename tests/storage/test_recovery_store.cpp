/*
 * Exercises RecoveryStore, which keeps one recovery file per vault and note id in a folder of its
 * own. write stores a note's text with a time, entries_for reads a vault's entries back, file_for
 * names a note's file, and remove and remove_older_than delete files. Each test builds a fresh
 * VaultFixture and a QTemporaryDir for the store, so every case starts empty and nothing outlives
 * it. The checks cover what lands on disk as well as what is read back: one file per note and none
 * in the vault, damaged files skipped with a console line, and a failed write leaving the earlier
 * file untouched.
 */
#include "storage/recovery_store.h"

#include "support/cout_capture.h"
#include "support/file_size_limit.h"
#include "support/vault_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestRecoveryStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void oneFilePerVaultAndNote();
    void unreadableFilesSkipped();
    void oldFilesRemoved();
    void failedWriteKeepsPrevious();
};

namespace {

// Fixed UTC time with a millisecond part, so roundTrip shows the stored time comes back to the
// millisecond, not just to the second.
const QDateTime written_at(QDate(2026, 12, 1), QTime(10, 30, 15, 250), Qt::UTC);

// Lists plain files only, hidden ones included, so a hidden leftover from a write is counted too;
// folders are not counted.
QStringList files_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

void TestRecoveryStore::roundTrip_data()
{
    QTest::addColumn<QString>("note_id");
    QTest::addColumn<QString>("text");
    QTest::newRow("nominal: accented text and line breaks") << "Diario/Año nuevo.md"
                                                            << "# Título\n\nÑandú, canción\n";
    QTest::newRow("nominal: emoji, quotes and tabs") << "a.md"
                                                     << "📎 \"citas\"\tcon \\ barras\n\n\n";
    QTest::newRow("robustness: empty text") << "vacía.md"
                                            << "";
    // An id with ".." must not carry the file out of the store's folder, yet it must still come
    // back unchanged as the entry's note_id.
    QTest::newRow("robustness: an id that climbs out stays in the folder") << "../../fuera.md"
                                                                           << "texto";
}

void TestRecoveryStore::roundTrip()
{
    QFETCH(QString, note_id);
    QFETCH(QString, text);
    VaultFixture vault;
    QTemporaryDir data;
    const RecoveryStore store(data.filePath(QStringLiteral("recuperacion")));
    QVERIFY(store.write(vault.root(), note_id, text, written_at).ok());

    const QList<RecoveryStore::Entry> entries = store.entries_for(vault.root());
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().note_id, note_id);
    QCOMPARE(entries.first().text, text);
    QCOMPARE(entries.first().time, written_at);
    // One file, in the store's folder, and nothing beside it or in the vault.
    QCOMPARE(files_in(store.folder()).size(), 1);
    // The entry's file sits directly in the store's folder, not in a subfolder built from the note
    // id's path.
    QCOMPARE(QFileInfo(entries.first().file).absolutePath(), QFileInfo(store.folder()).absoluteFilePath());
    QCOMPARE(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("recuperacion")});
    // Recovery data never lands beside the notes: the vault stays empty.
    QCOMPARE(QDir(vault.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestRecoveryStore::oneFilePerVaultAndNote()
{
    // The same note id in two vaults is two recoveries; a vault spelt
    // another way is the same vault; a newer write replaces the older one.
    VaultFixture first;
    VaultFixture second;
    QTemporaryDir data;
    const RecoveryStore store(data.path());
    QVERIFY(store.write(first.root(), QStringLiteral("a.md"), QStringLiteral("uno"), written_at).ok());
    QVERIFY(store.write(second.root(), QStringLiteral("a.md"), QStringLiteral("dos"), written_at).ok());
    // The "/sub/.." spelling must resolve to the first vault, so this write replaces the "uno"
    // entry instead of adding a third file.
    QVERIFY(store
                .write(first.root() + QStringLiteral("/sub/.."), QStringLiteral("a.md"), QStringLiteral("uno bis"),
                       written_at.addSecs(5))
                .ok());
    QVERIFY(store
                .write(first.root() + QLatin1Char('/'), QStringLiteral("b.md"), QStringLiteral("be"),
                       written_at.addSecs(-5))
                .ok());

    const QList<RecoveryStore::Entry> firsts = store.entries_for(first.root());
    QCOMPARE(firsts.size(), 2);
    QCOMPARE(firsts.at(0).note_id + u'=' + firsts.at(0).text, QStringLiteral("b.md=be")); // oldest first
    QCOMPARE(firsts.at(1).note_id + u'=' + firsts.at(1).text, QStringLiteral("a.md=uno bis"));
    QCOMPARE(store.entries_for(second.root()).size(), 1);

    // remove touches only this vault's a.md: the first vault's b.md and the second vault's a.md
    // stay, two files in all.
    store.remove(first.root(), QStringLiteral("a.md"));
    QCOMPARE(store.entries_for(first.root()).size(), 1);
    QCOMPARE(store.entries_for(second.root()).first().text, QStringLiteral("dos"));
    QCOMPARE(files_in(data.path()).size(), 2);
}

void TestRecoveryStore::unreadableFilesSkipped()
{
    // A damaged file is passed over with a console line, never shown in
    // part; a copy under another name cannot claim the note a second time.
    VaultFixture vault;
    QTemporaryDir data;
    const RecoveryStore store(data.path());
    QVERIFY(store.write(vault.root(), QStringLiteral("a.md"), QStringLiteral("bueno"), written_at).ok());
    // file_for gives the path without reading the file, so damaged variants of a genuine file can
    // be made from it.
    const QString good = store.file_for(vault.root(), QStringLiteral("a.md"));
    const QByteArray whole = VaultFixture::read_file(good);
    // Half of a valid file, so the content is cut off mid-way.
    VaultFixture::write_file(data.filePath(QStringLiteral("cortado.json")), whole.left(whole.size() / 2));
    VaultFixture::write_file(data.filePath(QStringLiteral("basura.json")), "\xff\xfe no es json");
    // Parses, but has no text; it still counts as damaged.
    VaultFixture::write_file(data.filePath(QStringLiteral("sin-texto.json")), "{\"vault\": \"x\", \"note\": \"a.md\"}");
    QVERIFY(QFile::copy(good, data.filePath(QStringLiteral("copia.json"))));

    // Collects standard output while it lives, so the skip warnings can be counted.
    CoutCapture console;
    const QList<RecoveryStore::Entry> entries = store.entries_for(vault.root());
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().text, QStringLiteral("bueno"));
    const QStringList lines = console.text().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines)
        QVERIFY2(line.startsWith(QStringLiteral("Archivo de recuperación dañado, se omite ")), qPrintable(line));
}

void TestRecoveryStore::oldFilesRemoved()
{
    VaultFixture vault;
    QTemporaryDir data;
    const RecoveryStore store(data.path());
    QVERIFY(store.write(vault.root(), QStringLiteral("viejo.md"), QStringLiteral("x"), written_at).ok());
    QVERIFY(store.write(vault.root(), QStringLiteral("nuevo.md"), QStringLiteral("y"), written_at).ok());
    QFile old(store.file_for(vault.root(), QStringLiteral("viejo.md")));
    QVERIFY(old.open(QIODevice::ReadWrite));
    // Backdated 31 days against a 30-day cutoff; both notes carry the same written_at, so
    // remove_older_than must be judging by the file's modification time, not by the stored time.
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-31), QFileDevice::FileModificationTime));
    old.close();

    store.remove_older_than(QDateTime::currentDateTime().addDays(-30));
    const QList<RecoveryStore::Entry> left = store.entries_for(vault.root());
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().note_id, QStringLiteral("nuevo.md"));
}

void TestRecoveryStore::failedWriteKeepsPrevious()
{
    VaultFixture vault;
    QTemporaryDir data;
    const RecoveryStore store(data.path());
    QVERIFY(store.write(vault.root(), QStringLiteral("a.md"), QStringLiteral("antes"), written_at).ok());
    const QByteArray before = VaultFixture::read_file(store.file_for(vault.root(), QStringLiteral("a.md")));
    // Held in an optional so the result outlives the block; the size limit ends with that block,
    // before the checks run.
    std::optional<Result<void>> written;
    {
        // Caps files at 64 bytes for this scope, which the 500-character text cannot fit in, so
        // the write must fail.
        FileSizeLimit limit(64);
        QVERIFY(limit.active());
        written = store.write(vault.root(), QStringLiteral("a.md"), QString(500, u'x'), written_at);
    }
    QVERIFY(!written->ok());
    QVERIFY(!written->message().isEmpty());
    QCOMPARE(VaultFixture::read_file(store.file_for(vault.root(), QStringLiteral("a.md"))), before);
    // The earlier file is byte-for-byte unchanged, and no partial or temporary file is left beside
    // it.
    QCOMPARE(files_in(data.path()).size(), 1);
}

QTEST_GUILESS_MAIN(TestRecoveryStore)
#include "test_recovery_store.moc"
