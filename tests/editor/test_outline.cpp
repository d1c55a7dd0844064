/*
 * Data-driven QtTest cases for three Outline functions: table_of_contents builds an "## Índice"
 * list of wiki links from a document's headings, heading_for finds the block that a "#title"
 * target names, and header_link_at returns the link target under a column of one line. Each _data
 * slot fills a table of rows, and QtTest runs every row through the slot of the same name, which
 * reads its columns with QFETCH.
 */
#include "editor/outline.h"

#include <QTextDocument>
#include <QtTest>

class TestOutline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableOfContents_data();
    void tableOfContents();
    void headingFor_data();
    void headingFor();
    void headerLinkAt_data();
    void headerLinkAt();
};

// clang-format off
void TestOutline::tableOfContents_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("expected");
    // A heading of level n is indented 2×(n−1) spaces, so "# A" has no indent and "### C" has
    // four; the list ends with a blank line.
    QTest::newRow("nominal: three levels") << "# A\ntexto\n## B\n### C"
        << "## Índice\n* [[#A]]\n  * [[#B]]\n    * [[#C]]\n\n";
    QTest::newRow("nominal: the outline does not list itself") << "## Índice\n# A"
        << "## Índice\n* [[#A]]\n\n";
    // A lone level-2 heading still gets two spaces of indent, because the indent follows its
    // level; surrounding spaces are trimmed and markers kept.
    QTest::newRow("nominal: markers and spaces kept in the title") << "  ##   **Plan** 2  " << "## Índice\n  * [[#**Plan** 2]]\n\n";
    // "#etiqueta" has no space after the hash and is not a heading, so the result is empty.
    QTest::newRow("robustness: no heading gives nothing") << "texto\n#etiqueta" << "";
    // The outline's own heading is matched regardless of case.
    QTest::newRow("robustness: only the outline's own heading") << "## ÍNDICE" << "";
}
// clang-format on

void TestOutline::tableOfContents()
{
    QFETCH(QString, note);
    QFETCH(QString, expected);
    const QTextDocument document(note);
    QCOMPARE(Outline::table_of_contents(&document), expected);
}

// clang-format off
void TestOutline::headingFor_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("block"); // -1: none
    // In the note below, block 1 is "## Intro" and blocks 2 and 3 both read "fin".
    QTest::newRow("nominal: case does not matter") << "#intro" << 1;
    QTest::newRow("nominal: the first of two equal headings") << "#Fin" << 2;
    QTest::newRow("nominal: several hashes and spaces") << "##  Fin " << 2;
    QTest::newRow("robustness: no such heading") << "#Otro" << -1;
}
// clang-format on

void TestOutline::headingFor()
{
    QFETCH(QString, target);
    QFETCH(int, block);
    const QTextDocument document(QStringLiteral("texto\n## Intro\n# Fin\n### fin"));
    const QTextBlock found = Outline::heading_for(&document, target);
    QCOMPARE(found.isValid() ? found.blockNumber() : -1, block);
}

// clang-format off
void TestOutline::headerLinkAt_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("target");
    // In "ver [[#Intro]] y [[#Fin]]", the first link covers columns 4 to 13 and the second 17 to
    // 24, so column 15 is in neither.
    QTest::newRow("nominal: on the brackets") << 4 << "#Intro";
    QTest::newRow("nominal: on the title") << 9 << "#Intro";
    QTest::newRow("nominal: the second link") << 20 << "#Fin";
    QTest::newRow("robustness: between links") << 15 << "";
}
// clang-format on

void TestOutline::headerLinkAt()
{
    QFETCH(int, column);
    QFETCH(QString, target);
    QCOMPARE(Outline::header_link_at(QStringLiteral("ver [[#Intro]] y [[#Fin]]"), column), target);
}

QTEST_MAIN(TestOutline)
#include "test_outline.moc"
