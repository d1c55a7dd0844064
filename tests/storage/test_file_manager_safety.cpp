/*
 * Checks the guarantees FileManager gives when it changes a vault: writing, renaming, moving and
 * deleting are refused for paths outside the root, whether reached by "..", an absolute path or a
 * symlink; a failed save leaves the old note and no temporary behind; and deleting a link removes
 * only the link. Each case builds a fresh VaultFixture, whose outside() paths lie in the folder
 * holding the vault, and afterwards inspects the disk rather than trusting return values alone.
 * Failures are forced with a file-size limit, folder permissions and read-only files, while
 * CoutCapture holds the printed errors. LeftoverTemporaries is checked for removing only stale
 * .nodra- files inside the vault.
 */
#include "support/cout_capture.h"
#include "support/file_size_limit.h"
#include "support/vault_fixture.h"

#include "storage/file_manager.h"
#include "storage/leftover_temporaries.h"
#include "storage/utf8_locale.h"

#include <QtTest>

#include <unistd.h>

// What the store never does: write outside the vault or through a link
// leading out, lose a note to a failed save, or delete what a link points to.
class TestFileManagerSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void confinement_data();
    void confinement();
    void deleteItem();
    void deleteLinkKeepsTarget();

    void failedSaveKeepsOldNote_data();
    void failedSaveKeepsOldNote();

    void savingThroughLinks_data();
    void savingThroughLinks();
    void readOnlyNoteIsRefused();
    void leftoverTemporaries();
    void saveIntoReadOnlyFolderFails();
};

void TestFileManagerSafety::initTestCase()
{
    ensure_utf8_locale();
}

// clang-format off
void TestFileManagerSafety::confinement_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("robustness: climbing out") << "../fuera/nota.md";
    QTest::newRow("robustness: climbing out from inside") << "sub/../../fuera/nota.md";
    QTest::newRow("robustness: absolute path outside") << "@fuera/nota.md";
}
// clang-format on

void TestFileManagerSafety::confinement()
{
    QFETCH(QString, id);
    VaultFixture fx;
    fx.add(QStringLiteral("sub/dentro.md"), "dentro");
    VaultFixture::write_file(fx.outside(QStringLiteral("fuera/nota.md")), "original");
    // "@" becomes the folder that holds the vault, turning the id into an absolute path outside
    // the root.
    id.replace(QLatin1Char('@'), fx.outside());
    FileManager fm(fx.root());
    const QString victim = fx.outside(QStringLiteral("fuera/nota.md"));

    CoutCapture out;
    // Creating under the outside id, or at ../otra, must fail; the listings below prove nothing
    // appeared beside the vault.
    QVERIFY(!fm.create_note(id + QStringLiteral("/nueva"), true));
    QVERIFY(!fm.create_note(QStringLiteral("../otra")));
    const QString outside = QStringLiteral("La ruta '%1' queda fuera de la bóveda");
    // Save and delete must both refuse, with the message naming the id as given.
    for (const Result<void> &refused : {fm.save_note(id, QStringLiteral("pisado")), fm.delete_item(id)})
        QCOMPARE(refused.message(), outside.arg(id));
    QCOMPARE(fm.rename_item(id, QStringLiteral("otra")).message(), outside.arg(id));
    QCOMPARE(fm.move_item(id, QStringLiteral("sub")).message(), outside.arg(id));
    // Moving an inside note into the outside folder is refused with that destination named, so the
    // check also covers a move's target.
    QCOMPARE(fm.move_item(QStringLiteral("sub/dentro.md"), QFileInfo(id).path()).message(),
             outside.arg(QFileInfo(id).path()));

    QCOMPARE(VaultFixture::read_file(victim), QByteArray("original"));
    // The parent must still hold only fuera and the vault, and fuera only its note: no stray note,
    // folder or temporary was made.
    QCOMPARE(QDir(fx.outside()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({QStringLiteral("fuera"), QStringLiteral("vault")}));
    QCOMPARE(QDir(fx.outside(QStringLiteral("fuera"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList(QStringLiteral("nota.md")));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("sub/dentro.md"))), QByteArray("dentro"));
    QVERIFY(out.text().contains(QStringLiteral("fuera de la bóveda")));

    // Reading is not confined: opening a file a note refers to is the job.
    QCOMPARE(fm.read_note(id), std::optional<QString>(QStringLiteral("original")));
}

void TestFileManagerSafety::deleteItem()
{
    VaultFixture fx;
    fx.add(QStringLiteral("n.md"), "n");
    fx.add(QStringLiteral("d/e/f.md"), "f");
    FileManager fm(fx.root());

    QVERIFY(fm.delete_item(QStringLiteral("n.md")));
    // A folder goes with its whole tree, d/e/f.md included.
    QVERIFY(fm.delete_item(QStringLiteral("d")));
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("n.md"))));
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("d"))));

    QCOMPARE(fm.delete_item(QStringLiteral("falta.md")).message(), QStringLiteral("No existe el archivo o la carpeta"));
    // An empty id, "." and a path that normalizes back to the root all count as the root and are
    // refused.
    for (const QString &root : {QString(), QStringLiteral("."), QStringLiteral("images/..")})
        QCOMPARE(fm.delete_item(root).message(), QStringLiteral("La carpeta raíz de la bóveda no se puede modificar"));
    // The folder images_path reports is still there, so none of the refused root deletes reached
    // it.
    QVERIFY(QFileInfo(fm.images_path()).isDir());
}

void TestFileManagerSafety::deleteLinkKeepsTarget()
{
    VaultFixture fx;
    VaultFixture::write_file(fx.outside(QStringLiteral("real/dato.md")), "dato");
    fx.add(QStringLiteral("d/"));
    // enlace and d/enlace point to the same outside folder and nota.md to a file inside it; each
    // delete must remove the link without following it.
    QVERIFY(QFile::link(fx.outside(QStringLiteral("real")), fx.path(QStringLiteral("enlace"))));
    QVERIFY(QFile::link(fx.outside(QStringLiteral("real")), fx.path(QStringLiteral("d/enlace"))));
    QVERIFY(QFile::link(fx.outside(QStringLiteral("real/dato.md")), fx.path(QStringLiteral("nota.md"))));
    FileManager fm(fx.root());

    QVERIFY(fm.delete_item(QStringLiteral("enlace")));
    QVERIFY(fm.delete_item(QStringLiteral("nota.md")));
    QVERIFY(fm.delete_item(QStringLiteral("d"))); // a folder holding a link to a folder
    // exists() would follow a surviving link to its still-present target, so isSymLink checks that
    // the link itself is gone.
    QVERIFY(!QFileInfo(fx.path(QStringLiteral("enlace"))).isSymLink());
    QVERIFY(!QFileInfo(fx.path(QStringLiteral("nota.md"))).isSymLink());
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("d"))));
    // The file all three links reached keeps its content.
    QCOMPARE(VaultFixture::read_file(fx.outside(QStringLiteral("real/dato.md"))), QByteArray("dato"));
}

// clang-format off
void TestFileManagerSafety::failedSaveKeepsOldNote_data()
{
    QTest::addColumn<int>("size");
    // 200 bytes fits in one buffered write, so the size limit is met only when the buffer is
    // written out; 100000 meets it during the writes.
    QTest::newRow("robustness: small note (fits a write buffer)") << 200;
    QTest::newRow("robustness: large note") << 100000;
}
// clang-format on

void TestFileManagerSafety::failedSaveKeepsOldNote()
{
    QFETCH(int, size);
    VaultFixture fx;
    fx.add(QStringLiteral("nota.md"), "versión anterior");
    FileManager fm(fx.root());

    bool saved = true;
    bool limited = false;
    {
        CoutCapture out;
        // The limit lasts only for this block, so the reads below run without it; limited records
        // whether it took effect, since a save that never met a limit would prove nothing.
        FileSizeLimit limit(64);
        limited = limit.active();
        saved = fm.save_note(QStringLiteral("nota.md"), QString(size, QLatin1Char('x'))).ok();
    }
    QVERIFY(limited);
    QVERIFY(!saved);
    // The old bytes remain and the folder, hidden entries included, holds only nota.md, so no
    // temporary from the failed save is left.
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("nota.md"))), QByteArray("versión anterior"));
    QCOMPARE(QDir(fx.root()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("nota.md")));
}

void TestFileManagerSafety::saveIntoReadOnlyFolderFails()
{
    if (::geteuid() == 0)
        QSKIP("root ignores folder permissions");
    VaultFixture fx;
    fx.add(QStringLiteral("ro/nota.md"), "antes");
    FileManager fm(fx.root());
    // The note keeps its write permission and only the folder refuses new entries, yet the save
    // must still fail and leave the note as it was.
    QFile::setPermissions(fx.path(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner);

    CoutCapture out;
    const bool saved = fm.save_note(QStringLiteral("ro/nota.md"), QStringLiteral("después")).ok();
    // Restored before the assertions, so a failing check does not leave a folder the fixture
    // cannot delete.
    QFile::setPermissions(fx.path(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("ro/nota.md"))), QByteArray("antes"));
}

// clang-format off
void TestFileManagerSafety::savingThroughLinks_data()
{
    QTest::addColumn<QStringList>("links"); // "name -> target", made in this order
    QTest::addColumn<QString>("saved"); // the note saved
    QTest::addColumn<QString>("written"); // the file that must hold the text, or "" for a refused save
    // Link targets are relative and resolve from the link's folder, the vault root; a leading
    // "../" points beside the vault.
    QTest::newRow("nominal: link to a note inside")
        << QStringList{"a.md -> real/a.md"} << "a.md" << "real/a.md";
    QTest::newRow("nominal: chain of links inside")
        << QStringList{"b.md -> a.md", "a.md -> real/c.md"} << "b.md" << "real/c.md";
    // The target does not exist yet; saving creates real/nueva.md inside the vault.
    QTest::newRow("nominal: dangling link inside")
        << QStringList{"d.md -> real/nueva.md"} << "d.md" << "real/nueva.md";
    QTest::newRow("robustness: link to a file outside")
        << QStringList{"e.md -> ../fuera.md"} << "e.md" << "";
    QTest::newRow("robustness: chain leading outside")
        << QStringList{"f.md -> g.md", "g.md -> ../fuera.md"} << "f.md" << "";
    // The outside folder nada exists but is empty; the save must not create nueva.md in it.
    QTest::newRow("robustness: dangling link outside")
        << QStringList{"h.md -> ../nada/nueva.md"} << "h.md" << "";
    // i.md and j.md point at each other, so resolving never reaches a file and the save is
    // refused.
    QTest::newRow("robustness: link loop")
        << QStringList{"i.md -> j.md", "j.md -> i.md"} << "i.md" << "";
}
// clang-format on

void TestFileManagerSafety::savingThroughLinks()
{
    QFETCH(QStringList, links);
    QFETCH(QString, saved);
    QFETCH(QString, written);
    VaultFixture fx;
    fx.add(QStringLiteral("real/a.md"), "a real");
    fx.add(QStringLiteral("real/c.md"), "c real");
    VaultFixture::write_file(fx.outside(QStringLiteral("fuera.md")), "ajena");
    // nada exists so that, if the dangling outside link were followed, creating the file there
    // would succeed and the check at the end would catch it.
    QDir().mkpath(fx.outside(QStringLiteral("nada")));
    for (const QString &link : std::as_const(links)) {
        const QStringList parts = link.split(QStringLiteral(" -> "));
        // QFile::link stores the target string as written, so these relative targets resolve from
        // the link's own folder.
        QVERIFY(QFile::link(parts.at(1), fx.path(parts.at(0))));
    }
    FileManager fm(fx.root());
    CoutCapture out;

    // The save must succeed exactly when a written file is expected.
    QCOMPARE(fm.save_note(saved, QStringLiteral("nuevo")).ok(), !written.isEmpty());
    if (!written.isEmpty())
        QCOMPARE(VaultFixture::read_file(fx.path(written)), QByteArray("nuevo"));
    // The links stay links; nothing outside the vault changed or appeared.
    for (const QString &link : std::as_const(links))
        QVERIFY(QFileInfo(fx.path(link.section(QStringLiteral(" -> "), 0, 0))).isSymLink());
    QCOMPARE(VaultFixture::read_file(fx.outside(QStringLiteral("fuera.md"))), QByteArray("ajena"));
    QVERIFY(!QFileInfo::exists(fx.outside(QStringLiteral("nada/nueva.md"))));
    // Unless c.md was the save's target, saving through the chain must not have changed it.
    if (written != QLatin1String("real/c.md"))
        QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("real/c.md"))), QByteArray("c real"));
}

void TestFileManagerSafety::readOnlyNoteIsRefused()
{
    VaultFixture fx;
    fx.add(QStringLiteral("solo lectura.md"), "no tocar");
    // Read bits only, so no one may write the file.
    QVERIFY(QFile::setPermissions(fx.path(QStringLiteral("solo lectura.md")),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    FileManager fm(fx.root());
    CoutCapture out;
    const Result<void> saved = fm.save_note(QStringLiteral("solo lectura.md"), QStringLiteral("cambiada"));
    QVERIFY(!saved);
    // The message is the bare reason, without the note's name.
    QCOMPARE(saved.message(), QStringLiteral("es de solo lectura"));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("solo lectura.md"))), QByteArray("no tocar"));
    // Write permission must not have been granted to force the save through.
    QCOMPARE(QFileInfo(fx.path(QStringLiteral("solo lectura.md"))).permissions() & QFileDevice::WriteOwner,
             QFileDevice::Permissions());
}

void TestFileManagerSafety::leftoverTemporaries()
{
    VaultFixture fx;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // Makes a file whose modification time is age_seconds before start; a negative age puts it in
    // the future, like a temporary still being written.
    const auto add_aged = [&](const QString &relative, int age_seconds) {
        fx.add(relative, "x");
        QFile file(fx.path(relative));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(start.addSecs(-age_seconds), QFileDevice::FileModificationTime));
    };
    add_aged(QStringLiteral(".nodra-abcd1234"), 3600);
    add_aged(QStringLiteral("Carpeta/.nodra-efgh5678"), 60);
    add_aged(QStringLiteral("Carpeta/.nodra-joven"), -60); // a save under way
    add_aged(QStringLiteral("Carpeta/.otro-abcd1234"), 3600); // not ours
    add_aged(QStringLiteral("nodra-abcd1234.md"), 3600); // a note
    // .nodra-enlace and enlace both link to an outside folder that holds its own .nodra- file;
    // neither the link nor anything behind it may be removed.
    QVERIFY(QFile::link(fx.outside(QStringLiteral("fuera")), fx.path(QStringLiteral(".nodra-enlace"))));
    VaultFixture::write_file(fx.outside(QStringLiteral("fuera/.nodra-ajena")), "x");
    QVERIFY(QFile::link(fx.outside(QStringLiteral("fuera")), fx.path(QStringLiteral("enlace"))));

    CoutCapture out;
    // remove_below returns how many it removed: 2, the two old .nodra- files, while the young,
    // foreign and note files stay.
    QCOMPARE(LeftoverTemporaries::remove_below(fx.root(), start), 2);
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral(".nodra-abcd1234"))));
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("Carpeta/.nodra-efgh5678"))));
    for (const QString &kept : {QStringLiteral("Carpeta/.nodra-joven"), QStringLiteral("Carpeta/.otro-abcd1234"),
                                QStringLiteral("nodra-abcd1234.md")})
        QVERIFY2(QFileInfo::exists(fx.path(kept)), qPrintable(kept));
    QVERIFY(QFileInfo(fx.path(QStringLiteral(".nodra-enlace"))).isSymLink());
    QVERIFY(QFileInfo::exists(fx.outside(QStringLiteral("fuera/.nodra-ajena"))));
}

QTEST_GUILESS_MAIN(TestFileManagerSafety)
#include "test_file_manager_safety.moc"
