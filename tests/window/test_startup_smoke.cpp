#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Starts the real program headless on an empty vault, with settings of its
// own, and follows its start-up through what it prints. How long start-up
// takes is not checked: a busy machine may be slower than the splash's
// minimum time, which only changes how long the splash stays.
class TestStartupSmoke : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyVaultComesUp();
};

void TestStartupSmoke::emptyVaultComesUp()
{
    QTemporaryDir home;
    const QString vault = home.filePath(QStringLiteral("Mis Notas"));
    QVERIFY(QDir().mkpath(vault));
    const QString config_home = home.filePath(QStringLiteral("config"));
    {
        QSettings settings(config_home + QStringLiteral("/NodraApp/Nodra.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("last_vault_path"), vault);
    }

    QProcess nodra;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    nodra.setProcessEnvironment(env);
    nodra.setProcessChannelMode(QProcess::MergedChannels);
    nodra.start(QCoreApplication::applicationDirPath() + QStringLiteral("/nodra"));
    QVERIFY2(nodra.waitForStarted(), qPrintable(nodra.errorString()));

    QByteArray output;
    auto read = [&] {
        nodra.waitForReadyRead(100);
        output += nodra.readAll();
        return output;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(read().contains("DEBUG: No notes found in vault. Ready immediately."), output.constData(),
                              30000);
    QVERIFY2(!output.contains("Warmup Error"), output.constData());
    QCOMPARE(nodra.state(), QProcess::Running);

    nodra.terminate();
    if (!nodra.waitForFinished(5000)) {
        nodra.kill();
        nodra.waitForFinished(5000);
    }
    // The store made the vault's images folder; nothing else was written there.
    QCOMPARE(QDir(vault).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList(QStringLiteral("images")));
}

QTEST_GUILESS_MAIN(TestStartupSmoke)
#include "test_startup_smoke.moc"
