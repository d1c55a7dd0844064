#include "links/link_index.h"
#include "support/vault_fixture.h"

#include <QtTest>

namespace {

// Scans run on a worker once a change settles; a busy machine may be slow to run it.
constexpr int scan_timeout_ms = 30000;

QStringList sources(const QList<LinkIndex::Backlink> &links)
{
    QStringList out;
    for (const LinkIndex::Backlink &link : links)
        out << QStringLiteral("%1:%2:%3").arg(link.source_id).arg(link.line).arg(link.line_text);
    return out;
}

// Whether some update said `id` was added (column 0) or removed (column 1).
bool announced(const QSignalSpy &updates, int column, const QString &id)
{
    for (const QList<QVariant> &update : updates) {
        if (update.at(column).toStringList().contains(id))
            return true;
    }
    return false;
}

} // namespace

class TestLinkIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backlinks_follow_resolution();
    void outside_changes_are_seen();
    void unchanged_notes_are_not_read_again();
};

void TestLinkIndex::backlinks_follow_resolution()
{
    VaultFixture vault;
    vault.add(QStringLiteral("Proyectos/Plan.md"), "[[Plan]] a sí misma");
    vault.add(QStringLiteral("Archivo/Plan.md"));
    vault.add(QStringLiteral("Proyectos/Ideas.md"), "intro\n  ver [[plan|el plan]]  \n");
    vault.add(QStringLiteral("Diario.md"), "[[Plan]]\n```\n[[Plan]]\n```\n[a](Proyectos/Plan.md#x)");
    LinkIndex index(vault.root());
    QSignalSpy updated(&index, &LinkIndex::updated);
    index.start();
    QVERIFY(updated.wait(scan_timeout_ms));
    QVERIFY(index.is_ready());

    // Diario's title link finds the shorter path; its Markdown link, the other.
    QCOMPARE(sources(index.backlinks(QStringLiteral("Proyectos/Plan.md"))),
             (QStringList{"Diario.md:4:[a](Proyectos/Plan.md#x)", "Proyectos/Ideas.md:1:ver [[plan|el plan]]"}));
    QCOMPARE(sources(index.backlinks(QStringLiteral("Archivo/Plan.md"))), QStringList{"Diario.md:0:[[Plan]]"});
    QCOMPARE(sources(index.backlinks(QStringLiteral("Diario.md"))), QStringList{});
}

void TestLinkIndex::outside_changes_are_seen()
{
    VaultFixture vault;
    vault.add(QStringLiteral("Meta.md"));
    vault.add(QStringLiteral("Carpeta/Uno.md"), "[[Meta]]");
    LinkIndex index(vault.root());
    QSignalSpy updated(&index, &LinkIndex::updated);
    index.start();
    QVERIFY(updated.wait(scan_timeout_ms));
    QCOMPARE(index.backlinks(QStringLiteral("Meta.md")).size(), 1);

    // Created by another program, in a watched folder: seen without being told.
    vault.add(QStringLiteral("Carpeta/Dos.md"), "otra vez [[Meta]]");
    QTRY_COMPARE_WITH_TIMEOUT(index.backlinks(QStringLiteral("Meta.md")).size(), 2, scan_timeout_ms);
    QVERIFY(announced(updated, 0, QStringLiteral("Carpeta/Dos.md")));

    QVERIFY(QFile::rename(vault.path(QStringLiteral("Carpeta/Uno.md")), vault.path(QStringLiteral("Carpeta/Tres.md"))));
    QTRY_VERIFY_WITH_TIMEOUT(index.snapshot().catalog.contains(QStringLiteral("Carpeta/Tres.md")), scan_timeout_ms);
    QVERIFY(!index.snapshot().catalog.contains(QStringLiteral("Carpeta/Uno.md")));
    QVERIFY(announced(updated, 1, QStringLiteral("Carpeta/Uno.md")));
    QVERIFY(announced(updated, 0, QStringLiteral("Carpeta/Tres.md")));

    // A new folder is watched as soon as it is seen.
    vault.add(QStringLiteral("Nueva/"));
    QTRY_VERIFY_WITH_TIMEOUT(index.snapshot().folders.contains(QStringLiteral("Nueva")), scan_timeout_ms);
    vault.add(QStringLiteral("Nueva/Cuatro.md"), "[[Meta]]");
    QTRY_COMPARE_WITH_TIMEOUT(index.backlinks(QStringLiteral("Meta.md")).size(), 3, scan_timeout_ms);

    QVERIFY(QFile::remove(vault.path(QStringLiteral("Carpeta/Dos.md"))));
    QVERIFY(QFile::remove(vault.path(QStringLiteral("Carpeta/Tres.md"))));
    QTRY_COMPARE_WITH_TIMEOUT(sources(index.backlinks(QStringLiteral("Meta.md"))),
                              QStringList{"Nueva/Cuatro.md:0:[[Meta]]"}, scan_timeout_ms);
}

void TestLinkIndex::unchanged_notes_are_not_read_again()
{
    VaultFixture vault;
    vault.add(QStringLiteral("A.md"), "[[B]]");
    vault.add(QStringLiteral("B.md"));
    const std::atomic_bool stop{false};
    const std::shared_ptr<const LinkIndex::Snapshot> first = LinkIndex::scan(vault.root(), {}, stop, 2);
    // Same size and time: the entry is kept, even though the text on disk
    // now differs, which shows it was not read again.
    LinkIndex::Snapshot doctored = *first;
    doctored.notes[QStringLiteral("A.md")].links.clear();
    const std::shared_ptr<const LinkIndex::Snapshot> second = LinkIndex::scan(vault.root(), doctored, stop, 2);
    QVERIFY(second->notes.value(QStringLiteral("A.md")).links.isEmpty());
    // A note that changed is read again.
    vault.add(QStringLiteral("A.md"), "[[B]] [[B]]");
    const std::shared_ptr<const LinkIndex::Snapshot> third = LinkIndex::scan(vault.root(), doctored, stop, 2);
    QCOMPARE(third->notes.value(QStringLiteral("A.md")).links.size(), 2);
}

QTEST_GUILESS_MAIN(TestLinkIndex)
#include "test_link_index.moc"
