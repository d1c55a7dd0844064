#include "storage/content_search.h"

#include "support/vault_fixture.h"

#include <QtTest>

class TestContentSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameResultsOnAnyNumberOfThreads_data();
    void sameResultsOnAnyNumberOfThreads();
};

namespace {

QStringList describe(const QList<SearchHit> &hits)
{
    QStringList lines;
    for (const SearchHit &hit : hits)
        lines << hit.path + QLatin1Char(' ') + hit.snippet;
    return lines;
}

} // namespace

void TestContentSearch::sameResultsOnAnyNumberOfThreads_data()
{
    QTest::addColumn<int>("max_hits");
    QTest::newRow("nominal: every hit") << 1000;
    QTest::newRow("nominal: the usual limit") << 50;
    QTest::newRow("robustness: limit reached in the first folders") << 3;
    QTest::newRow("robustness: no hit wanted") << 0;
}

void TestContentSearch::sameResultsOnAnyNumberOfThreads()
{
    // Hits scattered over nested folders, so that the workers finish them in
    // another order than the walk lists them.
    QFETCH(int, max_hits);
    VaultFixture fx;
    int hits_written = 0;
    for (int folder = 0; folder < 12; ++folder) {
        const QString prefix = folder % 3 == 0 ? QStringLiteral("d%1/").arg(folder)
                                               : QStringLiteral("d%1/sub%2/").arg(folder / 3).arg(folder);
        for (int note = 0; note < 15; ++note) {
            const bool hit = (folder * 7 + note * 5) % 4 == 0;
            hits_written += hit;
            QByteArray text = QByteArray("relleno ").repeated(note * 40);
            if (hit)
                text += "Aguja " + QByteArray::number(folder) + '/' + QByteArray::number(note);
            fx.add(prefix + QStringLiteral("n%1.md").arg(note), text + " fin");
        }
    }

    const QStringList all = describe(ContentSearch(fx.root(), QStringLiteral("aguja"), 1000, 10).run(1));
    QCOMPARE(all.size(), hits_written);
    const QStringList expected = all.mid(0, max_hits);
    for (const int threads : {1, 2, 3, 8}) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            const QStringList found
                = describe(ContentSearch(fx.root(), QStringLiteral("AGUJA"), max_hits, 10).run(threads));
            QCOMPARE(found, expected);
        }
    }
}

QTEST_GUILESS_MAIN(TestContentSearch)
#include "test_content_search.moc"
