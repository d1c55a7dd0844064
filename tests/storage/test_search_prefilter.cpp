/*
 * Checks SearchPrefilter, a test over a note's raw bytes that says whether a folded query may
 * match it. The table pins single cases, and neverRulesOutAMatch checks the one rule that matters:
 * whenever the decoded, newline-normalised, folded note contains the query, may_match must answer
 * yes. A yes for a note that does not match is allowed, which is why ill-formed bytes or a query
 * with no ASCII letters still give true.
 */
#include "storage/search_prefilter.h"
#include "storage/text_codec.h"
#include "storage/text_fold.h"

#include <QRandomGenerator>
#include <QtTest>

class TestSearchPrefilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mayMatch_data();
    void mayMatch();
    void neverRulesOutAMatch();
};

// clang-format off
void TestSearchPrefilter::mayMatch_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("may_match");

    QTest::newRow("nominal: ASCII case fold") << "clave" << QByteArray("la CLAVE") << true;
    QTest::newRow("nominal: absent") << "clave" << QByteArray("nada") << false;
    QTest::newRow("nominal: accents in the note") << "jardin" << QByteArray("el JARD\xc3\x8dN") << true;
    QTest::newRow("nominal: accents in the query") << "jardín" << QByteArray("el jardin") << true;
    QTest::newRow("nominal: decomposed accents") << "jardin" << QByteArray("jardi\xcc\x81n") << true;
    QTest::newRow("nominal: ñ is not n") << "ano" << QByteArray("a\xc3\xb1o") << false;
    QTest::newRow("nominal: ß as ss") << "strasse" << QByteArray("Stra\xc3\x9f" "e") << true;
    QTest::newRow("nominal: longest ASCII run of a mixed query") << "ñandú viejo" << QByteArray("NANDU") << false;
    QTest::newRow("nominal: run found") << "ñandú viejo" << QByteArray("x andu viejo") << true;
    // With no ASCII run to look for, the filter can rule nothing out.
    QTest::newRow("nominal: query without ASCII checks everything") << "ññ" << QByteArray("nada") << true;
    QTest::newRow("nominal: empty query checks everything") << "" << QByteArray("nada") << true;
    QTest::newRow("robustness: dotted capital I") << "iglesia" << QByteArray("\xc4\xb0GLESIA") << true;
    // The lenient decoder drops the bad byte and leaves "clave", so the filter must not reject on
    // the raw bytes.
    QTest::newRow("robustness: ill-formed bytes may join a match") << "clave" << QByteArray("cl\xff" "ave") << true;
    // The note's CRLF becomes "\n" before the exact search, so the filter cannot require the raw
    // bytes "a\nb".
    QTest::newRow("robustness: CR inside a query is not searched raw") << "a\nb" << QByteArray("a\r\nb") << true;
}
// clang-format on

void TestSearchPrefilter::mayMatch()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, raw);
    QFETCH(bool, may_match);
    const SearchPrefilter filter(TextFold::fold(query));
    QCOMPARE(filter.may_match(std::string_view(raw.constData(), std::size_t(raw.size()))), may_match);
}

void TestSearchPrefilter::neverRulesOutAMatch()
{
    // Random notes from a pool of the spellings that fold (cases, accents
    // precomposed and combining, ñ both ways, ß, İ, line breaks, bytes that
    // are not UTF-8) and queries cut from their folded text, or from
    // another note's: whenever the exact search would match, so does the
    // filter.
    const QList<QByteArray> pool = {"a",
                                    "N",
                                    "n",
                                    "o",
                                    "s",
                                    "S",
                                    " ",
                                    "\xc3\xa1",
                                    "\xc3\x81",
                                    "\xcc\x81",
                                    "\xc3\xb1",
                                    "\xc3\x91",
                                    "\xcc\x83",
                                    "\xc3\x9f",
                                    "\xc4\xb0",
                                    "i",
                                    "\r\n",
                                    "\n",
                                    "\xe1\xbb\x87",
                                    "e",
                                    "\xf0\x9f\x98\x80",
                                    "\xff"};
    // A fixed seed makes every run draw the same notes, so a failure repeats.
    QRandomGenerator random(3);
    const auto note = [&] {
        QByteArray raw;
        const int length = 1 + int(random.bounded(30));
        for (int i = 0; i < length; ++i)
            raw += pool.at(int(random.bounded(pool.size())));
        return raw;
    };
    int matches = 0;
    for (int round = 0; round < 20000; ++round) {
        const QByteArray raw = note();
        QString text = TextCodec::decode_utf8_lenient(std::string(raw.constData(), std::size_t(raw.size())));
        TextCodec::normalize_newlines(text);
        const QString folded = TextFold::fold(text);
        const QString source = random.bounded(2) ? folded : TextFold::fold(QString::fromUtf8(note()));
        // An empty source gives an empty query, which every folded text contains, so the empty
        // query is tested too.
        const qsizetype from = source.isEmpty() ? 0 : qsizetype(random.bounded(int(source.size())));
        const QString query = source.mid(from, 1 + qsizetype(random.bounded(6)));
        // Only pairs that match test anything, since the filter may say yes to a non-match.
        if (!folded.contains(query))
            continue;
        ++matches;
        const SearchPrefilter filter(query);
        QVERIFY2(filter.may_match(std::string_view(raw.constData(), std::size_t(raw.size()))),
                 qPrintable(QStringLiteral("query «%1» in %2").arg(query, QString::fromLatin1(raw.toHex()))));
    }
    // At least 5000 of the 20000 rounds must be real matches, so the check above is not vacuous.
    QVERIFY(matches > 5000);
}

QTEST_GUILESS_MAIN(TestSearchPrefilter)
#include "test_search_prefilter.moc"
