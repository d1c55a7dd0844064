#include "editor/load_slices.h"

#include <QRandomGenerator>
#include <QtTest>

class TestLoadSlices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutPoint_data();
    void cutPoint();
    void piecesGiveBackTheText();
    void piecesFollowTheTimeTaken();
    void tablesPayTheirWalkOnce();
};

void TestLoadSlices::cutPoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("expected");

    // "aaaa\nbbbb\n\ncccc": line breaks at 4 and 9, a blank line at 9-10.
    const QString lines = QStringLiteral("aaaa\nbbbb\n\ncccc");
    QTest::newRow("nominal: ends before the blank line within reach") << lines << 0 << 8 << 9;
    QTest::newRow("nominal: no blank line near, ends before the next line break") << lines << 0 << 3 << 4;
    QTest::newRow("nominal: starts inside the text") << lines << 5 << 2 << 9;
    QTest::newRow("edge: a target past the end takes the rest") << lines << 5 << 100 << lines.size();
    QTest::newRow("edge: a piece starting with its line break still advances")
        << QStringLiteral("ab\n\n\ncd") << 2 << 1 << 3;
    QTest::newRow("edge: a last line longer than the target is cut") << QStringLiteral("abcdefgh") << 0 << 3 << 3;
    // "a" + U+1F600 (two code units) + "bc": a cut after 2 would split the pair.
    QTest::newRow("robustness: never between the halves of a surrogate pair")
        << QStringLiteral("a\U0001F600bc") << 0 << 2 << 3;
    // A table: its lines are kept together when the blank line after it is near.
    const QString table = QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\nafter");
    QTest::newRow("nominal: a table arrives whole") << table << 0 << 24 << 29;
}

void TestLoadSlices::cutPoint()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, target);
    QFETCH(int, expected);
    QCOMPARE(LoadSlices::cut_point(text, from, target), qsizetype(expected));
}

void TestLoadSlices::piecesGiveBackTheText()
{
    // Random notes of short lines, blank lines, long lines and characters
    // outside the Basic Multilingual Plane, cut at random targets: the
    // pieces are never empty, end before a line break unless the line is
    // longer than the target, and give back the text exactly.
    QRandomGenerator random(20261217);
    const QStringList parts{QStringLiteral("texto "),      QStringLiteral("\n"),
                            QStringLiteral("\n\n"),        QStringLiteral("\U0001F600"),
                            QStringLiteral("| a | b |\n"), QString(300, QLatin1Char('x'))};
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int count = random.bounded(1, 80);
        for (int i = 0; i < count; ++i)
            text += parts.at(random.bounded(parts.size()));
        LoadSlices slices(text);
        QString joined;
        while (!slices.done()) {
            const QString piece = slices.take(random.bounded(1, 120));
            QVERIFY2(!piece.isEmpty(), qPrintable(text));
            joined += piece;
            if (joined.size() < text.size()) {
                const bool before_break = text.at(joined.size()) == QLatin1Char('\n');
                const bool in_last_line = text.indexOf(QLatin1Char('\n'), joined.size()) < 0;
                QVERIFY2(before_break || in_last_line, qPrintable(text));
                QVERIFY(!text.at(joined.size()).isLowSurrogate());
            }
        }
        QCOMPARE(joined, text);
    }
}

void TestLoadSlices::piecesFollowTheTimeTaken()
{
    LoadSlices slices(QString(200000, QLatin1Char('x')));
    QCOMPARE(slices.next_target(), qsizetype(LoadSlices::first_piece_chars));
    // 1,000 characters in 1 ms: a 6 ms slice holds 6,000.
    slices.record(1000, 1.0);
    QCOMPARE(slices.next_target(), qsizetype(6000));
    // A dearer piece (code, tables) counts at once.
    slices.record(1000, 3.0);
    QCOMPARE(slices.next_target(), qsizetype(2000));
    // Bounds: never a piece too small to make progress, nor a huge one.
    slices.record(10, 100.0);
    QCOMPARE(slices.next_target(), qsizetype(LoadSlices::smallest_piece_chars));
    LoadSlices fast(QStringLiteral("x"));
    fast.record(1000000, 0.001);
    QCOMPARE(fast.next_target(), qsizetype(LoadSlices::largest_piece_chars));
    QCOMPARE(slices.take_rest().size(), qsizetype(200000));
    QVERIFY(slices.done());
}

void TestLoadSlices::tablesPayTheirWalkOnce()
{
    // Prose, then a long run of tables: a piece with a table costs a walk of
    // the document on top of its text.
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("prosa prosa prosa prosa prosa prosa prosa prosa prosa\n");
    const qsizetype prose = text.size();
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n");
    LoadSlices slices(text);
    slices.take(1000);
    slices.record(1000, 1.0); // prose: 1 us a character
    QCOMPARE(slices.next_target(), qsizetype(6000));
    slices.take(prose - 1000); // to where the tables begin
    slices.record(prose - 1000, double(prose - 1000) / 1000.0);

    // A 2 ms walk: the table piece gets 4 ms of text.
    QVERIFY(LoadSlices::holds_table(slices.take(4000)));
    slices.record(4000, 6.0);
    QCOMPARE(slices.next_target(), qsizetype(4000));
    // A 20 ms walk (a long note): the budget cannot hold it; the piece gets
    // as much text as the walk costs, not the smallest piece.
    slices.take(4000);
    slices.record(4000, 24.0);
    QCOMPARE(slices.next_target(), qsizetype(20000));
    // Prose again costs only its characters.
    QVERIFY(!LoadSlices::holds_table(QStringLiteral("| sola |\ntexto\n|otra|")));
}

QTEST_GUILESS_MAIN(TestLoadSlices)
#include "test_load_slices.moc"
