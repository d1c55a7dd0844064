/*
 * Table-driven check of TextCount::of: each row pairs a text with the word and character counts it
 * should give, and counts() compares both fields of the result. The rows fix what separates words
 * and what counts as a character.
 */
#include "editor/text_count.h"

#include <QtTest>

class TestTextCount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void counts_data();
    void counts();
};

// clang-format off
void TestTextCount::counts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("words");
    // Characters leave out line and paragraph breaks but keep markup: "- uno\n- dos\n1. tres" is 5
    // + 5 + 7 = 17, and " \n\t " gives 3.
    QTest::addColumn<int>("characters");
    QTest::newRow("nominal: a sentence") << "Hola, mundo." << 2 << 12;
    QTest::newRow("nominal: markers stay with their word") << "**Pintar** la `casa`" << 3 << 20;
    QTest::newRow("nominal: a list's markers are no words") << "- uno\n- dos\n1. tres" << 3 << 17;
    QTest::newRow("nominal: accents and ñ") << "canción niño" << 2 << 12;
    QTest::newRow("nominal: numbers are words") << "año 2024" << 2 << 8;
    QTest::newRow("nominal: a heading's hashes") << "## Título" << 1 << 9;
    QTest::newRow("robustness: empty") << "" << 0 << 0;
    QTest::newRow("robustness: white space only") << " \n\t " << 0 << 3;
    QTest::newRow("robustness: a selection's paragraph separators") << QString("uno") + QChar::ParagraphSeparator + "dos" << 2 << 6;
    QTest::newRow("robustness: a picture's place is no character") << QString("a") + QChar::ObjectReplacementCharacter + "b" << 2 << 2;
    // Counting goes by code point, not UTF-16 unit: three surrogate pairs and a space give 4, not
    // 7, and the emoji adds no word.
    QTest::newRow("robustness: outside the Basic Multilingual Plane") << QString::fromUtf8("𝐀𝐁 😀") << 1 << 4;
    QTest::newRow("robustness: Windows line ends") << "uno\r\ndos" << 2 << 6;
}
// clang-format on

void TestTextCount::counts()
{
    QFETCH(QString, text);
    const TextCount count = TextCount::of(text);
    QTEST(count.words, "words");
    QTEST(count.characters, "characters");
}

QTEST_GUILESS_MAIN(TestTextCount)
#include "test_text_count.moc"
