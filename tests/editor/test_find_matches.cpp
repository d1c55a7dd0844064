/*
 * Tests FindMatches, which finds a query in text under folding of case, accents and ß as ss, and
 * reports ranges as half-open offsets into the unfolded text. Table rows pin single cases.
 * rangesFoldToTheQuery checks FindMatches' own fold against TextFold's, then searches every
 * substring of each row's text and holds each range to fixed rules. editsKeepTheFoldedText checks
 * that editing a Searchable with replace finds what a Searchable built from the same text finds.
 * single_line has a table of its own.
 */
#include "editor/find_matches.h"
#include "storage/text_fold.h"

#include <QRandomGenerator>
#include <QtTest>

using FindMatches::Range;

namespace {

// "from-to from-to ...", for tables that read like the ranges they expect.
QString written(const std::vector<Range> &ranges)
{
    // Ranges print as from-to in order, joined by spaces; no ranges print as an empty string,
    // which is how the tables write no match.
    QStringList parts;
    for (const Range &range : ranges)
        parts << QStringLiteral("%1-%2").arg(range.from).arg(range.to);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Finding a query in a note's text: what folding finds and keeps apart, how
// folded matches map back onto the original, and what never matches.
class TestFindMatches : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void find_data();
    void find();
    void rangesFoldToTheQuery_data();
    void rangesFoldToTheQuery();
    void singleLine_data();
    void singleLine();
    void editsKeepTheFoldedText();
};

// clang-format off
void TestFindMatches::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("match_case");
    QTest::addColumn<QString>("ranges");

    // Offsets are half-open in UTF-16 units: "Jardín" at offset 3 gives 3-9.
    QTest::newRow("nominal: accents and case ignored") << QStringLiteral("El Jardín y el JARDÍN") << "jardin" << false << "3-9 15-21";
    QTest::newRow("nominal: an accented query finds plain text") << "un jardin" << QStringLiteral("JARDÍN") << false << "3-9";
    QTest::newRow("nominal: ñ finds Ñ") << QStringLiteral("AÑO año") << QStringLiteral("año") << false << "0-3 4-7";
    QTest::newRow("robustness: n never finds ñ") << QStringLiteral("niño nino") << "nino" << false << "5-9";
    QTest::newRow("robustness: ñ never finds n") << QStringLiteral("nino niño") << QStringLiteral("niño") << false << "5-9";
    // A composed ñ and an n followed by a combining tilde fold alike, while a plain n stays apart
    // from both; the five units of the decomposed word match as 0-5.
    QTest::newRow("robustness: n + combining tilde is ñ") << QStringLiteral("ban\u0303o bano") << QStringLiteral("baño") << false << "0-5";
    QTest::newRow("robustness: n + combining tilde is not n") << QStringLiteral("ban\u0303o bano") << "bano" << false << "6-10";
    QTest::newRow("nominal: a combining accent after the match belongs to it") << QStringLiteral("cafe\u0301 bar") << "cafe" << false << "0-5";
    QTest::newRow("nominal: a precomposed query finds the decomposed text") << QStringLiteral("cafe\u0301") << QStringLiteral("café") << false << "0-5";
    QTest::newRow("nominal: ß and ss are one") << QStringLiteral("Straße strasse") << "strasse" << false << "0-6 7-14";
    // ß is one unit folding to two letters, so "ss" matches exactly that unit, 4-5 in "Straße".
    QTest::newRow("nominal: ss finds ß alone") << QStringLiteral("Straße") << "ss" << false << "4-5";
    QTest::newRow("robustness: half of ß is no match") << QStringLiteral("aßs") << "s" << false << "2-3";
    // A match may not start or end inside the expansion of ß; the only candidate here takes the
    // second s of ß, so nothing is found.
    QTest::newRow("robustness: a candidate through ß is passed over") << QStringLiteral("ßsa") << "ssa" << false << "";
    // The match on ß ends after it and the search goes on from there: 0-1 is ß, 1-3 the plain
    // pair.
    QTest::newRow("robustness: after ß, an overlapping match is still found") << QStringLiteral("ßss") << "ss" << false << "0-1 1-3";
    QTest::newRow("robustness: ss straddling into ß is no match") << QStringLiteral("sßs") << "ss" << false << "1-2";
    // Matches do not overlap: after 0-2 the search goes on from 2.
    QTest::newRow("robustness: overlapping candidates, two matches") << "aaaa" << "aa" << false << "0-2 2-4";
    QTest::newRow("robustness: overlapping candidates, one match") << "aaaa" << "aaa" << false << "0-3";
    QTest::newRow("robustness: overlapping candidates with case on") << "aaaaa" << "aa" << true << "0-2 2-4";
    QTest::newRow("nominal: several per line, across the document") << "uno dos uno\ntres uno\n\nuno" << "uno" << false << "0-3 8-11 17-20 22-25";
    QTest::newRow("nominal: case on keeps accents and case apart") << QStringLiteral("Jardín jardín jardin") << QStringLiteral("jardín") << true << "7-13";
    QTest::newRow("robustness: case on, no accent folding") << "un jardin" << QStringLiteral("jardín") << true << "";
    QTest::newRow("robustness: case on, no case folding") << "JARDIN" << "jardin" << true << "";
    QTest::newRow("robustness: empty query") << "texto" << "" << false << "";
    QTest::newRow("robustness: empty query, case on") << "texto" << "" << true << "";
    // A query with no base letter finds nothing, even though the text holds the same mark.
    QTest::newRow("robustness: a query of marks alone") << QStringLiteral("cafe\u0301") << QStringLiteral("\u0301") << false << "";
    QTest::newRow("robustness: empty text") << "" << "a" << false << "";
    // U+FFFC is a picture in the text; it splits words but still counts as one unit in offsets.
    QTest::newRow("nominal: text beside pictures") << QStringLiteral("foto\uFFFC foto") << "foto" << false << "0-4 6-10";
    QTest::newRow("robustness: a picture is never matched") << QStringLiteral("a\uFFFCb") << QStringLiteral("a\uFFFCb") << false << "";
    QTest::newRow("robustness: a picture is never matched, case on") << QStringLiteral("a\uFFFCb") << QStringLiteral("a\uFFFCb") << true << "";
    QTest::newRow("robustness: a picture alone is never matched") << QStringLiteral("\uFFFC\uFFFC") << QStringLiteral("\uFFFC") << false << "";
    // Each emoji is a surrogate pair of two units, so the two x's sit at 2 and 5.
    QTest::newRow("robustness: surrogate pairs keep positions") << QStringLiteral("😀x😀X") << "x" << false << "2-3 5-6";
}
// clang-format on

void TestFindMatches::find()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(bool, match_case);
    QFETCH(QString, ranges);
    QCOMPARE(written(FindMatches::find(text, query, match_case)), ranges);
}

// clang-format off
void TestFindMatches::rangesFoldToTheQuery_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("nominal: Spanish text") << QStringLiteral("El JARDÍN del niño: jardín, Jardin y nino.");
    QTest::newRow("robustness: decomposed marks") << QStringLiteral("cafe\u0301 n\u0303 o\u0308\u0301 e\u0301e");
    QTest::newRow("robustness: ß and ẞ beside s") << QStringLiteral("Maße MASSE ẞs sß");
    QTest::newRow("robustness: pictures and lines") << QStringLiteral("uno\uFFFCdos\ntres\uFFFC\uFFFCuno");
    QTest::newRow("robustness: surrogate pairs") << QStringLiteral("𝒜b😀c😀😀d");
    QTest::newRow("robustness: growing folds next to ASCII") << QStringLiteral("ßßßßßßßßãÑẞxǄ");
}
// clang-format on

// Every piece of the text searched for, through one Searchable (its folded
// text made once, kept for every query): each range found must fold to the
// folded query, lie in the text, hold no picture and come after the
// previous one without overlapping it.
void TestFindMatches::rangesFoldToTheQuery()
{
    QFETCH(QString, text);
    // The bulk fold is TextFold's, unit for unit, also on every piece.
    for (qsizetype from = 0; from < text.size(); ++from) {
        const QStringView piece = QStringView(text).mid(from);
        const TextFold::Folded bulk = FindMatches::fold_with_origin(piece);
        const TextFold::Folded reference = TextFold::fold_with_origin(piece);
        QCOMPARE(bulk.text, reference.text);
        QVERIFY(bulk.origin == reference.origin);
    }
    const FindMatches::Searchable searchable(text);
    // Every substring of the text is a query, so the number of searches grows with the square of
    // the row's length.
    for (qsizetype from = 0; from < text.size(); ++from) {
        for (qsizetype length = 1; from + length <= text.size(); ++length) {
            const QString query = text.mid(from, length);
            const QString folded_query = TextFold::fold(query);
            const std::vector<Range> ranges = searchable.find(query, false);
            // The Searchable and the free function must give the same ranges for every query.
            QCOMPARE(written(ranges), written(FindMatches::find(text, query, false)));
            qsizetype previous_end = 0;
            for (const Range &range : ranges) {
                // Ranges are ascending, non-empty and inside the text; starting at or after the
                // previous end rules out overlaps.
                QVERIFY2(range.from >= previous_end && range.from < range.to && range.to <= text.size(),
                         qPrintable(query + QStringLiteral(": ") + written(ranges)));
                const QString matched = text.mid(range.from, range.to - range.from);
                QVERIFY(!matched.contains(QChar(0xFFFC)));
                // Each range must fold to exactly the folded query, so a range that took in a
                // stray letter or cut a letter from its marks fails here.
                QCOMPARE(TextFold::fold(matched), folded_query);
                previous_end = range.to;
            }
        }
    }
}

// clang-format off
void TestFindMatches::singleLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("line");
    QTest::newRow("nominal: one line stays") << QStringLiteral("jardín") << QStringLiteral("jardín");
    QTest::newRow("robustness: up to the first line feed") << "uno\ndos" << "uno";
    QTest::newRow("robustness: up to a paragraph separator") << QStringLiteral("uno\u2029dos") << "uno";
    QTest::newRow("robustness: up to a carriage return") << "uno\r\ndos" << "uno";
    QTest::newRow("robustness: pictures taken out") << QStringLiteral("a\uFFFCb") << "ab";
}
// clang-format on

void TestFindMatches::singleLine()
{
    QFETCH(QString, typed);
    QFETCH(QString, line);
    QCOMPARE(FindMatches::single_line(typed), line);
}

void TestFindMatches::editsKeepTheFoldedText()
{
    // Property: a text edited piece by piece finds what the same text taken
    // whole finds, whatever the edits cut through (accents, combining marks,
    // expansions like "ß", line breaks, pictures).
    const QStringList pieces{QStringLiteral("a"),       QStringLiteral("á"),  QStringLiteral("Á"),
                             QStringLiteral("n"),       QStringLiteral("ñ"),  QStringLiteral("ß"),
                             QStringLiteral("e\u0301"), QStringLiteral("\n"), QStringLiteral(" "),
                             QString(QChar(0xFFFC)),    QStringLiteral("SS")};
    const QStringList queries{QStringLiteral("a"),  QStringLiteral("an"),      QStringLiteral("é"),
                              QStringLiteral("ss"), QStringLiteral("a\u00e1"), QStringLiteral("ñ")};
    // The fixed seed replays the same 300 rounds of texts and edits on every run.
    QRandomGenerator random(20261217);
    auto some_text = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += pieces.at(int(random.bounded(qsizetype(pieces.size()))));
        return text;
    };
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        FindMatches::Searchable edited(some_text(int(random.bounded(60))));
        if (round % 3 != 0)
            (void)edited.find(QStringLiteral("a"), false); // folded before the edits, mostly
        for (int edit = 0; edit < 5; ++edit) {
            const qsizetype size = edited.text().size();
            // from and removed are unit offsets chosen without regard to pieces, so an edit can
            // cut between e and its combining mark or inside SS.
            const qsizetype from = random.bounded(size + 1);
            const qsizetype removed = random.bounded(size - from + 1);
            edited.replace(from, removed, some_text(int(random.bounded(6))));
            // A Searchable built from the edited text is the reference; both case settings are
            // compared for every query.
            const FindMatches::Searchable whole(edited.text());
            for (const QString &query : queries) {
                QCOMPARE(edited.find(query, false), whole.find(query, false));
                QCOMPARE(edited.find(query, true), whole.find(query, true));
                ++compared;
            }
        }
    }
    // 300 rounds of five edits and six queries make 9000 comparisons; the check shows the loops
    // ran.
    QVERIFY(compared > 1000);
}

QTEST_GUILESS_MAIN(TestFindMatches)
#include "test_find_matches.moc"
