/*
 * Checks MultiPDFExporter, which turns a selection of vault notes into one PDF per note packed
 * into a single archive, by filling a throwaway vault, exporting, then unpacking the archive and
 * reading each PDF back with pdftotext, pdfimages and pdftoppm. VaultItems builds the vault,
 * selection_of turns "id|title" strings into the exporter's notes, and ProgressLog records every
 * progress call with how many entries the redirected TMPDIR held at that moment. The tests cover
 * name cleaning, unique entry names and what is logged, that a cancel or a failed write leaves the
 * output and temp folders as they were, and that the theme and picture lookup reach each PDF.
 */
#include "exporters/multi_pdf_exporter.h"
#include "storage/file_manager.h"
#include "storage/file_name_codec.h"
#include "storage/utf8_locale.h"

#include "support/cout_capture.h"
#include "support/run_tool.h"
#include "support/scoped_env.h"
#include "support/unpacked_archive.h"
#include "support/vault_fixture.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

#include <fstream>
#include <unistd.h>
#include <vector>

using Outcome = MultiPDFExporter::Outcome;

namespace {

// The text of a PDF held in memory; pdftotext guesses word gaps from glyph
// positions, so spaces are left out.
QString pdf_text(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("leido.pdf"));
    VaultFixture::write_file(path, pdf);
    // pdftotext reads a path, so the PDF goes through a file, and the "-" argument sends the text
    // to standard output. simplified() joins lines and runs of space into single spaces, then
    // every space is removed, so "Ideas uno Página 1 de 1" compares as "IdeasunoPágina1de1".
    return run_tool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).simplified().remove(QLatin1Char(' '));
}

QStringList listing(const QString &folder)
{
    // Hidden and system entries count too, so leftover dot-files in a temp or output folder are
    // caught.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Fills the vault from "id=content" (a note), "id/" (a folder) or "id.png"
// (a picture). Ids may hold the lone surrogates that stand for bytes that
// are not UTF-8, so notes are created under the store's own byte names, and
// removed by them too: the fixture's QDir cannot remove such a name.
class VaultItems
{
public:
    VaultItems(const VaultFixture &fx, const QStringList &items)
    {
        for (const QString &item : items) {
            if (item.endsWith(QLatin1Char('/'))) {
                fx.add(item);
            } else if (item.endsWith(QLatin1String(".png"))) {
                // section(…, 0, -2) keeps everything before the last slash, so images/Ideas.png
                // adds images/ before the picture is saved into it.
                fx.add(item.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/'));
                QImage picture(40, 20, QImage::Format_RGB32);
                picture.fill(Qt::red);
                picture.save(fx.path(item));
            } else {
                // For a/b.md=text the id is a/b.md and the content is text; nothing after the "="
                // makes an empty note.
                const QString id = item.section(QLatin1Char('='), 0, 0);
                fx.add(id.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/'));
                // The encoded name is kept so the destructor can unlink the exact bytes it
                // created.
                m_notes.push_back(FileNameCodec::encode(fx.path(id)));
                std::ofstream file(m_notes.back(), std::ios::binary);
                // The content is written as UTF-8 bytes, with no newline added.
                file << item.section(QLatin1Char('='), 1).toStdString();
            }
        }
    }
    // Each test declares this after its VaultFixture, so it is destroyed first and the notes are
    // gone before the fixture clears the vault.
    ~VaultItems()
    {
        for (const std::string &note : m_notes)
            ::unlink(note.c_str());
    }
    // Copying is removed because two copies would unlink the same names twice.
    VaultItems(const VaultItems &) = delete;
    VaultItems &operator=(const VaultItems &) = delete;

private:
    std::vector<std::string> m_notes;
};

// "id|title" as the sidebar reports it.
QList<MultiPDFExporter::Note> selection_of(const QStringList &items)
{
    QList<MultiPDFExporter::Note> notes;
    for (const QString &item : items)
        notes << MultiPDFExporter::Note{item.section(QLatin1Char('|'), 0, 0), item.section(QLatin1Char('|'), 1)};
    return notes;
}

QString expand(QString text, const VaultFixture &fx, const QString &output)
{
    // Fills {vault} with the vault root and {out} with the output path in an expected message.
    return text.replace(QLatin1String("{vault}"), fx.root()).replace(QLatin1String("{out}"), output);
}

// Records the calls to progress and what the temporary folder held at each.
struct ProgressLog
{
    explicit ProgressLog(const QString &temp, int cancel = -1)
        : temp_root(temp)
        , cancel_at(cancel)
    {
    }

    QString temp_root;
    int cancel_at;
    QStringList calls;
    QList<qsizetype> temp_items;

    // The lambda captures this, so the ProgressLog must outlive the export that calls it.
    // Returning false stops the export; with cancel_at at -1 no done value matches, since done
    // counts up from 0.
    std::function<bool(int, int)> callback()
    {
        return [this](int done, int total) {
            calls << QStringLiteral("%1/%2").arg(done).arg(total);
            // Counting TMPDIR entries at each call shows how many working items the exporter keeps
            // there while it runs.
            temp_items << listing(temp_root).size();
            return done != cancel_at;
        };
    }

    // Lists the calls from 0 up to last; for last 2 and total 3 it gives 0/3, 1/3 and 2/3.
    static QStringList expected(int last, int total)
    {
        QStringList calls;
        for (int done = 0; done <= last; ++done)
            calls << QStringLiteral("%1/%2").arg(done).arg(total);
        return calls;
    }
};

} // namespace

class TestMultiPdfExporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void safeTitle_data();
    void safeTitle();

    void exportSelection_data();
    void exportSelection();

    void cancelOrFailureKeepsWhatWasThere_data();
    void cancelOrFailureKeepsWhatWasThere();

    void themeAndPictureLookupReachEachPdf_data();
    void themeAndPictureLookupReachEachPdf();
};

void TestMultiPdfExporter::initTestCase()
{
    // QtTest skips the whole class when initTestCase fails, so no test runs without the UTF-8
    // locale.
    QVERIFY(ensure_utf8_locale());
}

// clang-format off
void TestMultiPdfExporter::safeTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("note_id");
    QTest::addColumn<QString>("expected");

    // Punctuation is dropped in place, so "Plan: 2 semanas" keeps the one space that followed the
    // colon.
    QTest::newRow("nominal: punctuation dropped, inner spaces kept")
        << "Plan: 2 semanas" << "Plan.md" << "Plan 2 semanas";
    // The middle dot is dropped but the spaces on both sides of it remain, hence two spaces in the
    // result.
    QTest::newRow("nominal: accents and other scripts kept")
        << "Año nuevo · 日本語 ٣" << "a/Año.md" << "Año nuevo  日本語 ٣";
    QTest::newRow("nominal: dots, dashes and underscores kept")
        << "v1.2 - borrador_final" << "v.md" << "v1.2 - borrador_final";
    // The emoji go, the outer spaces are trimmed, and the two inner spaces that flanked the plane
    // stay.
    QTest::newRow("robustness: emoji dropped, spaces trimmed only at the ends")
        << "  Viaje ✈️ 2024 😀 " << "v.md" << "Viaje  2024";
    QTest::newRow("robustness: letter outside the BMP kept whole, slash dropped")
        << "𝔸lfa/Beta" << "x.md" << "𝔸lfaBeta";
    QTest::newRow("robustness: tabs and line breaks dropped")
        << "a\tb\nc" << "x.md" << "abc";
    QTest::newRow("robustness: nothing left, last part of the id as it is")
        << "???" << "Varios/???.md" << "Nota_???.md";
    QTest::newRow("robustness: only spaces")
        << "   " << "Varios/Sub/x y.md" << "Nota_x y.md";
    QTest::newRow("robustness: empty title, id without folder")
        << "" << "C++ & C#.md" << "Nota_C++ & C#.md";
}
// clang-format on

void TestMultiPdfExporter::safeTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, note_id);
    QFETCH(QString, expected);
    QCOMPARE(MultiPDFExporter::safe_title(title, note_id), expected);
}

// clang-format off
void TestMultiPdfExporter::exportSelection_data()
{
    QTest::addColumn<QStringList>("vault");
    QTest::addColumn<QStringList>("selection"); // "id|title"
    QTest::addColumn<bool>("earlier"); // an older file sits at the output path
    QTest::addColumn<QStringList>("entries"); // none: nothing to export
    QTest::addColumn<QStringList>("texts"); // each entry's PDF text, spaces left out
    QTest::addColumn<QStringList>("log"); // {vault}: the vault's root

    const QString footer = QStringLiteral("Página1de1");
    // Three notes titled Ideas get Ideas, Ideas_1 and Ideas_2 in selection order, and their
    // folders never appear in the entry names.
    QTest::newRow("nominal: same title in different folders, no folder part in the entries")
        << QStringList{"A/Ideas.md=uno", "B/Sub/Ideas.md=dos", "Ideas.md=tres"}
        << QStringList{"A/Ideas.md|Ideas", "B/Sub/Ideas.md|Ideas", "Ideas.md|Ideas"} << true
        << QStringList{"Ideas.pdf", "Ideas_1.pdf", "Ideas_2.pdf"}
        << QStringList{"Ideasuno" + footer, "Ideasdos" + footer, "Ideastres" + footer} << QStringList{};
    // b's own title is Ideas_1 and it keeps it, so the third Ideas skips the taken counter and
    // becomes Ideas_2.
    QTest::newRow("nominal: a title that looks like a counter takes its own name first")
        << QStringList{"a.md=uno", "b.md=dos", "c.md=tres"}
        << QStringList{"a.md|Ideas", "b.md|Ideas_1", "c.md|Ideas"} << false
        << QStringList{"Ideas.pdf", "Ideas_1.pdf", "Ideas_2.pdf"}
        << QStringList{"Ideasuno" + footer, "Ideas_1dos" + footer, "Ideastres" + footer} << QStringList{};
    QTest::newRow("nominal: heading shows the title as given, the name only what a file may hold")
        << QStringList{"Plan.md=lunes", "Varios/???.md=nada", "Año.md=enero"}
        << QStringList{"Plan.md|Plan: 2 semanas", "Varios/???.md|???", "Año.md|Año nuevo"} << true
        << QStringList{"Plan 2 semanas.pdf", "Nota_???.md.pdf", "Año nuevo.pdf"}
        << QStringList{"Plan:2semanaslunes" + footer, "???nada" + footer, "Añonuevoenero" + footer}
        << QStringList{};
    // The folder and the picture are logged as read errors, the empty note is skipped without a
    // line, and none of them claims Ideas, so the two real notes get Ideas.pdf and Ideas_1.pdf.
    QTest::newRow("robustness: folders, pictures and empty notes yield nothing and take no name")
        << QStringList{"Ideas/", "images/Ideas.png", "vacia/Ideas.md=", "Ideas.md=uno", "B/Ideas.md=dos"}
        << QStringList{"Ideas|Ideas", "images/Ideas.png|Ideas", "vacia/Ideas.md|Ideas", "Ideas.md|Ideas",
                       "B/Ideas.md|Ideas"} << true
        << QStringList{"Ideas.pdf", "Ideas_1.pdf"}
        << QStringList{"Ideasuno" + footer, "Ideasdos" + footer}
        << QStringList{"Error reading file {vault}/Ideas: Es una carpeta",
                       "Error reading file {vault}/images/Ideas.png: el archivo no es UTF-8 válido (byte 0x89 en la "
                       "posición 0)"};
    // A 300-character title makes a name too long to write; the error is logged with the note's id
    // and the other two notes still reach the archive.
    QTest::newRow("robustness: a note that cannot be written is reported and the others still go out")
        << QStringList{"a.md=uno", "Largo.md=dos", "c.md=tres"}
        << QStringList{"a.md|Uno", "Largo.md|" + QString(300, QLatin1Char('L')), "c.md|Tres"} << true
        << QStringList{"Uno.pdf", "Tres.pdf"}
        << QStringList{"Unouno" + footer, "Trestres" + footer}
        << QStringList{"Error exporting PDF for note Largo.md: El nombre es demasiado largo"};
    // The lone surrogate stands for a file-name byte that is not UTF-8; with an empty title the
    // fallback uses that name, and in the entry name the byte shows as U+FFFD.
    QTest::newRow("robustness: a file name that is not UTF-8 stands in for an empty title")
        << QStringList{QStringLiteral("\xDCBF?.md=bytes")} << QStringList{QStringLiteral("\xDCBF?.md|")} << false
        << QStringList{QStringLiteral("Nota_\xFFFD?.md.pdf")} << QStringList{"bytes" + footer} << QStringList{};
    // Here only the folder is logged, not the missing id, and with nothing exported the earlier
    // archive keeps its bytes.
    QTest::newRow("robustness: only empty notes, earlier file untouched")
        << QStringList{"a.md=", "b/"} << QStringList{"a.md|A", "b|b", "no-existe.md|X"} << true
        << QStringList{} << QStringList{} << QStringList{"Error reading file {vault}/b: Es una carpeta"};
    QTest::newRow("robustness: nothing to export, no file created")
        << QStringList{"a.md="} << QStringList{"a.md|A"} << false
        << QStringList{} << QStringList{} << QStringList{};
}
// clang-format on

void TestMultiPdfExporter::exportSelection()
{
    QFETCH(QStringList, vault);
    QFETCH(QStringList, selection);
    QFETCH(bool, earlier);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, log);
    VaultFixture fx;
    const VaultItems items(fx, vault);
    const QString output = fx.outside(QStringLiteral("salida/export.zip"));
    // Makes sure the output's folder exists, so its listing afterwards shows only what the
    // exporter left.
    VaultFixture::write_file(fx.outside(QStringLiteral("salida/")));
    if (earlier)
        VaultFixture::write_file(output, "zip anterior");
    QTemporaryDir temp;
    ProgressLog progress(temp.path());

    Outcome outcome = Outcome::Cancelled;
    CoutCapture out;
    {
        // TMPDIR points at a fresh folder only inside this block, so any working files the
        // exporter makes land where the test can list them.
        const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
        MultiPDFExporter exporter(std::make_shared<const FileManager>(fx.root()));
        const Result<Outcome> exported = exporter.export_multiple(selection_of(selection), output,
                                                                  QStringLiteral("Light"), {}, progress.callback());
        QVERIFY2(exported, qPrintable(exported ? QString() : exported.message()));
        outcome = exported.value();
    }

    const int total = int(selection.size());
    // Progress is reported before the first note and after each one: for three notes 0/3 through
    // 3/3, four calls.
    QCOMPARE(progress.calls, ProgressLog::expected(total, total));
    // Exactly one entry sat in TMPDIR at each call and the folder is empty once the export
    // returns, so the exporter works inside one temporary item and removes it.
    QCOMPARE(progress.temp_items, QList<qsizetype>(total + 1, 1));
    QCOMPARE(listing(temp.path()), QStringList());
    QStringList lines;
    for (const QString &line : log)
        lines << expand(line, fx, output);
    // Errors go to standard output one per line, and rows with an empty log expect nothing printed
    // at all.
    QCOMPARE(out.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines);

    // No entries means nothing could be exported: the result is NothingToExport rather than a
    // failure, and the output folder holds only what was there before.
    if (entries.isEmpty()) {
        QCOMPARE(outcome, Outcome::NothingToExport);
        QCOMPARE(VaultFixture::read_file(output), earlier ? QByteArray("zip anterior") : QByteArray("<missing>"));
        QCOMPARE(listing(fx.outside(QStringLiteral("salida"))), earlier ? QStringList{"export.zip"} : QStringList{});
        return;
    }
    QCOMPARE(outcome, Outcome::Written);
    // Only export.zip remains, so the archive replaced any earlier file without leaving a side
    // file beside it.
    QCOMPARE(listing(fx.outside(QStringLiteral("salida"))), QStringList{"export.zip"});
    const std::optional<QList<UnpackedEntry>> unpacked = unpack_archive(output);
    QVERIFY(unpacked);
    QStringList names;
    QStringList pdf_texts;
    // Entries are compared in archive order, which follows the selection order.
    for (const UnpackedEntry &entry : *unpacked) {
        names << entry.name;
        pdf_texts << pdf_text(entry.content);
    }
    QCOMPARE(names, entries);
    QCOMPARE(pdf_texts, texts);
}

// clang-format off
void TestMultiPdfExporter::cancelOrFailureKeepsWhatWasThere_data()
{
    QTest::addColumn<int>("cancel_at"); // progress returns false once done reaches it; -1 never
    QTest::addColumn<QString>("output"); // beside the vault
    QTest::addColumn<bool>("earlier"); // an older file sits at the output path
    QTest::addColumn<QString>("error"); // the failure's message, {out}: the output path

    // cancel_at 0 stops at the first call, before any note is exported; 3 lets every note run and
    // cancels at the last call, which still must not touch the output.
    QTest::newRow("robustness: cancelled before the first note")
        << 0 << "salida/export.zip" << true << "";
    QTest::newRow("robustness: cancelled between notes")
        << 1 << "salida/export.zip" << true << "";
    QTest::newRow("robustness: cancelled after the last note, before the archive replaces the output")
        << 3 << "salida/export.zip" << true << "";
    QTest::newRow("robustness: cancelled, nothing there before")
        << 2 << "salida/export.zip" << false << "";
    // The output's folder does not exist, so the archive write fails after the notes are processed
    // and the failure reaches the caller with the system's error text.
    QTest::newRow("robustness: archive cannot be written")
        << -1 << "salida/no-existe/export.zip" << false
        << "No se pudo escribir {out}: No existe el archivo o la carpeta";
}
// clang-format on

void TestMultiPdfExporter::cancelOrFailureKeepsWhatWasThere()
{
    QFETCH(int, cancel_at);
    QFETCH(QString, output);
    QFETCH(bool, earlier);
    QFETCH(QString, error);
    VaultFixture fx;
    const VaultItems items(fx, {"a.md=uno", "Sub/b.md=dos", "c.md=tres"});
    const QString folder = fx.outside(QStringLiteral("salida"));
    const QString path = fx.outside(output);
    // A neighbouring archive that the exporter must leave alone in every row.
    VaultFixture::write_file(folder + QStringLiteral("/otro.zip"), "otro");
    if (earlier)
        VaultFixture::write_file(path, "zip anterior");
    const QStringList before = listing(folder);
    QTemporaryDir temp;
    ProgressLog progress(temp.path(), cancel_at);

    std::optional<Result<Outcome>> exported;
    {
        const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
        MultiPDFExporter exporter(std::make_shared<const FileManager>(fx.root()));
        exported.emplace(exporter.export_multiple(selection_of({"a.md|A", "Sub/b.md|B", "c.md|C"}), path,
                                                  QStringLiteral("Light"), {}, progress.callback()));
    }

    // A cancel is a successful Result holding Cancelled, not a failure, and the calls end at the
    // one that returned false.
    if (error.isEmpty()) {
        QVERIFY(exported->ok());
        QCOMPARE(exported->value(), Outcome::Cancelled);
        QCOMPARE(progress.calls, ProgressLog::expected(cancel_at, 3));
    } else {
        QVERIFY(!exported->ok());
        QCOMPARE(exported->kind(), Failure::Kind::Failed);
        QCOMPARE(exported->message(), QString(error).replace(QLatin1String("{out}"), path));
    }
    // After a cancel or a failure the temporary folder is empty, the output folder lists as
    // before, and any earlier archive keeps its bytes.
    QCOMPARE(listing(temp.path()), QStringList());
    QCOMPARE(listing(folder), before);
    QCOMPARE(VaultFixture::read_file(path), earlier ? QByteArray("zip anterior") : QByteArray("<missing>"));
    QCOMPARE(VaultFixture::read_file(folder + QStringLiteral("/otro.zip")), QByteArray("otro"));
}

void TestMultiPdfExporter::themeAndPictureLookupReachEachPdf_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("lookup"); // the caller passes the vault's picture lookup
    QTest::addColumn<int>("pictures"); // in each PDF
    QTest::addColumn<QString>("background");

    // Dark and Light are told apart by the page background checked below; only the row with a
    // lookup finds foto.png under images/.
    QTest::newRow("nominal: the caller's lookup finds the picture in images/") << "Dark" << true << 1 << "#1e1e1e";
    QTest::newRow("robustness: without a lookup the picture is left out") << "Light" << false << 0 << "#fafafa";
}

void TestMultiPdfExporter::themeAndPictureLookupReachEachPdf()
{
    QFETCH(QString, theme);
    QFETCH(bool, lookup);
    QFETCH(int, pictures);
    QFETCH(QString, background);
    VaultFixture fx;
    // Both notes name foto.png without its folder, so only a lookup that searches the vault can
    // find images/foto.png.
    const VaultItems items(fx, {"images/foto.png", "a.md=![](foto.png)\n\nuno", "Sub/b.md=![](foto.png)\n\ndos"});
    const auto fm = std::make_shared<const FileManager>(fx.root());
    const QString output = fx.outside(QStringLiteral("export.zip"));
    PDFExporter::ResolveCallback resolve;
    if (lookup)
        resolve = [fm](const QString &path) { return fm->resolve_file_path(path); };

    const Result<Outcome> outcome
        = MultiPDFExporter(fm).export_multiple(selection_of({"a.md|A", "Sub/b.md|B"}), output, theme, resolve);

    QVERIFY2(outcome, qPrintable(outcome ? QString() : outcome.message()));
    QCOMPARE(outcome.value(), Outcome::Written);
    const std::optional<QList<UnpackedEntry>> unpacked = unpack_archive(output);
    QVERIFY(unpacked);
    QCOMPARE(unpacked->size(), 2);
    QTemporaryDir dir;
    for (const UnpackedEntry &entry : *unpacked) {
        const QString pdf = dir.filePath(entry.name);
        VaultFixture::write_file(pdf, entry.content);
        const QStringList images = run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // pdfimages -list prints two header lines and then one line per image, so 2 + pictures
        // lines are expected.
        QCOMPARE(images.size(), 2 + pictures); // two header lines
        // pdftoppm renders the single page at 20 dpi into p.png; at that size the test expects
        // pixel (5, 5) to show only the theme's background.
        run_tool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-singlefile"),
                  pdf, dir.filePath(QStringLiteral("p"))});
        const QImage page(dir.filePath(QStringLiteral("p.png")));
        QVERIFY(!page.isNull());
        QCOMPARE(page.pixelColor(5, 5).name(), background);
    }
}

QTEST_MAIN(TestMultiPdfExporter)
#include "test_multi_pdf_exporter.moc"
