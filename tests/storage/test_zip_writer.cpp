/*
 * Tests ZipWriter::write by building entries from files on disk or from bytes in memory, writing
 * an archive outside the vault and unpacking it again. The round-trip cases check names, contents,
 * sizes, permissions, modification times, deflate compression and one progress call per finished
 * entry, starting at 0. The failure cases break the middle of three entries with a missing source,
 * a folder, a write limit or a cancel from the progress callback. They check the error kind and
 * message, and that the output folder, any earlier archive and a neighbouring file stay as they
 * were.
 */
#include "support/file_size_limit.h"
#include "support/unpacked_archive.h"
#include "support/vault_fixture.h"

#include "storage/utf8_locale.h"
#include "storage/zip_writer.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

using Kind = Failure::Kind;

namespace {

// 2001-02-03 04:05:07 UTC: odd seconds, which DOS times alone cannot hold.
const QDateTime source_time(QDate(2001, 2, 3), QTime(4, 5, 7), Qt::UTC);
// The mode given to each file source; entries held in memory are expected at 0644 instead.
constexpr int source_perm = 0640;

QByteArray random_bytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so a failing case repeats.
    QRandomGenerator generator(42);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// A source file with a known mode and time, which the archive must keep.
QString add_source(const VaultFixture &fx, const QString &relative, const QByteArray &bytes)
{
    fx.add(relative, bytes);
    const QString path = fx.path(relative);
    QFile file(path);
    // setFileTime needs an open file; if the open fails, the mtime check in roundTrip fails.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(source_time, QFileDevice::FileModificationTime);
    ::chmod(QFile::encodeName(path).constData(), source_perm);
    return path;
}

QStringList folder_listing(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover temporary beside the archive would
    // show up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestZipWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void roundTrip_data();
    void roundTrip();

    void failureKeepsEverythingAsItWas_data();
    void failureKeepsEverythingAsItWas();
};

void TestZipWriter::initTestCase()
{
    // Stops the whole run if no UTF-8 locale can be set.
    QVERIFY(ensure_utf8_locale());
}

// clang-format off
void TestZipWriter::roundTrip_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<bool>("earlier"); // an older archive sits at the output path
    // in_memory.value(i) gives false past the list's end, so an empty list means every entry comes
    // from disk.
    QTest::addColumn<QList<bool>>("in_memory"); // per entry; missing means a file on disk

    QTest::newRow("nominal: notes, non-ASCII name stored as given, earlier archive replaced")
        << QStringList{"notas/Plan.md", "Año/Índice 😀.pdf", "images/foto.png"}
        << QByteArrayList{"# Plan\n\n- uno\n", "%PDF-1.4 ñandú", random_bytes(1000)} << true << QList<bool>{};
    // Both sources are large: random data a little over 200 KiB and 20000 lines of repeated text,
    // 320000 bytes in all.
    QTest::newRow("nominal: files larger than one copy chunk")
        << QStringList{"grande.bin", "texto.md"}
        << QByteArrayList{random_bytes(200 * 1024 + 17), QByteArray("línea repetida\n").repeated(20000)} << false
        << QList<bool>{};
    QTest::newRow("robustness: empty file")
        << QStringList{"vacía.md", "b.md"} << QByteArrayList{"", "b"} << true << QList<bool>{};
    // With no entries, the only progress call expected is "0/0".
    QTest::newRow("robustness: no entries still makes a valid archive")
        << QStringList{} << QByteArrayList{} << true << QList<bool>{};
    // Memory entries have an empty source path and carry their bytes as the third field; the list
    // mixes them with a disk entry to check that list order is kept.
    QTest::newRow("nominal: bytes held in memory between files, order kept, large and empty ones too")
        << QStringList{"[Content_Types].xml", "notas/Año.md", "word/media/image1.png", "vacío.xml"}
        << QByteArrayList{"<Types/>", "# Año\n", random_bytes(200 * 1024 + 17), ""} << false
        << QList<bool>{true, false, true, true};
}
// clang-format on

void TestZipWriter::roundTrip()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, contents);
    QFETCH(bool, earlier);
    QFETCH(QList<bool>, in_memory);
    VaultFixture fx;
    QList<ZipEntry> entries;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (in_memory.value(i))
            entries << ZipEntry{names[i], QString(), contents[i]};
        else
            entries << ZipEntry{names[i], add_source(fx, QStringLiteral("fuentes/%1.dat").arg(i), contents[i])};
    }
    const QString output = fx.outside(QStringLiteral("salida/export.zip"));
    VaultFixture::write_file(fx.outside(QStringLiteral("salida/")));
    if (earlier)
        VaultFixture::write_file(output, "zip anterior");

    QStringList calls;
    // started and finished bracket the call in whole seconds, the unit of the mtime checked for
    // memory entries.
    const qint64 started = QDateTime::currentSecsSinceEpoch();
    // The callback records every report and always lets the write go on.
    const Result<void> result = ZipWriter::write(entries, output, [&](int done, int total) {
        calls << QStringLiteral("%1/%2").arg(done).arg(total);
        return true;
    });
    const qint64 finished = QDateTime::currentSecsSinceEpoch();

    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.message()));
    QStringList expected_calls;
    // Progress runs from 0 of n to n of n, so n entries give n + 1 calls, e.g. "0/3" through
    // "3/3".
    for (qsizetype done = 0; done <= names.size(); ++done)
        expected_calls << QStringLiteral("%1/%2").arg(done).arg(names.size());
    QCOMPARE(calls, expected_calls);
    // Afterwards the output folder holds only the archive, so writing left no temporary behind.
    QCOMPARE(folder_listing(fx.outside(QStringLiteral("salida"))), QStringList(QStringLiteral("export.zip")));

    const std::optional<QList<UnpackedEntry>> unpacked = unpack_archive(output);
    QVERIFY(unpacked);
    QStringList unpacked_names;
    for (const UnpackedEntry &entry : *unpacked)
        unpacked_names << entry.name;
    // Order matters: the unpacked names must equal the input list exactly, non-ASCII names
    // included.
    QCOMPARE(unpacked_names, names);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const UnpackedEntry &entry = unpacked->at(i);
        QCOMPARE(entry.content, contents[i]);
        QCOMPARE(entry.size, contents[i].size());
        if (in_memory.value(i)) {
            // A memory entry has no file to take a mode or time from, so 0644 and a time within
            // the call are expected.
            QCOMPARE(entry.perm, 0644);
            QVERIFY2(entry.mtime >= started && entry.mtime <= finished, qPrintable(QString::number(entry.mtime)));
        } else {
            QCOMPARE(entry.perm, source_perm);
            // Exact equality with an odd second shows that the time is stored more finely than the
            // two-second DOS field.
            QCOMPARE(entry.mtime, source_time.toSecsSinceEpoch());
        }
        // Every entry, the empty one included, must be compressed with deflate.
        QVERIFY2(entry.format.endsWith(QLatin1String("(deflation)")), qPrintable(entry.format));
    }
}

// clang-format off
void TestZipWriter::failureKeepsEverythingAsItWas_data()
{
    QTest::addColumn<QString>("second"); // the middle source: "file", "missing" or "folder"
    QTest::addColumn<int>("cancel_at"); // progress returns false once done reaches it; -1 never
    QTest::addColumn<int>("size_limit"); // bytes this process may write; 0 no limit
    QTest::addColumn<bool>("earlier"); // an older archive sits at the output path
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("error"); // {src}: the middle source, {out}: the output path

    // The message names the middle source, so the error tells the user which entry failed.
    QTest::newRow("robustness: missing source")
        << "missing" << -1 << 0 << true << Kind::Failed
        << "No se pudo leer {src}: No existe el archivo o la carpeta";
    QTest::newRow("robustness: missing source, nothing there before")
        << "missing" << -1 << 0 << false << Kind::Failed
        << "No se pudo leer {src}: No existe el archivo o la carpeta";
    QTest::newRow("robustness: source is a folder")
        << "folder" << -1 << 0 << true << Kind::Failed << "No se pudo leer {src}: Es una carpeta";
    // 4096 bytes cannot hold the 50 KiB and 100 KiB random sources, so the write fails part way
    // through.
    QTest::newRow("robustness: disk full while writing")
        << "file" << -1 << 4096 << true << Kind::Failed
        << "No se pudo escribir {out}: El archivo es demasiado grande";
    // cancel_at is compared with done: 0 stops at the first report, before any entry, and 3 at the
    // last, after all three; nothing may change in either case.
    QTest::newRow("robustness: cancelled before the first entry")
        << "file" << 0 << 0 << true << Kind::Cancelled << "";
    QTest::newRow("robustness: cancelled between entries")
        << "file" << 2 << 0 << true << Kind::Cancelled << "";
    QTest::newRow("robustness: cancelled after the last entry")
        << "file" << 3 << 0 << true << Kind::Cancelled << "";
    QTest::newRow("robustness: cancelled, nothing there before")
        << "file" << 2 << 0 << false << Kind::Cancelled << "";
}
// clang-format on

void TestZipWriter::failureKeepsEverythingAsItWas()
{
    QFETCH(QString, second);
    QFETCH(int, cancel_at);
    QFETCH(int, size_limit);
    QFETCH(bool, earlier);
    QFETCH(Kind, kind);
    QFETCH(QString, error);
    VaultFixture fx;
    // The path is set whether or not anything is created there, so the "missing" rows point at
    // nothing.
    QString middle = fx.path(QStringLiteral("fuentes/Año 😀.md"));
    if (second == QLatin1String("file"))
        add_source(fx, QStringLiteral("fuentes/Año 😀.md"), random_bytes(100 * 1024));
    else if (second == QLatin1String("folder"))
        fx.add(QStringLiteral("fuentes/Año 😀.md/"));
    // A 50 KiB file, the middle entry under test and a one-byte file, so each failure falls
    // between a written entry and an unwritten one.
    const QList<ZipEntry> entries{
        {QStringLiteral("a.md"), add_source(fx, QStringLiteral("fuentes/a.md"), random_bytes(50 * 1024))},
        {QStringLiteral("Año 😀.md"), middle},
        {QStringLiteral("c.md"), add_source(fx, QStringLiteral("fuentes/c.md"), "c")},
    };
    const QString folder = fx.outside(QStringLiteral("salida"));
    const QString output = folder + QStringLiteral("/export.zip");
    VaultFixture::write_file(folder + QLatin1Char('/'));
    // A neighbouring archive that must stay untouched.
    VaultFixture::write_file(folder + QStringLiteral("/otro.zip"), "otro");
    if (earlier)
        VaultFixture::write_file(output, "zip anterior");
    // The listing is taken before the write and compared afterwards to catch any leftover file.
    const QStringList before = folder_listing(folder);

    std::optional<Result<void>> result;
    // Stays true when no limit is asked for; otherwise it records whether the limit took effect.
    bool limited = true;
    {
        // The limit object ends with this block, so it covers only the write call.
        std::optional<FileSizeLimit> limit;
        if (size_limit > 0) {
            limit.emplace(rlim_t(size_limit));
            limited = limit->active();
        }
        // Returning false when done equals cancel_at asks the writer to stop; -1 never matches.
        result.emplace(ZipWriter::write(entries, output, [&](int done, int) { return done != cancel_at; }));
    }
    QVERIFY(limited);

    QVERIFY(!result->ok());
    QCOMPARE(result->kind(), kind);
    // The placeholders are filled with the real paths, so each message is checked in full.
    QCOMPARE(result->message(),
             QString(error).replace(QLatin1String("{src}"), middle).replace(QLatin1String("{out}"), output));
    QCOMPARE(folder_listing(folder), before);
    // An earlier archive keeps its old bytes; with none before, there must be none after.
    QCOMPARE(VaultFixture::read_file(output), earlier ? QByteArray("zip anterior") : QByteArray("<missing>"));
    QCOMPARE(VaultFixture::read_file(folder + QStringLiteral("/otro.zip")), QByteArray("otro"));
}

QTEST_GUILESS_MAIN(TestZipWriter)
#include "test_zip_writer.moc"
