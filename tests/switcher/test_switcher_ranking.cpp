/*
 * Checks the order in which the switcher ranks a fixed list of eight notes. Each table row gives
 * the typed text, the recently opened paths and the titles expected back, in order. rank returns
 * indices into `notes`, and titles turns them back into titles for comparison.
 */
#include "switcher/switcher_ranking.h"

#include <QtTest>

namespace {

// Half the notes carry their folded forms, as the switcher keeps them; the
// others are folded by the ranking itself.
const QList<SwitcherRanking::Note> notes = [] {
    QList<SwitcherRanking::Note> list;
    list.append(SwitcherRanking::note_for("Proyectos/Jardín.md", "Jardín"));
    // The empty braces leave the folded forms unset, so this note takes the path where the ranking
    // folds the text itself.
    list.append({"Proyectos/Plan del jardín.md", "Plan del jardín", {}, {}});
    list.append(SwitcherRanking::note_for("Diario/2024/Lunes.md", "Lunes"));
    list.append({"Recetas/Pan de ajo.md", "Pan de ajo", {}, {}});
    list.append(SwitcherRanking::note_for("Proyectos/Jardinería avanzada.md", "Jardinería avanzada"));
    list.append({"Notas sueltas.md", "Notas sueltas", {}, {}});
    list.append(SwitcherRanking::note_for("Diario/Año nuevo.md", "Año nuevo"));
    list.append({"Diario/Ano.md", "Ano", {}, {}});
    return list;
}();

// Maps each index of a ranking back to the title at that position in `notes`.
QStringList titles(const QList<int> &ranked)
{
    QStringList out;
    for (const int index : ranked)
        out << notes.at(index).title;
    return out;
}

} // namespace

class TestSwitcherRanking : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rank_data();
    void rank();
};

// clang-format off
void TestSwitcherRanking::rank_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nominal: nothing typed, recent first, then by path")
        << "" << QStringList{"Recetas/Pan de ajo.md", "Diario/2024/Lunes.md"}
        << QStringList{"Pan de ajo", "Lunes", "Ano", "Año nuevo", "Notas sueltas", "Jardín", "Jardinería avanzada", "Plan del jardín"};
    QTest::newRow("nominal: accents and case forgiven, starts first, shorter first")
        << "JARDIN" << QStringList{}
        << QStringList{"Jardín", "Jardinería avanzada", "Plan del jardín"};
    // "jardin" starts both Jardín and Jardinería avanzada; without the recent entry the shorter
    // one would come first, as the row above shows.
    QTest::newRow("nominal: recent wins a tie")
        << "jardin" << QStringList{"Proyectos/Jardinería avanzada.md"}
        << QStringList{"Jardinería avanzada", "Jardín", "Plan del jardín"};
    // Only Plan del jardín has p, d and j each at the start of a word, so it ranks above Pan de
    // ajo, whose j falls inside "ajo".
    QTest::newRow("nominal: fuzzy, from word starts")
        << "pdj" << QStringList{}
        << QStringList{"Plan del jardín", "Pan de ajo"};
    QTest::newRow("nominal: the folder finds its notes, after titles")
        << "diario" << QStringList{}
        << QStringList{"Ano", "Lunes", "Año nuevo"};
    // Folding keeps ñ apart from n, so "Ano" is not found.
    QTest::newRow("nominal: ñ is not n")
        << "año" << QStringList{}
        << QStringList{"Año nuevo"};
    QTest::newRow("robustness: nothing matches")
        << "xyz" << QStringList{} << QStringList{};
    QTest::newRow("robustness: spaces around")
        << "  lunes " << QStringList{} << QStringList{"Lunes"};
}
// clang-format on

void TestSwitcherRanking::rank()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, recent);
    QFETCH(QStringList, expected);
    // A limit of 50 exceeds the eight notes, so this call returns the full order; with a limit of
    // 2, `mid` yields fewer entries when fewer than two are expected.
    QCOMPARE(titles(SwitcherRanking::rank(notes, typed, recent, 50)), expected);
    // The limit cuts the same order.
    QCOMPARE(titles(SwitcherRanking::rank(notes, typed, recent, 2)), expected.mid(0, 2));
}

// The test makes no widgets, so the app runs without a GUI.
QTEST_GUILESS_MAIN(TestSwitcherRanking)
#include "test_switcher_ranking.moc"
