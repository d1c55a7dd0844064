/*
 * Checks TextFold::fold, which lowercases, drops accents and combining marks, writes ß as "ss" and
 * keeps ñ as its own letter. It also checks fold_with_origin, which pairs each folded UTF-16 unit
 * with the index where its character starts in the input.
 */
#include "storage/text_fold.h"

#include <QtTest>

class TestTextFold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fold_data();
    void fold();
    void origins();
};

// clang-format off
void TestTextFold::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");

    QTest::newRow("nominal: case") << "JARDÍN Jardín jardín" << "jardin jardin jardin";
    QTest::newRow("nominal: every Spanish accent") << "áéíóú ÁÉÍÓÚ ü Ü" << "aeiou aeiou u u";
    QTest::newRow("nominal: other accents") << "à ä â ã å è ê ë ì î ï ò ô ö õ ù û ç Ç" << "a a a a a e e e i i i o o o o u u c c";
    QTest::newRow("nominal: ñ stays a letter of its own") << "Ñandú ñu" << QString::fromUtf8("ñandu ñu");
    QTest::newRow("nominal: ß as ss") << "Straße STRASSE ẞ" << "strasse strasse ss";
    QTest::newRow("robustness: decomposed accents (NFD)") << QString::fromUtf8("Jardi\xcc\x81n") << "jardin";
    QTest::newRow("robustness: decomposed ñ (NFD)") << QString::fromUtf8("Man\xcc\x83" "ana") << QString::fromUtf8("mañana");
    // A mark with no letter before it is dropped as well.
    QTest::newRow("robustness: a stray mark goes") << QString::fromUtf8("\xcc\x81" "a") << "a";
    QTest::newRow("robustness: dotted capital I") << QString::fromUtf8("\xc4\xb0stanbul") << "istanbul";
    QTest::newRow("robustness: two marks on one letter") << QString::fromUtf8("\xe1\xbb\x87") << "e"; // ệ
    QTest::newRow("robustness: outside the BMP") << QString::fromUtf8("a\xf0\x9f\x98\x80" "B") << QString::fromUtf8("a\xf0\x9f\x98\x80" "b");
    // A full-width letter is only lowercased, not turned into ASCII.
    QTest::newRow("robustness: compatibility forms stay") << QString::fromUtf8("\xef\xbc\xa1") << QString::fromUtf8("\xef\xbd\x81"); // Ａ → ａ
    QTest::newRow("robustness: empty") << "" << "";
}
// clang-format on

void TestTextFold::fold()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(TextFold::fold(text), folded);
}

void TestTextFold::origins()
{
    // Each folded unit knows where its character starts: marks that go
    // leave no unit, "ß" leaves two, a surrogate pair two.
    const QString text = QString::fromUtf8("Ji\xcc\x81"
                                           "ß\xf0\x9f\x98\x80"
                                           "n");
    const TextFold::Folded folded = TextFold::fold_with_origin(text);
    QCOMPARE(folded.text,
             QString::fromUtf8("jiss\xf0\x9f\x98\x80"
                               "n"));
    // Traced: J at 0, i at 1, its mark at 2 leaves nothing, ß at 3 gives two units, the emoji's
    // pair at 4–5 gives two units with origin 4, n at 6; the eighth entry, 7, is the input's
    // length, one past the last folded unit.
    QCOMPARE(folded.origin, (std::vector<qsizetype>{0, 1, 3, 3, 4, 4, 6, 7}));
}

QTEST_GUILESS_MAIN(TestTextFold)
#include "test_text_fold.moc"
