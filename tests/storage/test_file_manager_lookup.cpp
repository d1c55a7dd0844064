/*
 * Checks how FileManager finds things in a vault that VaultFixture builds from scratch for each
 * case: search_content over note bodies, resolve_file_path for files a note refers to, and
 * find_first_note. Each case writes its files, builds a FileManager on the fixture root and
 * compares what comes back. Search hits are flattened by describe into one line each, so a whole
 * result list, order included, compares as a single string. Data rows encode notes as "id=content"
 * and references with "@" for the vault root, and CoutCapture keeps the manager's printed errors
 * where the test can read them.
 */
#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include "storage/file_manager.h"
#include "storage/utf8_locale.h"

#include <QtTest>

namespace {

// Joins hits as "path [title] snippet", one per line, in the order returned, so the expected
// strings also fix the order; an empty list gives an empty string, which is how the no-match row
// is written.
QString describe(const QList<SearchHit> &hits)
{
    QStringList parts;
    for (const SearchHit &hit : hits)
        parts << hit.path + QLatin1String(" [") + hit.title + QLatin1String("] ") + hit.snippet;
    return parts.join(QLatin1Char('\n'));
}

} // namespace

// Finding things in the vault: the content search, referenced files and the
// first note to show.
class TestFileManagerLookup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void search_data();
    void search();
    void searchStopsAtFiftyHits();
    void searchEmptyQueryMatchesEveryNote();
    void searchPassesOverUnreadableNote();

    void resolveFilePath_data();
    void resolveFilePath();

    void firstNoteIsReadable();
};

void TestFileManagerLookup::initTestCase()
{
    // Runs once before any case; the rows with non-ASCII names and text rely on the UTF-8 locale
    // it sets up.
    ensure_utf8_locale();
}

// clang-format off
void TestFileManagerLookup::search_data()
{
    QTest::addColumn<QStringList>("notes"); // "id=content"
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected"); // describe() of the hits

    // 50 a's, CLAVE, 50 b's: the snippet keeps 40 characters on each side of the 5-character match
    // and adds "..." at both ends, so 10 a's and 10 b's drop off.
    const QString long_text = QString(50, QLatin1Char('a')) + QStringLiteral("CLAVE") + QString(50, QLatin1Char('b'));
    QTest::newRow("nominal: 40 characters either side")
        << QStringList{QStringLiteral("n.md=") + long_text} << "clave"
        << QStringLiteral("n.md [n] ...") + QString(40, QLatin1Char('a')) + QStringLiteral("CLAVE")
               + QString(40, QLatin1Char('b')) + QStringLiteral("...");
    // Only 5 characters precede the match, fewer than 40, so the snippet starts at the note's
    // first character yet still gets a leading "...".
    QTest::newRow("nominal: match near the start keeps the first character")
        << QStringList{"n.md=Hola mundo y algo más"} << "mundo" << "n.md [n] ...Hola mundo y algo más...";
    QTest::newRow("nominal: whole five-character note") << QStringList{"n.md=Corto"} << "corto"
                                                        << "n.md [n] ...Corto...";
    // 42 code points precede "clave" (39 x's, two emoji, a space), so keeping 40 drops two x's;
    // counting 44 UTF-16 units instead would drop four.
    QTest::newRow("nominal: positions count code points, not UTF-16")
        << QStringList{QStringLiteral("n.md=") + QString(39, QLatin1Char('x')) + QStringLiteral("😀😀 clave")}
        << "clave" << QStringLiteral("n.md [n] ...") + QString(37, QLatin1Char('x')) + QStringLiteral("😀😀 clave...");
    // CRLF, a lone CR and a lone LF each become one space, so the CRLF does not turn into two
    // spaces.
    QTest::newRow("nominal: line breaks become spaces")
        << QStringList{"n.md=uno\r\ndos\rtres\nclave"} << "clave" << "n.md [n] ...uno dos tres clave...";
    // A lower-case query finds an upper-case accented word, and the snippet shows the note's own
    // casing.
    QTest::newRow("nominal: Unicode case folding")
        << QStringList{"n.md=El ÁRBOL grande"} << "árbol" << "n.md [n] ...El ÁRBOL grande...";
    // U+212A lower-cases to ASCII k, so "km" matches although the note holds no k; the snippet
    // keeps the original character.
    QTest::newRow("nominal: Kelvin sign lower-cases to k")
        << QStringList{QStringLiteral("n.md=2 \u212Am")} << "km" << QStringLiteral("n.md [n] ...2 \u212Am...");
    // clave.md's title holds the query but its body does not, so only otra.md is a hit; the title
    // shown is the file name without .md.
    QTest::newRow("nominal: only contents, not titles")
        << QStringList{"clave.md=nada", "otra.md=la clave"} << "clave" << "otra.md [otra] ...la clave...";
    // Expected order is b.md, a/n.md, a/z/n.md: each folder's files come before anything in its
    // sub-folders.
    QTest::newRow("nominal: a folder's files before its sub-folders")
        << QStringList{"a/z/n.md=clave", "a/n.md=clave", "b.md=clave"} << "clave"
        << "b.md [b] ...clave...\na/n.md [n] ...clave...\na/z/n.md [n] ...clave...";
    // Only a lower-case .md counts as a note, so N.MD and x.txt are skipped, and nothing under a
    // dot-folder is searched.
    QTest::newRow("nominal: hidden folders are not searched, images are not notes")
        << QStringList{".obsidian/n.md=clave", "x.txt=clave", "N.MD=clave", "v.md=clave"} << "clave"
        << "v.md [v] ...clave...";
    // search() turns the ÿ into a raw byte, leaving ill-formed UTF-8 between "cl" and "ave"; the
    // byte is dropped, so the word still matches.
    QTest::newRow("robustness: ill-formed bytes are dropped")
        << QStringList{QStringLiteral("n.md=cl\xff") + QStringLiteral("ave")} << "clave" << "n.md [n] ...clave...";
    QTest::newRow("robustness: no match") << QStringList{"n.md=nada"} << "clave" << "";
}
// clang-format on

void TestFileManagerLookup::search()
{
    QFETCH(QStringList, notes);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    VaultFixture fx;
    for (const QString &note : notes) {
        // Splits at the first '=', so content may itself contain '='; the part before it is the
        // note's vault-relative path.
        const qsizetype eq = note.indexOf(QLatin1Char('='));
        // Content goes to disk as UTF-8 bytes, and the replacement below works on those bytes
        // because a QString cannot hold an ill-formed sequence.
        QByteArray bytes = note.mid(eq + 1).toUtf8();
        bytes.replace("\xc3\xbf", "\xff"); // U+00FF in a row stands for a raw 0xFF byte
        fx.add(note.left(eq), bytes);
    }
    FileManager fm(fx.root());
    QCOMPARE(describe(fm.search_content(query)), expected);
}

void TestFileManagerLookup::searchStopsAtFiftyHits()
{
    VaultFixture fx;
    // 60 notes match and one does not; the upper-case query matches by case folding and the result
    // stops at 50, not 60.
    for (int i = 0; i < 60; ++i)
        fx.add(QStringLiteral("n%1.md").arg(i), "tiene la palabra");
    fx.add(QStringLiteral("sin.md"), "nada");
    FileManager fm(fx.root());
    QCOMPARE(fm.search_content(QStringLiteral("PALABRA")).size(), 50);
}

void TestFileManagerLookup::searchEmptyQueryMatchesEveryNote()
{
    VaultFixture fx;
    // An empty query matches at the start of every note, so a.md's 60 a's show as the first 40,
    // and d/b.md in a sub-folder comes after the root file.
    fx.add(QStringLiteral("a.md"), QString(60, QLatin1Char('a')).toUtf8());
    fx.add(QStringLiteral("d/b.md"), "bb");
    FileManager fm(fx.root());
    QCOMPARE(describe(fm.search_content(QString())),
             QStringLiteral("a.md [a] ...") + QString(40, QLatin1Char('a'))
                 + QStringLiteral("...\nd/b.md [b] ...bb..."));
}

void TestFileManagerLookup::searchPassesOverUnreadableNote()
{
    VaultFixture fx;
    fx.add(QStringLiteral("bien.md"), "clave");
    // roto.md is a link to nothing; the search must print an error naming it and still return the
    // readable note.
    QVERIFY(QFile::link(fx.path(QStringLiteral("no-existe")), fx.path(QStringLiteral("roto.md"))));
    FileManager fm(fx.root());

    CoutCapture out;
    QCOMPARE(describe(fm.search_content(QStringLiteral("clave"))), QStringLiteral("bien.md [bien] ...clave..."));
    QVERIFY2(out.text().startsWith(QStringLiteral("Error searching roto.md: ")), qPrintable(out.text()));
}

// clang-format off
void TestFileManagerLookup::resolveFilePath_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("reference"); // "@" stands for the vault root
    QTest::addColumn<QString>("expected");  // relative to the vault; empty: no value

    // With the same name in several folders, images/ wins over assets/ and over any other folder.
    QTest::newRow("nominal: images before assets")
        << QStringList{"images/foto.png", "assets/foto.png", "x/foto.png"} << "foto.png" << "images/foto.png";
    // Both spellings exist and adjuntos/ is chosen, following the order of the folders tried.
    QTest::newRow("nominal: folders in their order")
        << QStringList{"Adjuntos/doc.pdf", "adjuntos/doc.pdf"} << "doc.pdf" << "adjuntos/doc.pdf";
    // otra/foto.png is missing, so its last component is looked up; the root is tried after the
    // listed folders but ahead of the walk that would find x/foto.png.
    QTest::newRow("nominal: root after the folders") << QStringList{"foto.png", "x/foto.png"} << "otra/foto.png"
                                                     << "foto.png";
    // The reference exists as given, so it wins over images/foto.png.
    QTest::newRow("nominal: whole relative path first")
        << QStringList{"a/foto.png", "images/foto.png"} << "a/foto.png" << "a/foto.png";
    QTest::newRow("nominal: last component of a missing relative path")
        << QStringList{"images/foto.png"} << "otra/foto.png" << "images/foto.png";
    // The name is in none of the fixed places, so only the walk through the vault's folders finds
    // it.
    QTest::newRow("nominal: found by the walk") << QStringList{"viaje/fotos/foto.png"} << "foto.png"
                                                << "viaje/fotos/foto.png";
    QTest::newRow("nominal: absolute path that exists") << QStringList{"z/x.png"} << "@/z/x.png" << "z/x.png";
    // The absolute path is missing, so only x.png is looked for, and the walk finds viaje/x.png.
    QTest::newRow("nominal: missing absolute path falls back to its name")
        << QStringList{"viaje/x.png"} << "/no/existe/x.png" << "viaje/x.png";
    // The walk skips dot-folders, so the result is std::nullopt.
    QTest::newRow("robustness: hidden folders are not walked") << QStringList{".oculto/foto.png"} << "foto.png"
                                                               << "";
    QTest::newRow("robustness: nothing found") << QStringList{"a.png"} << "b.png" << "";
}
// clang-format on

void TestFileManagerLookup::resolveFilePath()
{
    QFETCH(QStringList, files);
    QFETCH(QString, reference);
    QFETCH(QString, expected);
    VaultFixture fx;
    for (const QString &file : files)
        fx.add(file, "x");
    FileManager fm(fx.root());
    // Substituted only now because the root is a fresh temporary folder in each case.
    reference.replace(QLatin1Char('@'), fx.root());

    const std::optional<QString> resolved = fm.resolve_file_path(reference);
    // An empty expected means no value; otherwise the result must be the absolute path inside the
    // fixture.
    if (expected.isEmpty())
        QCOMPARE(resolved, std::nullopt);
    else
        QCOMPARE(resolved, std::optional<QString>(fx.path(expected)));
}

void TestFileManagerLookup::firstNoteIsReadable()
{
    VaultFixture fx;
    // In name order a.md is a link to nothing, b.md holds bytes that are not valid UTF-8 and c.md
    // is a folder; each is passed over until d.md.
    QVERIFY(QFile::link(QStringLiteral("no-existe.md"), fx.path(QStringLiteral("a.md"))));
    fx.add(QStringLiteral("b.md"), "caf\xE9");
    fx.add(QStringLiteral("c.md/"));
    fx.add(QStringLiteral("d.md"), "legible");
    // Keeps the messages about passed-over files out of the test output.
    CoutCapture out;
    QCOMPARE(FileManager(fx.root()).find_first_note(), QStringLiteral("d.md"));
}

QTEST_GUILESS_MAIN(TestFileManagerLookup)
#include "test_file_manager_lookup.moc"
