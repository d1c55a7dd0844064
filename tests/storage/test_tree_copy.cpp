/*
 * Checks copy_tree, which copies a vault's folders and files, hidden ones included, into a target
 * folder and returns a Result whose message names the path that failed. make builds trees from a
 * short notation and listing reads them back in the same notation, so each row gives the source,
 * what already stands at the target and the expected result as string lists. The copy never
 * overwrites: an existing file, or a file where a folder goes, stops it with the target as it was,
 * and links in the source are left behind.
 */
#include "storage/tree_copy.h"

#include "support/vault_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

namespace {

// Makes each entry below `folder`: "a/b.md=text" a file with that text,
// "a/" a folder.
void make(const QString &folder, const QStringList &entries)
{
    for (const QString &entry : entries) {
        // The first "=" splits path from text, so the text may hold "=" but the path may not; an
        // entry without one, such as "images/", is passed to write_file alone.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals < 0)
            VaultFixture::write_file(folder + QLatin1Char('/') + entry);
        else
            VaultFixture::write_file(folder + QLatin1Char('/') + entry.left(equals), entry.mid(equals + 1).toUtf8());
    }
}

// What stands below `folder` whose path starts with `prefix`, in the
// notation of make(), sorted.
QStringList listing(const QString &folder, const QString &prefix)
{
    QStringList entries;
    // Hidden brings in dot entries such as .obsidian, so a missed hidden file would show.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        // Source and target both sit in vault.outside(), so the prefix keeps the "vault" and
        // "destino" listings apart.
        if (!relative.startsWith(prefix))
            continue;
        // Checked before isDir, since isDir follows a link to a folder; a copied link would show
        // as "name->".
        if (it.fileInfo().isSymLink())
            entries << relative + QStringLiteral("->");
        else if (it.fileInfo().isDir())
            entries << relative + QLatin1Char('/');
        else
            entries << relative + QLatin1Char('=') + QString::fromUtf8(VaultFixture::read_file(path));
    }
    // Sorted, because QDirIterator gives no fixed order.
    entries.sort();
    return entries;
}

} // namespace

class TestTreeCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copy_data();
    void copy();
    void linksStayBehind();
};

// clang-format off
void TestTreeCopy::copy_data()
{
    // The source is "vault", the target "destino" beside it; `before` is made
    // beside the vault first. `error` names the source with %from and the
    // target with %to.
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("after"); // what stands below "destino" then

    QTest::newRow("nominal: nested folders and files")
        << QStringList{"a.md=uno", "sub/b.md=dos", "sub/hondo/c.md=tres", "images/"}
        << QStringList{} << true << ""
        << QStringList{"destino/", "destino/a.md=uno", "destino/images/", "destino/sub/", "destino/sub/b.md=dos",
                       "destino/sub/hondo/", "destino/sub/hondo/c.md=tres"};
    QTest::newRow("nominal: hidden folders and files come along")
        << QStringList{".obsidian/app.json={}", ".oculta.md=x"}
        << QStringList{} << true << ""
        << QStringList{"destino/", "destino/.obsidian/", "destino/.obsidian/app.json={}", "destino/.oculta.md=x"};
    QTest::newRow("nominal: an empty source gives an empty folder")
        << QStringList{} << QStringList{} << true << "" << QStringList{"destino/"};
    QTest::newRow("nominal: an empty target folder takes the copy")
        << QStringList{"sub/a.md=uno"} << QStringList{"destino/"} << true << ""
        << QStringList{"destino/", "destino/sub/", "destino/sub/a.md=uno"};
    // The old file keeps its text and the error names the source file that could not be copied.
    QTest::newRow("robustness: a file already in the target is kept and stops the copy")
        << QStringList{"a.md=nuevo"} << QStringList{"destino/a.md=viejo"} << false << "no se pudo copiar %from/a.md"
        << QStringList{"destino/", "destino/a.md=viejo"};
    QTest::newRow("robustness: a file where a folder goes stops the copy")
        << QStringList{"sub/b.md=dos"} << QStringList{"destino/sub=archivo"} << false << "no se pudo crear %to/sub"
        << QStringList{"destino/", "destino/sub=archivo"};
    // When the target itself is a file, nothing is created and the error names the target.
    QTest::newRow("robustness: the target is a file")
        << QStringList{"a.md=uno"} << QStringList{"destino=archivo"} << false << "no se pudo crear %to"
        << QStringList{"destino=archivo"};
}
// clang-format on

void TestTreeCopy::copy()
{
    QFETCH(QStringList, source);
    QFETCH(QStringList, before);
    QFETCH(bool, copied);
    QFETCH(QString, error);
    QFETCH(QStringList, after);
    VaultFixture vault;
    make(vault.root(), source);
    make(vault.outside(), before);
    const QString target = vault.outside(QStringLiteral("destino"));
    const QStringList source_before = listing(vault.outside(), QStringLiteral("vault"));

    const Result<void> result = copy_tree(vault.root(), target);
    QCOMPARE(result.ok(), copied);
    // The row's %from and %to are replaced with the real paths before comparing messages.
    QCOMPARE(result.ok() ? QString() : result.message(),
             QString(error).replace(QLatin1String("%from"), vault.root()).replace(QLatin1String("%to"), target));
    QCOMPARE(listing(vault.outside(), QStringLiteral("destino")), after);
    QCOMPARE(listing(vault.outside(), QStringLiteral("vault")), source_before); // the source is only read
}

void TestTreeCopy::linksStayBehind()
{
    // A link to a folder outside the vault would copy that folder too.
    VaultFixture vault;
    make(vault.root(), {QStringLiteral("a.md=uno")});
    make(vault.outside(), {QStringLiteral("ajeno/secreto.md=no")});
    // One link to a folder and one to a file, both outside the vault; neither may reach the
    // target, so only a.md is copied.
    QVERIFY(QFile::link(vault.outside(QStringLiteral("ajeno")), vault.path(QStringLiteral("enlace"))));
    QVERIFY(QFile::link(vault.outside(QStringLiteral("ajeno/secreto.md")), vault.path(QStringLiteral("nota.md"))));

    QVERIFY(copy_tree(vault.root(), vault.outside(QStringLiteral("destino"))).ok());
    QCOMPARE(listing(vault.outside(), QStringLiteral("destino")),
             (QStringList{QStringLiteral("destino/"), QStringLiteral("destino/a.md=uno")}));
}

QTEST_MAIN(TestTreeCopy)
#include "test_tree_copy.moc"
