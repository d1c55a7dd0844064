/*
 * Tests ContentSearch over a vault that VaultFixture builds on disk. Each result list is turned
 * into "path snippet" strings, so one QCOMPARE checks both the order and the text. One case checks
 * that a search with a hit limit returns the same hits in the same order on any number of threads,
 * taking a single-threaded run with no effective limit as the reference. The other checks that
 * queries ignore case and accents, while ñ stays distinct from n.
 */
#include "storage/content_search.h"

#include "support/vault_fixture.h"

#include <QtTest>

class TestContentSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameResultsOnAnyNumberOfThreads_data();
    void sameResultsOnAnyNumberOfThreads();
    void forgivesCaseAndAccents_data();
    void forgivesCaseAndAccents();
};

namespace {

// One string per hit, in result order, so a mismatch shows both the path and the snippet.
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
    // With 45 hits written, 1000 and 50 both keep every hit, 3 keeps the first three and 0 expects
    // an empty list.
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
        // Every third folder sits at the top and the others nest one level down: folder 0 gives
        // d0/, folder 1 gives d0/sub1/, folder 3 gives d3/ and folder 4 gives d1/sub4/.
        const QString prefix = folder % 3 == 0 ? QStringLiteral("d%1/").arg(folder)
                                               : QStringLiteral("d%1/sub%2/").arg(folder / 3).arg(folder);
        for (int note = 0; note < 15; ++note) {
            // Modulo 4, 7 acts as 3 and 5 acts as 1, so a note is a hit when its number matches
            // the folder number modulo 4. Folder 0 gets notes 0, 4, 8 and 12, and folder 3 gets 3,
            // 7 and 11, so the 12 folders hold 3 × (4+4+4+3) = 45 hits.
            const bool hit = (folder * 7 + note * 5) % 4 == 0;
            hits_written += hit;
            // Later notes carry more filler, up to 560 repeats in note 14, so the time spent on
            // each file varies.
            QByteArray text = QByteArray("relleno ").repeated(note * 40);
            if (hit)
                text += "Aguja " + QByteArray::number(folder) + '/' + QByteArray::number(note);
            fx.add(prefix + QStringLiteral("n%1.md").arg(note), text + " fin");
        }
    }

    const QStringList all = describe(ContentSearch(fx.root(), QStringLiteral("aguja"), 1000, 10).run(1));
    QCOMPARE(all.size(), hits_written);
    // A limited search must return the leading hits of the full ordered list, not just any
    // max_hits of them.
    const QStringList expected = all.mid(0, max_hits);
    for (const int threads : {1, 2, 3, 8}) {
        // Repeating each thread count gives different schedules a chance to change the order.
        for (int repeat = 0; repeat < 5; ++repeat) {
            const QStringList found
                = describe(ContentSearch(fx.root(), QStringLiteral("AGUJA"), max_hits, 10).run(threads));
            QCOMPARE(found, expected);
        }
    }
}

// clang-format off
void TestContentSearch::forgivesCaseAndAccents_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected"); // "path snippet", by path

    QTest::newRow("nominal: no accent finds every spelling")
        << "jardin" << QStringList{"a.md ...l JARDÍN d...", "b.md ...n jardin s...", QString::fromUtf8("d.md ...i jardi\xcc\x81n d...")};
    QTest::newRow("nominal: an accent in the query too")
        << "JARDÍN" << QStringList{"a.md ...l JARDÍN d...", "b.md ...n jardin s...", QString::fromUtf8("d.md ...i jardi\xcc\x81n d...")};
    // ñ is not folded to n, so neither spelling of año matches.
    QTest::newRow("nominal: ñ is not n") << "ano" << QStringList{};
    QTest::newRow("nominal: ñ finds ñ, either spelling")
        << "AÑO" << QStringList{"c.md ...l año p...", QString::fromUtf8("e.md ...l an\xcc\x83o p...")};
}
// clang-format on

void TestContentSearch::forgivesCaseAndAccents()
{
    // The snippet shows the note as written, the match whole (a decomposed
    // accent included) with the same context either side.
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    VaultFixture fx;
    fx.add(QStringLiteral("a.md"), "El JARD\xc3\x8dN de casa");
    fx.add(QStringLiteral("b.md"), "Un jardin sin acentos");
    fx.add(QStringLiteral("c.md"), "El a\xc3\xb1o pasado");
    fx.add(QStringLiteral("d.md"), "Mi jardi\xcc\x81n del norte");
    fx.add(QStringLiteral("e.md"), "El an\xcc\x83o pasado");
    // With a last argument of 2, the expected snippets keep two characters on each side of the
    // match, such as "l " and " d" around JARDÍN.
    QStringList found = describe(ContentSearch(fx.root(), query, 50, 2).run(1));
    // Sorted, so the comparison checks which notes matched and not the order of the hits.
    found.sort();
    QCOMPARE(found, expected);
}

QTEST_GUILESS_MAIN(TestContentSearch)
#include "test_content_search.moc"
