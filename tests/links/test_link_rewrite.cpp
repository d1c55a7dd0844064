/*
 * Checks that renaming or moving a note or folder, then planning and applying link rewrites,
 * changes only the notes that link to it and leaves every other byte of the vault as it was. Each
 * test fills a temporary vault, scans it with LinkIndex, changes it through FileManager, and asks
 * LinkRewrite::plan how many links and source notes must change. It then calls rewrite_file once
 * per source, passing the scanned catalog and plan.after. The scan must come before the change, so
 * the index still holds the old paths. Expected trees are the "before" files moved through
 * Rename::map, with the golden files laid on top.
 */
#include "links/link_index.h"
#include "links/link_rewrite.h"
#include "storage/file_manager.h"
#include "support/vault_fixture.h"

#include <QDirIterator>
#include <QtTest>

namespace {

// The macro and the literal join into one string at compile time, so each test reads its fixtures
// from a fixed folder.
const QString data_dir = QStringLiteral(NODRA_TEST_DATA_DIR "/links");

// Every file under `root`, relative path -> bytes.
QMap<QString, QByteArray> files_under(const QString &root)
{
    // Keys are relative to `root`, so trees held in different folders compare key by key. QMap
    // keeps the keys sorted, so the keys() lists compare in a stable order. A missing or empty
    // folder gives an empty map.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), VaultFixture::read_file(path));
    }
    return files;
}

void copy_tree(const QString &from, const QString &to)
{
    // Every source file is read before any is written, and each keeps its relative path under
    // `to`.
    const QMap<QString, QByteArray> files = files_under(from);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        VaultFixture::write_file(to + QLatin1Char('/') + it.key(), it.value());
}

std::shared_ptr<const LinkIndex::Snapshot> scanned(const QString &root)
{
    // The stop flag is never set, so the scan always runs to the end, starting from an empty
    // Snapshot.
    const std::atomic_bool stop{false};
    return LinkIndex::scan(root, LinkIndex::Snapshot(), stop, 2);
}

} // namespace

class TestLinkRewrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rename_keeps_every_other_byte_data();
    void rename_keeps_every_other_byte();
    void unchanged_links_are_not_counted();
    void text_that_is_not_utf8_is_left_alone();
};

void TestLinkRewrite::rename_keeps_every_other_byte_data()
{
    // Each row names the item to change, the expected golden folder, and the expected counts. For
    // example, renaming Proyectos/Plan.md must touch 5 links spread over 2 notes.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("new_parent"); // a move when not "-"
    QTest::addColumn<QString>("new_name"); // a rename when not "-"
    QTest::addColumn<QString>("golden");
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("notes");

    QTest::newRow("nominal: a note renamed") << "Proyectos/Plan.md"
                                             << "-"
                                             << "Plan maestro"
                                             << "after_note_rename" << 5 << 2;
    QTest::newRow("nominal: a folder renamed") << "Proyectos"
                                               << "-"
                                               << "Trabajo"
                                               << "after_folder_rename" << 3 << 1;
    QTest::newRow("nominal: a note moved, its own links follow") << "Proyectos/Ideas.md"
                                                                 << "Archivo"
                                                                 << "-"
                                                                 << "after_note_move" << 2 << 1;
}

void TestLinkRewrite::rename_keeps_every_other_byte()
{
    QFETCH(QString, item);
    QFETCH(QString, new_parent);
    QFETCH(QString, new_name);
    QFETCH(QString, golden);
    QFETCH(int, links);
    QFETCH(int, notes);

    VaultFixture vault;
    copy_tree(data_dir + QStringLiteral("/before"), vault.root());
    const std::shared_ptr<const LinkIndex::Snapshot> index = scanned(vault.root());
    FileManager store(vault.root());
    // A rename wins whenever new_name is not "-", and new_parent is read only for a move. Both
    // calls return the item's new relative path.
    const Result<QString> done
        = new_name != QLatin1String("-") ? store.rename_item(item, new_name) : store.move_item(item, new_parent);
    // message() is read only on failure, and the empty string stands in when the call succeeded.
    QVERIFY2(done, qPrintable(done ? QString() : done.message()));
    const QString renamed = done.value();

    // The new path comes from FileManager's result rather than the data row, so the rewrite uses
    // the name actually created on disk.
    const LinkRewrite::Rename rename{item, renamed};
    const LinkRewrite::Plan plan = LinkRewrite::plan(*index, rename);
    QCOMPARE(plan.links, links);
    QCOMPARE(plan.sources.size(), notes);
    for (const QString &source : plan.sources) {
        // Sources are rewritten one at a time, and the first failure stops the test at that note.
        const Result<void> rewritten = LinkRewrite::rewrite_file(store, source, rename, index->catalog, plan.after);
        QVERIFY2(rewritten, qPrintable(rewritten ? QString() : rewritten.message()));
    }

    // The changed notes as the golden files hold them; every other file as it was.
    QMap<QString, QByteArray> expected;
    // The untouched files are expected under their mapped paths, so the contents of a renamed note
    // or folder must arrive unchanged at the new location.
    const QMap<QString, QByteArray> original = files_under(data_dir + QStringLiteral("/before"));
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        expected.insert(rename.map(it.key()), it.value());
    const QMap<QString, QByteArray> changed = files_under(data_dir + QLatin1Char('/') + golden);
    // Golden entries override the mapped originals only for the notes the rewrite is meant to
    // change.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        expected.insert(it.key(), it.value());
    const QMap<QString, QByteArray> actual = files_under(vault.root());
    // Comparing keys first catches any file that was added or lost before the bytes of each file
    // are checked.
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(actual.value(it.key()), it.value());
}

void TestLinkRewrite::unchanged_links_are_not_counted()
{
    // A title link whose note keeps its title and stays the only one of
    // that name still finds it after its folder is renamed.
    VaultFixture vault;
    vault.add(QStringLiteral("A/Único.md"));
    // Only the path link [[A/Único|ruta]] names the folder, so it is the single link counted.
    // Nothing is renamed on disk here, because plan works from the index and the Rename alone.
    vault.add(QStringLiteral("B.md"), "[[Único]] [[A/Único|ruta]]");
    const std::shared_ptr<const LinkIndex::Snapshot> index = scanned(vault.root());
    const LinkRewrite::Plan plan = LinkRewrite::plan(*index, {QStringLiteral("A"), QStringLiteral("C")});
    QCOMPARE(plan.links, 1);
    QCOMPARE(plan.sources, QStringList{QStringLiteral("B.md")});
}

void TestLinkRewrite::text_that_is_not_utf8_is_left_alone()
{
    VaultFixture vault;
    // The final \xe9 is a lone Latin-1 byte, which is not valid UTF-8, but the link before it is
    // still found by the scan.
    const QByteArray latin1 = "[[Plan]] caf\xe9";
    vault.add(QStringLiteral("Plan.md"));
    vault.add(QStringLiteral("Vieja.md"), latin1);
    const std::shared_ptr<const LinkIndex::Snapshot> index = scanned(vault.root());
    FileManager store(vault.root());
    const Result<QString> renamed = store.rename_item(QStringLiteral("Plan.md"), QStringLiteral("Otro"));
    QVERIFY(renamed);
    const LinkRewrite::Rename rename{QStringLiteral("Plan.md"), renamed.value()};
    const LinkRewrite::Plan plan = LinkRewrite::plan(*index, rename);
    // The plan still lists the note, because the refusal to touch non-UTF-8 text happens in
    // rewrite_file rather than in planning.
    QCOMPARE(plan.sources, QStringList{QStringLiteral("Vieja.md")});
    const Result<void> rewritten
        = LinkRewrite::rewrite_file(store, QStringLiteral("Vieja.md"), rename, index->catalog, plan.after);
    QVERIFY(!rewritten);
    QCOMPARE(rewritten.message(), QStringLiteral("el archivo no es texto UTF-8"));
    // The failed rewrite must leave the file byte for byte as it was.
    QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("Vieja.md"))), latin1);
}

QTEST_GUILESS_MAIN(TestLinkRewrite)
#include "test_link_rewrite.moc"
