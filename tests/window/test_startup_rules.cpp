/*
 * Checks StartupRules' pure helpers and WarmupWorker's signals without a window. The helpers cover
 * which vault paths are usable, which note name the splash shows, how long the splash still waits,
 * and how draft folders are named and made. The worker checks cover the order of its status and
 * progress reports, also when a loader throws. The environment is changed through ScopedEnv, and
 * worker signals are counted with QSignalSpy and polled rather than waited on.
 */
#include "window/startup_rules.h"
#include "window/warmup_worker.h"

#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

class TestStartupRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void usableVaultPath();
    void splashNoteName_data();
    void splashNoteName();
    void remainingWait_data();
    void remainingWait();
    void draftVault();
    void warmupReportsInOrder();
    void warmupFailureStillFinishes();
};

void TestStartupRules::usableVaultPath()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("archivo")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An existing folder is usable with or without a trailing slash; an empty path, a missing path
    // and a regular file are not.
    QVERIFY(StartupRules::is_usable_vault_path(dir.path()));
    QVERIFY(StartupRules::is_usable_vault_path(dir.path() + QLatin1Char('/')));
    QVERIFY(!StartupRules::is_usable_vault_path(QString()));
    QVERIFY(!StartupRules::is_usable_vault_path(dir.filePath(QStringLiteral("borrada"))));
    QVERIFY(!StartupRules::is_usable_vault_path(file.fileName()));
}

// clang-format off
void TestStartupRules::splashNoteName_data()
{
    QTest::addColumn<QString>("for_vault");
    QTest::addColumn<QString>("last_opened");
    QTest::addColumn<QString>("expected");
    // Only the file name is kept: "Proyectos/Ideas.md" gives "Ideas.md". The vault's own note wins
    // over the last opened one, and "contenido" is used when both are empty.
    QTest::newRow("nominal: the vault's own note wins") << "Proyectos/Ideas.md" << "otra.md" << "Ideas.md";
    QTest::newRow("nominal: falls back to the last opened note") << "" << "a/b/Plan.md" << "Plan.md";
    QTest::newRow("nominal: nothing remembered") << "" << "" << "contenido";
}
// clang-format on

void TestStartupRules::splashNoteName()
{
    QFETCH(QString, for_vault);
    QFETCH(QString, last_opened);
    QFETCH(QString, expected);
    QCOMPARE(StartupRules::splash_note_name(for_vault, last_opened), expected);
}

// clang-format off
void TestStartupRules::remainingWait_data()
{
    QTest::addColumn<qint64>("elapsed_us");
    QTest::addColumn<int>("expected_ms");
    // The splash waits until 1.5 s in total: 1500000 µs minus 200000 µs leaves 1300 ms. With
    // 200400 µs the 1299600 µs left truncate to 1299, and 400 µs left give 0.
    QTest::newRow("nominal: fast start waits the rest") << qint64(200000) << 1300;
    QTest::newRow("nominal: truncated, not rounded") << qint64(200400) << 1299;
    QTest::newRow("nominal: a fraction of a millisecond left is none") << qint64(1499600) << 0;
    QTest::newRow("nominal: exactly on time") << qint64(1500000) << 0;
    QTest::newRow("nominal: a long first-run dialog waits nothing") << qint64(9000000) << 0;
}
// clang-format on

void TestStartupRules::remainingWait()
{
    QFETCH(qint64, elapsed_us);
    QFETCH(int, expected_ms);
    QCOMPARE(StartupRules::remaining_wait_ms(std::chrono::microseconds(elapsed_us)), expected_ms);
}

void TestStartupRules::draftVault()
{
    const QUuid uuid(QStringLiteral("{3F9C0A1E-1234-4abc-8def-0123456789ab}"));
    // The folder name is "nodra_draft_" plus the uuid's first eight hex digits in lower case:
    // "3F9C0A1E" becomes "3f9c0a1e".
    QCOMPARE(StartupRules::draft_folder_name(uuid), QStringLiteral("nodra_draft_3f9c0a1e"));
    const QString random = StartupRules::draft_folder_name(QUuid::createUuid());
    QVERIFY2(QRegularExpression(QStringLiteral("^nodra_draft_[0-9a-f]{8}$")).match(random).hasMatch(),
             qPrintable(random));

    QTemporaryDir temp;
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    QString error;
    const std::optional<QString> draft = StartupRules::create_draft_vault(error, uuid);
    // Created directly under TMPDIR.
    QCOMPARE(draft, std::optional<QString>(temp.filePath(QStringLiteral("nodra_draft_3f9c0a1e"))));
    QVERIFY(QFileInfo(*draft).isDir());
    // An existing draft folder is accepted as it is.
    QCOMPARE(StartupRules::create_draft_vault(error, uuid), draft);

    // A temporary folder that cannot hold it: the reason comes back.
    QFile blocker(temp.filePath(QStringLiteral("archivo")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // TMPDIR now names a regular file, so no folder can be made inside it; the result is nullopt
    // with the reason in `error`.
    tmpdir.set(QFile::encodeName(blocker.fileName()));
    QCOMPARE(StartupRules::create_draft_vault(error, uuid), std::nullopt);
    QVERIFY(!error.isEmpty());
}

void TestStartupRules::warmupReportsInOrder()
{
    WarmupWorker worker;
    QStringList events;
    // Status texts and progress values go into one list, so their order relative to each other is
    // checked too.
    connect(&worker, &WarmupWorker::status, this, [&](const QString &text) { events << text; });
    connect(&worker, &WarmupWorker::progress, this, [&](int value) { events << QString::number(value); });
    QSignalSpy finished(&worker, &WarmupWorker::finished_warmup);
    worker.start();
    // Counted, not waited for: the signal may come before a wait would begin.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    // Delivers any signals still waiting in the event queue before the list is compared.
    QCoreApplication::processEvents();
    QCOMPARE(events,
             (QStringList{"Cargando librerías gráficas...", "10", "30", "Iniciando motor de renderizado...", "50",
                          "Optimizando editor...", "80", "Listo.", "100"}));
    QCOMPARE(finished.size(), 1);
}

void TestStartupRules::warmupFailureStillFinishes()
{
    WarmupWorker worker;
    // The second of three loaders throws; finished_warmup must still arrive.
    worker.set_component_loaders({[] {}, [] { throw std::runtime_error("sin lexer"); }, [] {}});
    QList<int> progress;
    connect(&worker, &WarmupWorker::progress, this, [&](int value) { progress << value; });
    QSignalSpy finished(&worker, &WarmupWorker::finished_warmup);
    worker.start();
    // Counted, not waited for: a failing step finishes at once, often before
    // a wait would begin.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(progress, QList<int>{10}); // the bar stops where it was
    // Exactly once: the failure does not also produce a second finish.
    QCOMPARE(finished.size(), 1);
}

QTEST_MAIN(TestStartupRules)
#include "test_startup_rules.moc"
