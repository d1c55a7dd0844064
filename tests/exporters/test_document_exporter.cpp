/*
 * Exports Markdown or HTML through DocumentExporter against a temporary vault of pictures and
 * checks the files with outside tools: python-docx reads DOCX paragraphs back, and the unzip
 * command lists package entries and prints parts such as content.xml. CoutCapture collects what
 * the exporter prints so it can be compared with each row's log. Expected picture sizes follow
 * from make_vault's fixed pixel sizes. The failure tests occupy the output path first, may cap the
 * process's file size, and compare the output folder before and after.
 */
#include "exporters/document_exporter.h"
#include "markdown/markdown_renderer.h"
#include "storage/file_manager.h"

#include "support/cout_capture.h"
#include "support/file_size_limit.h"
#include "support/python_docx.h"
#include "support/vault_fixture.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include <optional>

namespace {

// Reads the document with python-docx, a reader written from Word's format
// and not from this program. The Debian package installs it for the system
// interpreter, which a python3 earlier in PATH may not be.
QStringList read_with_python_docx(const QString &docx)
{
    // The text width of the page first, then one line per paragraph: style,
    // text (a line break written \n), the size of each picture in it (EMU),
    // and whether it is centred.
    static const QString script = QStringLiteral(R"py(
import sys
import docx
from docx.enum.text import WD_ALIGN_PARAGRAPH
d = docx.Document(sys.argv[1])
s = d.sections[0]
print('texto', s.page_width - s.left_margin - s.right_margin)
for p in d.paragraphs:
    parts = [p.style.name, p.text.replace('\n', '\\n')]
    parts += [e.get('cx') + 'x' + e.get('cy') for e in p._p.xpath('.//wp:inline/wp:extent')]
    if p.alignment == WD_ALIGN_PARAGRAPH.CENTER:
        parts.append('centrado')
    print('|'.join(parts))
)py");
    // Qualified with :: so lookup reaches the two-argument reader from the support header, which
    // this namespace's one-argument function would otherwise hide. Its first line, texto 5731510,
    // is 9026 twips at 635 EMU per twip.
    return ::read_with_python_docx(script, docx);
}

QByteArray unzip(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("unzip"), arguments);
    // A one-minute timeout or a nonzero exit yields a marker text rather than empty output, so a
    // failing comparison shows that unzip itself failed.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArrayLiteral("<unzip failed>");
    return process.readAllStandardOutput();
}

QStringList zip_entries(const QString &path)
{
    // -Z1 asks unzip for entry names only, one per line, in package order; empty pieces are
    // dropped so a trailing newline adds no entry.
    return QString::fromUtf8(unzip({QStringLiteral("-Z1"), path})).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void add_picture(const VaultFixture &vault, const QString &relative, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    vault.add(relative);
    image.save(vault.path(relative), "PNG");
}

// Random pixels do not compress: a document holding it is well over a few
// kilobytes.
void add_noise(const VaultFixture &vault, const QString &relative)
{
    QImage image(200, 200, QImage::Format_RGB32);
    // Fixed seed, so the picture and the size of any document holding it are the same on every
    // run.
    QRandomGenerator generator(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, generator.generate() | 0xff000000u);
    }
    vault.add(relative);
    image.save(vault.path(relative), "PNG");
}

// Pictures in images/, as the program stores them, and things that only
// look like pictures at the root.
std::shared_ptr<const FileManager> make_vault(const VaultFixture &vault)
{
    // foto is narrower than the text width and ancha wider; icono and alto (4:1) test enlarging
    // and proportions; the accented name with an ampersand tests percent-decoding.
    add_picture(vault, QStringLiteral("images/foto.png"), QSize(100, 50));
    add_picture(vault, QStringLiteral("images/ancha.png"), QSize(2000, 1000));
    add_picture(vault, QStringLiteral("images/icono.png"), QSize(16, 16));
    add_picture(vault, QStringLiteral("images/alto.png"), QSize(400, 100));
    add_picture(vault, QStringLiteral("images/Año & co.png"), QSize(200, 100));
    vault.add(QStringLiteral("roto.png"), "no es una imagen");
    vault.add(QStringLiteral("carpeta.png/"));
    return std::make_shared<const FileManager>(vault.root());
}

QStringList folder_listing(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover file from a failed write, whatever
    // its name, changes the listing.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QStringList with_vault(QStringList lines, const QString &root)
{
    for (QString &line : lines)
        line.replace(QLatin1String("{vault}"), root);
    return lines;
}

} // namespace

class TestDocumentExporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void docxFromMarkdown_data();
    void docxFromMarkdown();
    void odtPictureSources_data();
    void odtPictureSources();
    void odtEmbedsPictures();
    void odtKeepsWhatReadersSee();
    void failedExportKeepsWhatWasThere_data();
    void failedExportKeepsWhatWasThere();
};

// clang-format off
void TestDocumentExporter::docxFromMarkdown_data()
{
    QTest::addColumn<QString>("markdown"); // {vault}: the vault's root
    QTest::addColumn<bool>("vault"); // the exporter has the vault's file store
    QTest::addColumn<QStringList>("paragraphs"); // as read back
    QTest::addColumn<QStringList>("log"); // the start of each line printed

    QTest::newRow("nominal: headings and lists from the Markdown, no empty paragraph")
        << "# Título\n\n#### Nota\n1. uno\n- dos\n\n* tres\n   \n" << true
        << QStringList{"Heading 1|Título", "Heading 4|Nota", "List Number|uno", "List Bullet|dos",
                       "List Bullet|tres"}
        << QStringList{};
    // Spaces around a heading are trimmed and \r\n is read as a line end; consecutive lines of a
    // paragraph become one paragraph with a break, read back as \n.
    QTest::newRow("nominal: Windows line ends, the lines of a paragraph kept as line breaks")
        << "  ## Dos  \r\n### Tres\r\n\r\nuno\r\ndos\r\n" << true
        << QStringList{"Heading 2|Dos", "Heading 3|Tres", "Normal|uno\\ndos"} << QStringList{};
    QTest::newRow("robustness: markers without their space are plain text")
        << "#Título\n\n-dos" << true << QStringList{"Normal|#Título", "Normal|-dos"} << QStringList{};
    // 952500x476250 is 100x50 px at 9525 EMU per pixel (914400 per inch over 96 px). With text on
    // the line the picture gets no centring.
    QTest::newRow("nominal: picture with text after it stays in the line, not centred")
        << "![a](foto.png) pie" << true << QStringList{"Normal| pie|952500x476250"} << QStringList{};
    QTest::newRow("nominal: small picture at its natural size, centred")
        << "![x](foto.png)" << true << QStringList{"Normal||952500x476250|centrado"} << QStringList{};
    // 2000x1000 px is wider than the 5731510 EMU text width, so the width becomes that and the
    // height half of it, 2865755.
    QTest::newRow("nominal: wide picture fitted to the text width, proportions kept")
        << "![ancha](images/ancha.png)" << true << QStringList{"Normal||5731510x2865755|centrado"}
        << QStringList{};
    // foto|300 stays at 100 px since a wiki width never enlarges; ancha|400 gives 400 × 9525 =
    // 3810000 and half that height; a written height such as x10 is ignored; a non-numeric size
    // falls back to fitting the text width.
    QTest::newRow("nominal: a wiki picture's width taken, never beyond its natural size, the height following")
        << "![[foto.png|300]]\n\n![[ancha.png|400]]\n\n![[ancha.png| 400x10 ]]\n\n![[ancha.png|grande]]" << true
        << QStringList{"Normal||952500x476250|centrado", "Normal||3810000x1905000|centrado",
                       "Normal||3810000x1905000|centrado", "Normal||5731510x2865755|centrado"}
        << QStringList{};
    QTest::newRow("nominal: every picture of a line, in order")
        << "![a](ancha.png) y ![b](foto.png)" << true << QStringList{"Normal| y |5731510x2865755|952500x476250"}
        << QStringList{};
    // 5274310 is the text width less 457200 EMU, that is 720 twips of list indentation at 635 EMU
    // per twip.
    QTest::newRow("nominal: a picture in a list fits the width left by the indentation")
        << "- ![](ancha.png)" << true << QStringList{"List Bullet||5274310x2637155"} << QStringList{};
    // The name decodes to the accented one with spaces and an ampersand; its 200x100 px give
    // 1905000x952500.
    QTest::newRow("nominal: a percent-encoded name found as the file it names")
        << "![x](A%C3%B1o%20&%20co.png)" << true << QStringList{"Normal||1905000x952500|centrado"}
        << QStringList{};
    QTest::newRow("robustness: a picture whose path has spaces is still a picture")
        << "![x](Año & co.png)" << true << QStringList{"Normal||1905000x952500|centrado"} << QStringList{};
    QTest::newRow("robustness: missing pictures named as written")
        << "![x](no-existe.png)\n\n![[falta.png|200]]\n\n![vacío]()" << true
        << QStringList{"Normal|[Imagen no encontrada: no-existe.png]", "Normal|[Imagen no encontrada: falta.png]",
                       "Normal|[Imagen no encontrada: ]"}
        << QStringList{};
    QTest::newRow("robustness: a folder named like a picture is not found")
        << "![x](carpeta.png)" << true << QStringList{"Normal|[Imagen no encontrada: carpeta.png]"}
        << QStringList{};
    // Only the start of each log line is compared, since the image reader's own reason follows the
    // final colon. Each picture failing this way stays as its Markdown text, and later paragraphs
    // are still written.
    QTest::newRow("robustness: unreadable picture kept as its Markdown, the export goes on")
        << "![x](roto.png)\n\n![[roto.png|100]]\n\nFin" << true
        << QStringList{"Normal|![x](roto.png)", "Normal|![[roto.png|100]]", "Normal|Fin"}
        << QStringList{"Error inserting image in DOCX: No se pudo leer la imagen {vault}/roto.png: ",
                       "Error inserting wiki-image in DOCX: No se pudo leer la imagen {vault}/roto.png: "};
    // Without a file store the absolute path is opened directly, and a bare name has nowhere to be
    // looked up.
    QTest::newRow("nominal: without a vault a picture is taken by its own path")
        << "![x]({vault}/images/foto.png)\n\n![y](foto.png)" << false
        << QStringList{"Normal||952500x476250|centrado", "Normal|[Imagen no encontrada: foto.png]"}
        << QStringList{};
    QTest::newRow("robustness: empty note gives an empty document")
        << "\n  \n" << true << QStringList{} << QStringList{};
}
// clang-format on

void TestDocumentExporter::docxFromMarkdown()
{
    QFETCH(QString, markdown);
    QFETCH(bool, vault);
    QFETCH(QStringList, paragraphs);
    QFETCH(QStringList, log);
    VaultFixture fx;
    const std::shared_ptr<const FileManager> file_manager = make_vault(fx);
    const QString output = fx.outside(QStringLiteral("nota.docx"));

    CoutCapture out;
    // With the column false the exporter gets no file store; {vault} in the Markdown is replaced
    // by the fixture's root before export.
    const bool written = DocumentExporter(vault ? file_manager : nullptr)
                             .export_docx(QString(markdown).replace(QLatin1String("{vault}"), fx.root()), output)
                             .ok();

    QVERIFY(written);
    // Blank pieces are skipped, so a trailing newline does not count as a printed line; each
    // printed line must start with the expected one after {vault} is substituted.
    const QStringList printed = out.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(printed.size(), log.size());
    for (qsizetype i = 0; i < log.size(); ++i)
        QVERIFY2(printed[i].startsWith(with_vault(log, fx.root())[i]), qPrintable(printed[i]));
    QCOMPARE(read_with_python_docx(output), QStringList{QStringLiteral("texto 5731510")} + paragraphs);
}

// clang-format off
void TestDocumentExporter::odtPictureSources_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("placed"); // {vault}: the vault's root, escaped

    // alto.png is 400x100 px: the width is set to 600 whatever the natural size and the height
    // keeps 4:1, giving 150. The bare name is found in images/ and src becomes an absolute vault
    // path.
    QTest::newRow("nominal: picture found in images/, 600 px wide with its proportions")
        << "<p><img src=\"alto.png\" alt=\"x\" /></p>"
        << "<p><img src=\"{vault}/images/alto.png\" width=\"600\" height=\"150\" alt=\"x\" /></p>";
    QTest::newRow("nominal: a 16 px icon is enlarged to 600 px")
        << "<img src=\"images/icono.png\"/>" << "<img src=\"{vault}/images/icono.png\" width=\"600\" height=\"600\"/>";
    // The note's width and height are dropped and the computed pair is written right after src;
    // other attributes keep their place: 100x50 becomes 600x300.
    QTest::newRow("nominal: a size written in the note gives way to the fitted one")
        << "<img height=\"7\" src=\"foto.png\" alt=\"foto\" width=\"300\" />"
        << "<img src=\"{vault}/images/foto.png\" width=\"600\" height=\"300\" alt=\"foto\" />";
    QTest::newRow("nominal: every picture of the text, the rest kept byte for byte")
        << "<p>a &amp; b <img src=\"foto.png\"/> c</p>\n<p><img src=\"icono.png\"/></p>"
        << "<p>a &amp; b <img src=\"{vault}/images/foto.png\" width=\"600\" height=\"300\"/> c</p>\n"
           "<p><img src=\"{vault}/images/icono.png\" width=\"600\" height=\"600\"/></p>";
    // &amp; and the percent escapes are undone to look up the file, and the placed path is
    // HTML-escaped again, as is the vault root in the expected text.
    QTest::newRow("nominal: the converter's escaping undone to find the file, the path escaped")
        << "<img src=\"A%C3%B1o%20&amp;%20co.png\" />"
        << "<img src=\"{vault}/images/Año &amp; co.png\" width=\"600\" height=\"300\" />";
    // Nothing is rewritten when the file is missing, not an image or a folder, not even a width
    // already written.
    QTest::newRow("robustness: missing, unreadable and folder pictures left as written")
        << "<img src=\"no-existe.png\" width=\"300\" /><img src=\"roto.png\" /><img src=\"carpeta.png\" />"
        << "<img src=\"no-existe.png\" width=\"300\" /><img src=\"roto.png\" /><img src=\"carpeta.png\" />";
    QTest::newRow("robustness: empty source and web address left as written")
        << "<img src=\"\" /><img src=\"https://example.org/foto.png\" />"
        << "<img src=\"\" /><img src=\"https://example.org/foto.png\" />";
    QTest::newRow("robustness: only a src attribute, not one ending in src")
        << "<img data-src=\"foto.png\" />" << "<img data-src=\"foto.png\" />";
}
// clang-format on

void TestDocumentExporter::odtPictureSources()
{
    QFETCH(QString, html);
    QFETCH(QString, placed);
    VaultFixture fx;
    const DocumentExporter exporter(make_vault(fx));

    QCOMPARE(exporter.with_placed_pictures(html), placed.replace(QLatin1String("{vault}"), fx.root().toHtmlEscaped()));
    // Without a file store no picture can be found, so the HTML comes back unchanged.
    QCOMPARE(DocumentExporter().with_placed_pictures(html), html);
}

void TestDocumentExporter::odtEmbedsPictures()
{
    VaultFixture fx;
    const DocumentExporter exporter(make_vault(fx));
    const QString output = fx.outside(QStringLiteral("nota.odt"));
    // Besides the heading, the note holds two existing pictures, one missing one and closing text.
    const QString html = MarkdownRenderer::process_markdown_content(
        QStringLiteral("# Fotos\n\n![icono](icono.png)\n\n![[alto.png|100]]\n\n![](no-existe.png)\n\nFin del texto"));

    CoutCapture out;
    QVERIFY(exporter.export_odt(html, output, fx.root()));

    QCOMPARE(out.text(), QString());
    const QStringList entries = zip_entries(output);
    QVERIFY2(entries.contains(QStringLiteral("content.xml")), qPrintable(entries.join(QLatin1Char(' '))));
    // Only icono and alto are embedded under Pictures/; the missing picture adds no entry.
    QCOMPARE(entries.filter(QRegularExpression(QStringLiteral("^Pictures/.+"))).size(), 2);
    const QString content = QString::fromUtf8(unzip({QStringLiteral("-p"), output, QStringLiteral("content.xml")}));
    QVERIFY(content.contains(QLatin1String("Fin del texto")));
    // 600 px at 96 dpi is 450 pt; the heights keep each picture's proportions.
    QStringList frames;
    static const QRegularExpression frame(
        QStringLiteral("<draw:frame [^>]*svg:width=\"([^\"]+)\" svg:height=\"([^\"]+)\""));
    for (QRegularExpressionMatchIterator it = frame.globalMatch(content); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        frames << match.captured(1) + QLatin1Char('x') + match.captured(2);
    }
    // The wiki width 100 on alto gives way to the fixed 600 px: its 400x100 becomes 600x150 px,
    // 450pt by 112.5pt, and icono's square gives 450pt both ways.
    QCOMPARE(frames, QStringList({"450ptx450pt", "450ptx112.5pt"}));
}

// clang-format off
void TestDocumentExporter::odtKeepsWhatReadersSee()
{
    // Qt's writer drops its own relative heading sizes, form controls and
    // borderless tables' lines: headings keep sizes in points, task boxes
    // come out as ticks and tables bordered.
    VaultFixture fx;
    const QString output = fx.outside(QStringLiteral("nota.odt"));
    const QString html = MarkdownRenderer::process_markdown_content(
        QStringLiteral("# Grande\n\n## Mediano\n\n- [x] hecho\n- [ ] pendiente\n\n| a | b |\n|---|---|\n| 1 | 2 |"));
    QVERIFY(DocumentExporter().export_odt(html, output));
    const QString content = QString::fromUtf8(unzip({QStringLiteral("-p"), output, QStringLiteral("content.xml")}));
    QVERIFY(content.contains(QLatin1String("fo:font-size=\"20pt\"")));
    QVERIFY(content.contains(QLatin1String("fo:font-size=\"16pt\"")));
    QVERIFY(content.contains(QStringLiteral("\u2611 hecho")));
    QVERIFY(content.contains(QStringLiteral("\u2610 pendiente")));
    QVERIFY(content.contains(QLatin1String("fo:border=")));

    // Headings are outline headings a word processor's navigator lists, in a
    // package that still opens: mimetype first and stored, content well formed.
    QStringList headings;
    // Collects each text:h element's outline level and full text, child elements included;
    // reaching the end without an error shows the XML is well formed.
    QXmlStreamReader reader(content);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.qualifiedName() == QLatin1String("text:h")) {
            const QString level = reader.attributes().value(QLatin1String("text:outline-level")).toString();
            headings << level + QLatin1Char(':') + reader.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(headings, QStringList({"1:Grande", "2:Mediano"}));
    // unzip -v prints each entry's compression method; mimetype must be Stored, come first, and
    // hold exactly the ODF text media type with no newline.
    const QStringList listing = QString::fromUtf8(unzip({QStringLiteral("-v"), output})).split(QLatin1Char('\n'));
    const QStringList mimetype = listing.filter(QStringLiteral("mimetype"));
    QCOMPARE(mimetype.size(), 1);
    QVERIFY2(mimetype.first().contains(QLatin1String("Stored")), qPrintable(mimetype.first()));
    QCOMPARE(zip_entries(output).value(0), QStringLiteral("mimetype"));
    QCOMPARE(unzip({QStringLiteral("-p"), output, QStringLiteral("mimetype")}),
             QByteArray("application/vnd.oasis.opendocument.text"));
}

void TestDocumentExporter::failedExportKeepsWhatWasThere_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("output"); // at the output path: "folder" or "earlier" (a file)
    QTest::addColumn<int>("size_limit"); // bytes this process may write; 0 no limit
    QTest::addColumn<QString>("log"); // the line printed, none on success; {out}: the output path

    QTest::newRow("nominal: ODT replaces an earlier file")
        << "odt" << "earlier" << 0 << "";
    QTest::newRow("nominal: DOCX replaces an earlier file")
        << "docx" << "earlier" << 0 << "";
    // Writing to a folder fails with different wording per format: ODT says the path is not a
    // regular file, DOCX that it is a folder.
    QTest::newRow("robustness: ODT to a folder")
        << "odt" << "folder" << 0 << "Error exporting ODT: No se pudo escribir {out}: no es un archivo normal";
    QTest::newRow("robustness: DOCX to a folder")
        << "docx" << "folder" << 0 << "Error exporting DOCX: No se pudo escribir {out}: Es una carpeta";
    // 8192 bytes is below the size of a document carrying the noise picture, so the write stops
    // partway; ODT adds an incomplete-write note before the system's message.
    QTest::newRow("robustness: ODT on a full disk keeps the earlier file")
        << "odt" << "earlier" << 8192
        << "Error exporting ODT: No se pudo escribir {out}: escritura incompleta (¿disco lleno?): "
           "El archivo es demasiado grande";
    QTest::newRow("robustness: DOCX on a full disk keeps the earlier file")
        << "docx" << "earlier" << 8192
        << "Error exporting DOCX: No se pudo escribir {out}: El archivo es demasiado grande";
}
// clang-format on

void TestDocumentExporter::failedExportKeepsWhatWasThere()
{
    QFETCH(QString, format);
    QFETCH(QString, output);
    QFETCH(int, size_limit);
    QFETCH(QString, log);
    VaultFixture fx;
    const DocumentExporter exporter(make_vault(fx));
    // The random picture makes the document large enough to exceed the size limit.
    add_noise(fx, QStringLiteral("images/ruido.png"));
    const QString markdown = QStringLiteral("# Ruido\n\n![ruido](ruido.png)\n\nFin");
    const QString folder = fx.outside(QStringLiteral("salida"));
    const QString path = folder + QStringLiteral("/nota.") + format;
    VaultFixture::write_file(folder + QStringLiteral("/otra.txt"), "otra");
    // Either a folder holding a file, or an earlier file with known contents, occupies the output
    // path before export.
    if (output == QLatin1String("folder"))
        VaultFixture::write_file(path + QStringLiteral("/dentro.txt"), "intacto");
    else
        VaultFixture::write_file(path, "documento anterior");
    // Snapshot of the folder, compared after export to show that no temporary or partial file was
    // left behind.
    const QStringList before = folder_listing(folder);

    CoutCapture out;
    std::optional<Result<void>> exported;
    bool limited = true;
    {
        // The limit object lives only in this block, so it is destroyed as soon as the export
        // returns and before any check or unzip runs.
        std::optional<FileSizeLimit> limit;
        if (size_limit > 0) {
            limit.emplace(rlim_t(size_limit));
            // If the limit could not be put in place, limited turns false and the test fails after
            // the block.
            limited = limit->active();
        }
        exported.emplace(format == QLatin1String("odt") ? exporter.export_odt(
                             MarkdownRenderer::process_markdown_content(markdown), path, fx.root())
                                                        : exporter.export_docx(markdown, path));
    }
    QVERIFY(limited);
    const bool written = exported->ok();

    QCOMPARE(written, log.isEmpty());
    // The message returned is the one printed.
    if (!written)
        QVERIFY2(out.text().endsWith(QStringLiteral(": %1\n").arg(exported->message())), qPrintable(out.text()));
    // The whole output is compared, {out} replaced by the output path, plus one trailing newline;
    // on success nothing may be printed.
    QCOMPARE(out.text(), log.isEmpty() ? QString() : log.replace(QLatin1String("{out}"), path) + QLatin1Char('\n'));
    QCOMPARE(folder_listing(folder), before);
    QCOMPARE(VaultFixture::read_file(folder + QStringLiteral("/otra.txt")), QByteArray("otra"));
    // A folder at the path keeps its contents; after a failure the earlier file keeps its bytes;
    // after success the path holds a package with its main part and exactly one picture.
    if (output == QLatin1String("folder")) {
        QCOMPARE(VaultFixture::read_file(path + QStringLiteral("/dentro.txt")), QByteArray("intacto"));
    } else if (!written) {
        QCOMPARE(VaultFixture::read_file(path), QByteArray("documento anterior"));
    } else {
        const QStringList entries = zip_entries(path);
        QVERIFY(entries.contains(format == QLatin1String("odt") ? QStringLiteral("content.xml")
                                                                : QStringLiteral("word/document.xml")));
        QCOMPARE(entries.filter(QRegularExpression(QStringLiteral("^(Pictures|word/media)/.+"))).size(), 1);
    }
}

QTEST_MAIN(TestDocumentExporter)
#include "test_document_exporter.moc"
