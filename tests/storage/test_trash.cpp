#include "storage/trash.h"

#include "support/scoped_env.h"

#include <QDirIterator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Every entry under `root`, folders with a trailing "/".
QStringList listing(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        entries << (it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative);
    }
    entries.sort();
    return entries;
}

} // namespace

// Qt 6.4's moveToTrash reached only when it can succeed: without a trash it
// would move the item into the working folder's files/, and with an info/
// it cannot write to it never returns.
class TestTrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moveOrKeep_data();
    void moveOrKeep();
};

// clang-format off
void TestTrash::moveOrKeep_data()
{
    QTest::addColumn<QString>("setup");   // what is put in the data folder, or "missing"
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("problem"); // expected reason, empty when moved

    QTest::newRow("nominal: a data folder without a trash yet") << "" << true << "";
    QTest::newRow("nominal: a trash already there") << "Trash/files/" << true << "";
    QTest::newRow("robustness: no data folder at all") << "missing" << false << "No hay papelera disponible";
    QTest::newRow("robustness: the trash is a file") << "Trash" << false << "No hay papelera disponible";
    QTest::newRow("robustness: info/ is a file") << "Trash/info" << false
        << "Una parte de la ruta no es una carpeta";
    QTest::newRow("robustness: files/ is a file") << "Trash/files" << false
        << "Una parte de la ruta no es una carpeta";
    QTest::newRow("robustness: the item is gone") << "gone" << false << "No existe el archivo o la carpeta";
}
// clang-format on

void TestTrash::moveOrKeep()
{
    QFETCH(QString, setup);
    QFETCH(bool, moved);
    QFETCH(QString, problem);
    // Beside the home folder, in its file system: the trash Qt picks there
    // is the data folder's.
    QTemporaryDir dir(QDir::home().filePath(QStringLiteral("trash-test-XXXXXX")));
    QVERIFY(dir.isValid());
    if (QStorageInfo(dir.path()) != QStorageInfo(QDir::home()))
        QSKIP("The home folder has another file system below it: Qt would use its $topdir/.Trash-$uid");
    const QString data = dir.filePath(QStringLiteral("data"));
    ScopedEnv data_home(
        "XDG_DATA_HOME",
        QFile::encodeName(setup == QLatin1String("missing") ? data + QStringLiteral("/no/share") : data));
    QDir().mkpath(data);
    if (!setup.isEmpty() && setup != QLatin1String("missing") && setup != QLatin1String("gone"))
        write(data + QLatin1Char('/') + setup, setup.endsWith(QLatin1Char('/')) ? QByteArray() : "un archivo");
    const QString item = dir.filePath(QStringLiteral("vault/Plan.md"));
    if (setup != QLatin1String("gone"))
        write(item, "plan\n");
    // Where a trash that is not there would land.
    const QString working = dir.filePath(QStringLiteral("working"));
    QDir().mkpath(working);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(working);
    const QStringList data_before = listing(data);

    const Trash::Plan plan = Trash::plan_for(item);
    const std::optional<QString> failure = Trash::move_to_trash(item);
    QDir::setCurrent(previous);

    QCOMPARE(plan.usable(), moved);
    QCOMPARE(failure.value_or(QString()), problem);
    QCOMPARE(listing(working), QStringList());
    if (moved) {
        QCOMPARE(plan.folder, std::optional<QString>(data + QStringLiteral("/Trash")));
        QVERIFY(!QFileInfo::exists(item));
        QFile in_trash(data + QStringLiteral("/Trash/files/Plan.md"));
        QVERIFY(in_trash.open(QIODevice::ReadOnly));
        QCOMPARE(in_trash.readAll(), QByteArray("plan\n"));
        QVERIFY(QFileInfo::exists(data + QStringLiteral("/Trash/info/Plan.md.trashinfo")));
    } else {
        QCOMPARE(listing(data), data_before);
        if (setup != QLatin1String("gone"))
            QVERIFY(QFileInfo::exists(item));
    }
}

QTEST_GUILESS_MAIN(TestTrash)
#include "test_trash.moc"
