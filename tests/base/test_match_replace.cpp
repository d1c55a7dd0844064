/*
 * Checks MatchReplace::each with table rows, each a text, a pattern and the expected result. One
 * replacement callback in replace() serves every row. It doubles the matched number, returns
 * nullopt for "0" so the match stays as written, and returns an empty string for "9" so the match
 * disappears. The rows then only vary the text around the matches.
 */
#include "base/match_replace.h"

#include <QTest>

// Replacing each match by text computed from it: the text between matches
// must come through byte for byte, and a match left alone must stay whole.
class TestMatchReplace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replace_data();
    void replace();
};

void TestMatchReplace::replace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // The replacement used below: the number doubled, "0" left alone, "9" removed.
    QTest::newRow("nominal: each match replaced") << "a1 b2 c3"
                                                  << "\\d"
                                                  << "a2 b4 c6";
    QTest::newRow("nominal: no match gives the text") << "sin números"
                                                      << "\\d"
                                                      << "sin números";
    // "0" gives nullopt and stays "0", while the "1" after it is doubled to "2".
    QTest::newRow("nominal: a match left alone") << "x0y1"
                                                 << "\\d"
                                                 << "x0y2";
    // The empty replacement leaves the two letters joined: "a9b" becomes "ab".
    QTest::newRow("nominal: an empty replacement removes the match") << "a9b"
                                                                     << "\\d"
                                                                     << "ab";
    // No text lies between the matches, so each digit's replacement must follow the previous one
    // directly: 1, 2, 3 become 2, 4, 6.
    QTest::newRow("edge: adjacent matches") << "123"
                                            << "\\d"
                                            << "246";
    QTest::newRow("edge: matches at both ends") << "1ñ2"
                                                << "\\d"
                                                << "2ñ4";
    // The symbol takes two UTF-16 code units in a QString, so this row checks that both halves
    // come through unbroken on either side of a match.
    QTest::newRow("edge: letters outside the BMP between matches") << "𝄞1𝄞"
                                                                   << "\\d"
                                                                   << "𝄞2𝄞";
    // With "\\d+" the whole "12" is one match and is read as the number 12, which gives "24". The
    // trailing "." is copied after it.
    QTest::newRow("edge: multi-digit match") << "v12."
                                             << "\\d+"
                                             << "v24.";
    // An empty text has no match, so nothing is replaced and the result stays empty.
    QTest::newRow("robustness: empty text") << ""
                                            << "\\d"
                                            << "";
}

void TestMatchReplace::replace()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    const QString result = MatchReplace::each(text, QRegularExpression(pattern),
                                              [](const QRegularExpressionMatch &match) -> std::optional<QString> {
                                                  // The whole matched text is read as one integer, so
                                                  // "12" gives 12.
                                                  const int number = match.captured().toInt();
                                                  // Returning nullopt tells each to keep the original
                                                  // match. Returning an empty QString replaces the
                                                  // match with nothing.
                                                  if (number == 0)
                                                      return std::nullopt;
                                                  if (number == 9)
                                                      return QString();
                                                  return QString::number(number * 2);
                                              });
    QCOMPARE(result, expected);
}

QTEST_GUILESS_MAIN(TestMatchReplace)
#include "test_match_replace.moc"
