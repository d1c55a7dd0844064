/*
 * Table-driven check of NoteTitle::of: each row pairs an id, a vault-relative path, with the title
 * expected for it, from plain notes through folders and pictures to edge cases of the .md
 * extension.
 */
#include "storage/note_title.h"

#include <QTest>

// The one rule every part of the window uses to name a note.
class TestNoteTitle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void title_data();
    void title();
};

void TestNoteTitle::title_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nominal: note at the root") << "Plan.md"
                                               << "Plan";
    QTest::newRow("nominal: note in folders") << "Proyectos/Ideas/Plan.md"
                                              << "Plan";
    QTest::newRow("nominal: a dot inside the name") << "Notas/v1.2 final.md"
                                                    << "v1.2 final";
    // Without .md nothing is dropped; the title is simply the last path component.
    QTest::newRow("nominal: a folder keeps its name") << "Proyectos/Ideas"
                                                      << "Ideas";
    QTest::newRow("nominal: a picture keeps its extension") << "img/foto.png"
                                                            << "foto.png";
    // The extension is matched regardless of case, so .MD is removed too.
    QTest::newRow("edge: upper-case extension, as a link may write it") << "Plan.MD"
                                                                        << "Plan";
    QTest::newRow("edge: only the last .md goes") << "a.md.md"
                                                  << "a.md";
    // Removing .md from "..md" would leave only a dot, which is no name, so the component is kept
    // whole; the same holds for a bare ".md".
    QTest::newRow("edge: leading dots are no name") << "x/..md"
                                                    << "..md";
    QTest::newRow("edge: bare extension") << ".md"
                                          << ".md";
    // A character outside the BMP takes two UTF-16 units, and the title must keep it whole.
    QTest::newRow("edge: letters outside the BMP") << "𝄞 música.md"
                                                   << "𝄞 música";
    QTest::newRow("robustness: empty id") << ""
                                          << "";
}

void TestNoteTitle::title()
{
    QFETCH(QString, id);
    QFETCH(QString, expected);
    QCOMPARE(NoteTitle::of(id), expected);
}

QTEST_GUILESS_MAIN(TestNoteTitle)
#include "test_note_title.moc"
