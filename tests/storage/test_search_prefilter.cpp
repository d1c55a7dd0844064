#include "storage/search_prefilter.h"

#include <QtTest>

#include <algorithm>

class TestSearchPrefilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exceptionsAreComplete();
    void mayMatch_data();
    void mayMatch();
};

void TestSearchPrefilter::exceptionsAreComplete()
{
    // The filter is only sound if it knows every non-ASCII character whose
    // lower-case form holds an ASCII character. Ask Qt about all of them.
    const auto &known = SearchPrefilter::ascii_lowering_exceptions();
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString lowered = QString::fromUcs4(&c, 1).toLower();
        for (const QChar ch : lowered) {
            if (ch.unicode() >= 0x80)
                continue;
            const bool listed = std::any_of(known.begin(), known.end(), [&](const auto &exception) {
                return exception.code_point == c && exception.ascii == char(ch.unicode());
            });
            QVERIFY2(
                listed,
                qPrintable(
                    QStringLiteral("U+%1 lower-cases to ASCII '%2'").arg(uint(c), 4, 16, QLatin1Char('0')).arg(ch)));
        }
    }
}

// clang-format off
void TestSearchPrefilter::mayMatch_data()
{
    QTest::addColumn<QString>("lowered_query");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("may_match");

    QTest::newRow("nominal: ASCII case fold") << "clave" << QByteArray("la CLAVE") << true;
    QTest::newRow("nominal: absent") << "clave" << QByteArray("nada") << false;
    QTest::newRow("nominal: longest ASCII run of a mixed query") << "árbol viejo" << QByteArray("ARBOL") << false;
    QTest::newRow("nominal: run found") << "árbol viejo" << QByteArray("x rbol viejo") << true;
    QTest::newRow("nominal: query without ASCII checks everything") << "ñú" << QByteArray("nada") << true;
    QTest::newRow("nominal: empty query checks everything") << "" << QByteArray("nada") << true;
    QTest::newRow("robustness: Kelvin sign") << "km" << QByteArray("\xe2\x84\xaam") << true;
    QTest::newRow("robustness: dotted capital I") << "iglesia" << QByteArray("\xc4\xb0GLESIA") << true;
    QTest::newRow("robustness: ill-formed bytes may join a match") << "clave" << QByteArray("cl\xff" "ave") << true;
    QTest::newRow("robustness: CR inside a query is not searched raw") << "a\nb" << QByteArray("a\r\nb") << true;
}
// clang-format on

void TestSearchPrefilter::mayMatch()
{
    QFETCH(QString, lowered_query);
    QFETCH(QByteArray, raw);
    QFETCH(bool, may_match);
    const SearchPrefilter filter(lowered_query);
    QCOMPARE(filter.may_match(std::string_view(raw.constData(), std::size_t(raw.size()))), may_match);
}

QTEST_GUILESS_MAIN(TestSearchPrefilter)
#include "test_search_prefilter.moc"
