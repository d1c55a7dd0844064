/*
 * Tests deleting the current sidebar item: one question, then either a move into the freedesktop
 * trash under XDG_DATA_HOME, a permanent delete when that trash cannot exist, or no change at all
 * when the answer is no or the trash write fails. Each test builds a Fixture, which is a vault of
 * four files plus a data folder, with a FileManager and a shown Sidebar over the vault. It picks
 * the item with make_current and snapshots folders with contents(). It scripts the dialogs through
 * DialogAnswers and calls delete_note. It then compares the snapshots, the note_deleted spy and
 * the trash's files and info folders.
 */
#include "dialogs/modern_dialog.h"
#include "models/note_item.h"
#include "models/note_model.h"
#include "sidebar/sidebar.h"
#include "storage/file_manager.h"

#include "support/dialog_answers.h"
#include "support/scoped_env.h"

#include <QDirIterator>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// Everything under `root` with its bytes ("" for a folder), so a test sees
// exactly what a delete changed.
QMap<QString, QByteArray> contents(const QString &root)
{
    QMap<QString, QByteArray> entries;
    // Hidden makes dot-files count too, and Subdirectories recurses; keys are relative to root,
    // e.g. "Proyectos/images/foto.png".
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QByteArray bytes;
        if (!it.fileInfo().isDir()) {
            QFile file(it.filePath());
            // A marker stands in for a file that can't be read, so it never compares equal to a
            // folder's empty value.
            bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
        entries.insert(QDir(root).relativeFilePath(it.filePath()), bytes);
    }
    return entries;
}

void write(const QString &path, const QByteArray &bytes)
{
    // Parents are made first so nested vault paths can be written in one call.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A vault and a desktop data folder side by side, in the home folder's file
// system: Qt 6.4 puts an item of another file system in that file system's
// own $topdir/.Trash-$uid, whatever XDG_DATA_HOME says.
class Fixture
{
    // Declared before m_data_home because that member's initializer reads m_dir; in reverse order
    // at destruction, the variable is restored before the folder goes.
    QTemporaryDir m_dir;
    ScopedEnv m_data_home;

public:
    Fixture()
        : m_dir(QDir::home().filePath(QStringLiteral("trash-test-XXXXXX")))
        , m_data_home("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))))
    {
        // The data folder must exist so that a trash can be made in it; tests wanting no trash
        // repoint the variable instead.
        QDir().mkpath(data_home());
        write(vault(QStringLiteral("Diario.md")), "diario\n");
        write(vault(QStringLiteral("Proyectos/Plan.md")), "plan\n");
        write(vault(QStringLiteral("Proyectos/Viejos/Nota.md")), "vieja\n");
        write(vault(QStringLiteral("Proyectos/images/foto.png")), QByteArray("\x89PNG\r\n", 6));
        // Built only after the files exist; sidebar is declared after fm, so it is destroyed
        // first.
        fm = std::make_unique<FileManager>(vault(QString()));
        sidebar = std::make_unique<Sidebar>(fm.get());
        sidebar->resize(320, 480);
        sidebar->show();
    }

    // Tests that read the trash under the data folder skip when this is false.
    bool same_file_system_as_home() const { return QStorageInfo(m_dir.path()) == QStorageInfo(QDir::home()); }
    QString data_home() const { return m_dir.filePath(QStringLiteral("data")); }
    // The trash layout under the data folder: files/ holds the items, info/ holds one .trashinfo
    // each.
    QString trash() const { return data_home() + QStringLiteral("/Trash"); }
    QString vault(const QString &relative) const { return m_dir.filePath(QStringLiteral("vault/") + relative); }
    // Called after the Sidebar exists, so these tests expect the variable to be read when the
    // delete happens.
    void point_data_home_at(const QString &path) { m_data_home.set(QFile::encodeName(path)); }

    void make_current(const QString &id)
    {
        // Blocks the selection model's signals while the current index changes, so only the
        // current item moves.
        const QSignalBlocker quiet(sidebar->tree_view()->selectionModel());
        // value() gives null for an unknown id, and QVERIFY then stops the test.
        NoteItem *item = sidebar->model()->note_items().value(id);
        QVERIFY(item);
        sidebar->tree_view()->setCurrentIndex(item->index());
    }

    std::unique_ptr<FileManager> fm;
    std::unique_ptr<Sidebar> sidebar;
};

} // namespace

class TestSidebarTrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void movesToTheTrash_data();
    void movesToTheTrash();
    void refusedQuestionChangesNothing_data();
    void refusedQuestionChangesNothing();
    void withoutTrashTheDeleteIsPermanent();
    void trashFailingAfterTheQuestionKeepsEverything();
};

// clang-format off
void TestSidebarTrash::movesToTheTrash_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("question");

    QTest::newRow("nominal: a note")
        << "Diario.md" << "¿Mover «Diario» a la papelera?";
    QTest::newRow("nominal: a folder with notes, a sub-folder and a picture")
        << "Proyectos" << "¿Mover «Proyectos» y todo su contenido a la papelera?";
}
// clang-format on

void TestSidebarTrash::movesToTheTrash()
{
    QFETCH(QString, id);
    QFETCH(QString, question);
    Fixture f;
    if (!f.same_file_system_as_home())
        QSKIP("The temporary folder is not on the home folder's file system: Qt would use its $topdir/.Trash-$uid");
    f.make_current(id);
    const QMap<QString, QByteArray> before = contents(f.vault(QString()));
    QMap<QString, QByteArray> item;
    // Builds the expected trash content, keyed relative to the item: for "Proyectos", "Proyectos"
    // becomes "" and "Proyectos/Plan.md" becomes "/Plan.md"; for "Diario.md" there is the single
    // key "".
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // The trailing '/' keeps a sibling such as "Proyectos2" from matching.
        if (it.key() == id || it.key().startsWith(id + QLatin1Char('/')))
            item.insert(it.key().mid(id.size()), it.value());
    }
    QSignalSpy deleted(f.sidebar.get(), &Sidebar::note_deleted);

    // A single "Sí" answer; every dialog shown is recorded in seen.
    DialogAnswers dialogs({press(QStringLiteral("Sí"))});
    f.sidebar->delete_note();

    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().message, question);
    QVERIFY(!dialogs.left_open);
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.first().first().toString(), id);

    // Gone from the vault, everything else as it was.
    QMap<QString, QByteArray> left = before;
    // Iterates over before's keys because left is being changed.
    for (const QString &key : before.keys()) {
        if (key == id || key.startsWith(id + QLatin1Char('/')))
            left.remove(key);
    }
    QCOMPARE(contents(f.vault(QString())), left);
    QVERIFY(!f.sidebar->model()->note_items().contains(id));

    // In the trash whole, under one name with its own information file.
    const QStringList trashed
        = QDir(f.trash() + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The whole item is one trash entry, not one per file.
    QCOMPARE(trashed.size(), 1);
    QMap<QString, QByteArray> in_trash;
    const QString trashed_path = f.trash() + QStringLiteral("/files/") + trashed.first();
    // A folder is re-keyed like item: "" for itself and "/" plus each inner path; a lone file gets
    // "" with its bytes.
    if (QFileInfo(trashed_path).isDir()) {
        in_trash.insert(QString(), QByteArray());
        const QMap<QString, QByteArray> inside = contents(trashed_path);
        for (auto it = inside.cbegin(); it != inside.cend(); ++it)
            in_trash.insert(QLatin1Char('/') + it.key(), it.value());
    } else {
        in_trash.insert(QString(), contents(f.trash() + QStringLiteral("/files")).value(trashed.first()));
    }
    QCOMPARE(in_trash, item);
    QFile info(f.trash() + QStringLiteral("/info/") + trashed.first() + QStringLiteral(".trashinfo"));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QByteArray text = info.readAll();
    QVERIFY2(text.startsWith("[Trash Info]\n"), text.constData());
    // Path must be the absolute vault path, percent-encoded with '/' left as is.
    QVERIFY2(text.contains("\nPath=" + QUrl::toPercentEncoding(f.vault(id), "/") + "\n"), text.constData());
    QVERIFY2(text.contains("\nDeletionDate="), text.constData());
}

// clang-format off
void TestSidebarTrash::refusedQuestionChangesNothing_data()
{
    QTest::addColumn<bool>("trash");
    QTest::addColumn<bool>("by_return");

    // All four pairs of trash present or missing and Cancelar or Return, so refusing is checked on
    // both question texts.
    QTest::newRow("robustness: Cancelar, trash at hand") << true << false;
    QTest::newRow("robustness: Return, trash at hand") << true << true;
    QTest::newRow("robustness: Cancelar, no trash") << false << false;
    QTest::newRow("robustness: Return, no trash") << false << true;
}
// clang-format on

void TestSidebarTrash::refusedQuestionChangesNothing()
{
    QFETCH(bool, trash);
    QFETCH(bool, by_return);
    Fixture f;
    // A data folder that doesn't exist means there is no trash.
    if (!trash)
        f.point_data_home_at(f.data_home() + QStringLiteral("/missing/share"));
    f.make_current(QStringLiteral("Proyectos"));
    const QMap<QString, QByteArray> before = contents(f.vault(QString()));
    // Also snapshots the data folder, to catch a trash being made or filled.
    const QMap<QString, QByteArray> data_before = contents(f.data_home());
    QSignalSpy deleted(f.sidebar.get(), &Sidebar::note_deleted);

    // The dangerous answer is never the default one.
    DialogAnswers dialogs({by_return
                               ? DialogStep([](ModernDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Return); })
                               : press(QStringLiteral("Cancelar"))});
    f.sidebar->delete_note();

    QCOMPARE(dialogs.seen.size(), 1);
    QVERIFY(!dialogs.left_open);
    QCOMPARE(deleted.size(), 0);
    QCOMPARE(contents(f.vault(QString())), before);
    QCOMPARE(contents(f.data_home()), data_before);
}

void TestSidebarTrash::withoutTrashTheDeleteIsPermanent()
{
    Fixture f;
    // No data folder: Qt never makes its parents, so there is no trash.
    f.point_data_home_at(f.data_home() + QStringLiteral("/missing/share"));
    f.make_current(QStringLiteral("Proyectos"));
    QSignalSpy deleted(f.sidebar.get(), &Sidebar::note_deleted);

    DialogAnswers dialogs({press(QStringLiteral("Sí"))});
    f.sidebar->delete_note();

    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().message,
             QStringLiteral("¿Eliminar «Proyectos» y todo su contenido definitivamente? No hay papelera disponible."));
    QCOMPARE(deleted.size(), 1);
    // Only these two root entries may remain: nothing under Proyectos survives.
    QCOMPARE(contents(f.vault(QString())).keys(), QStringList({"Diario.md", "images"}));
    // No trash was made, so the data folder stays empty.
    QVERIFY(contents(f.data_home()).isEmpty());
}

void TestSidebarTrash::trashFailingAfterTheQuestionKeepsEverything()
{
    Fixture f;
    f.make_current(QStringLiteral("Diario.md"));
    const QMap<QString, QByteArray> before = contents(f.vault(QString()));
    QSignalSpy deleted(f.sidebar.get(), &Sidebar::note_deleted);

    // While the question is up, the trash's info folder turns into a file:
    // Qt could never record the item there.
    const QString info = f.trash() + QStringLiteral("/info");
    // The first step turns info into a file (write makes Trash as its parent) and then answers
    // "Sí"; the second step closes the error alert.
    DialogAnswers dialogs({[&](ModernDialog &dialog) {
                               write(info, "no es una carpeta");
                               press(QStringLiteral("Sí"))(dialog);
                           },
                           press(QStringLiteral("Cerrar"))});
    f.sidebar->delete_note();

    QCOMPARE(dialogs.seen.size(), 2);
    QCOMPARE(dialogs.seen.first().message, QStringLiteral("¿Mover «Diario» a la papelera?"));
    QCOMPARE(dialogs.seen.last().kind, QStringLiteral("ModernAlert"));
    QVERIFY2(dialogs.seen.last().message.startsWith(QLatin1String("No se pudo mover a la papelera: ")),
             qPrintable(dialogs.seen.last().message));
    QVERIFY(!dialogs.left_open);
    QCOMPARE(deleted.size(), 0);
    // The failed move leaves the vault byte for byte as it was and the item still listed.
    QCOMPARE(contents(f.vault(QString())), before);
    QVERIFY(f.sidebar->model()->note_items().contains(QStringLiteral("Diario.md")));
    // No files folder means no half-made trash entry was left behind.
    QVERIFY(!QFileInfo::exists(f.trash() + QStringLiteral("/files")));
}

QTEST_MAIN(TestSidebarTrash)
#include "test_sidebar_trash.moc"
