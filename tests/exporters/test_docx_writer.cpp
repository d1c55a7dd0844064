/*
 * Checks DocxWriter by building small documents, saving them and reading them back through
 * python-docx scripts and unzip, so each assertion is about what another reader sees rather than
 * the writer's own state. The three Python scripts print one line per paragraph, style or picture,
 * and each test compares those lines with a list it builds. textReadBack covers text and heading
 * levels, pageStylesAndBullets the page, styles, bullet numbering and zip order, and pictures the
 * media parts and sizes. The last two tests cover the failure paths, where a bad picture or a
 * failed save must leave the document or the disk as it was.
 */
#include "exporters/docx_writer.h"

#include "support/file_size_limit.h"
#include "support/python_docx.h"
#include "support/vault_fixture.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <optional>

namespace {

// One line per paragraph: style, text (tab and line break written \t and
// \n), then the size of each picture in it (EMU).
const QString paragraphs_script = QStringLiteral(R"py(
import sys
import docx
for p in docx.Document(sys.argv[1]).paragraphs:
    parts = [p.style.name, p.text.replace('\t', '\\t').replace('\n', '\\n')]
    parts += [e.get('cx') + 'x' + e.get('cy') for e in p._p.xpath('.//wp:inline/wp:extent')]
    print('|'.join(parts))
)py");

// The page, the heading styles, and for each bullet paragraph the numbering
// format its numId leads to through numbering.xml.
const QString layout_script = QStringLiteral(R"py(
import sys
import docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
s = d.sections[0]
print('página', s.page_width, s.page_height, 'márgenes', s.left_margin, s.right_margin, s.top_margin,
      s.bottom_margin, 'texto', s.page_width - s.left_margin - s.right_margin)
for name in ('Normal', 'Heading 1', 'Heading 2', 'Heading 3', 'Heading 4', 'Heading 5', 'Heading 6'):
    style = d.styles[name]
    level = style.element.xpath('w:pPr/w:outlineLvl/@w:val')
    print(name, 'negrita' if style.font.bold else '-', 'cursiva' if style.font.italic else '-',
          style.font.size.pt if style.font.size else '-', 'nivel', level[0] if level else '-')
numbering = d.part.numbering_part.element
for p in d.paragraphs:
    if p.style.name != 'List Bullet':
        continue
    ids = p._p.xpath('w:pPr/w:numPr/w:numId/@w:val') or p.style.element.xpath('w:pPr/w:numPr/w:numId/@w:val')
    abstract = numbering.xpath('w:num[@w:numId="%s"]/w:abstractNumId/@w:val' % ids[0])[0]
    level = numbering.xpath('w:abstractNum[@w:abstractNumId="%s"]/w:lvl[@w:ilvl="0"]' % abstract)[0]
    print('viñeta', p.text, level.find(qn('w:numFmt')).get(qn('w:val')), level.find(qn('w:lvlText')).get(qn('w:val')))
)py");

// For each picture: its part, content type, the pixel size its bytes
// declare, and its size on the page (EMU).
const QString pictures_script = QStringLiteral(R"py(
import sys
import docx
from docx.image.image import Image
d = docx.Document(sys.argv[1])
for shape in d.inline_shapes:
    part = d.part.related_parts[shape._inline.graphic.graphicData.pic.blipFill.blip.embed]
    image = Image.from_blob(part.blob)
    print(part.partname, part.content_type, '%dx%d' % (image.px_width, image.px_height),
          '%dx%d' % (shape.width, shape.height))
)py");

// Lists the archive's entry names in stored order with unzip -Z1, one name per line. A start
// failure, a run past 60 s or a non-zero exit yields a single marker entry, so any comparison
// against real names fails and shows why instead of passing on an empty list.
QStringList zip_entries(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {QStringLiteral("<unzip failed>")};
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Writes a solid-colour picture of the given pixel size in the given Qt format. Returning the path
// on success lets a caller check the save with one QCOMPARE against the path it asked for; a
// failed save returns a marker that no path equals.
QString save_picture(const QString &path, QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, format) ? path : QStringLiteral("<not saved>");
}

// Qt writes no GIF: a 100×50 one made elsewhere.
const QByteArray gif_100x50 = QByteArray::fromBase64(
    "R0lGODlhZAAyAPAAAACAgAAAACH5BAAAAAAALAAAAABkADIAAAJNhI+py+0Po5y02ouz3rz7D4biSJbmiabqyrbuC8fyTNf2jef6zvf+DwwKh8Si8Y"
    "hMKpfMpvMJjUqn1Kr1is1qt9yu9wsOi8fksvlsKwAAOw==");

// Includes hidden and system entries, so a leftover temporary file, even a dot-file, shows up when
// two listings are compared.
QStringList folder_listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Each _data slot feeds rows to the slot of the same name without the suffix, and QtTest runs that
// slot once per row.
class TestDocxWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textReadBack_data();
    void textReadBack();
    void pageStylesAndBullets();
    void pictures_data();
    void pictures();
    void unreadablePictureAddsNothing_data();
    void unreadablePictureAddsNothing();
    void failedSaveKeepsWhatWasThere_data();
    void failedSaveKeepsWhatWasThere();
};

// clang-format off
void TestDocxWriter::textReadBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read"); // as the reader describes it

    QTest::newRow("nominal: accents and emoji")
        << QStringLiteral("Año, pingüino y 😀") << QStringLiteral("Año, pingüino y 😀");
    QTest::newRow("robustness: markup characters stay text")
        << QStringLiteral("<b>&\"' </w:t>") << QStringLiteral("<b>&\"' </w:t>");
    // U+0001, U+001F, U+FFFF, U+FFFE and U+0000 lie outside the XML 1.0 character range; the row
    // expects them left out so the rest of the text survives.
    QTest::newRow("robustness: characters XML cannot hold are dropped")
        << QStringLiteral("a\u0001b\u001Fc\uFFFFd\uFFFEe\u0000f") << QStringLiteral("abcdef");
    // A high surrogate before x and a low one after it each stand alone and are dropped, while the
    // emoji's proper pair comes through whole.
    QTest::newRow("robustness: lone surrogates dropped, pairs kept")
        << QString(QChar(0xD83D)) + QStringLiteral("x") + QChar(0xDE00) + QStringLiteral("😀") << QStringLiteral("x😀");
    // \t, \n, \r\n and a lone \r each come back as one Word tab or break, so c\r\nd reads as c\nd,
    // not two breaks; the read column holds a backslash and a letter because the script escapes
    // them to keep each paragraph on one line.
    QTest::newRow("nominal: tab and line breaks kept as Word's own")
        << QStringLiteral("a\tb\nc\r\nd\re") << QStringLiteral("a\\tb\\nc\\nd\\ne");
    // Word drops spaces at the ends of a text element unless it is marked to preserve them, so
    // this row checks both ends survive.
    QTest::newRow("robustness: spaces at both ends kept")
        << QStringLiteral("  dos  ") << QStringLiteral("  dos  ");
}
// clang-format on

void TestDocxWriter::textReadBack()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texto.docx"));
    DocxWriter docx;
    // Levels 0 through 7 go in, one past each end of 1..6, to show how out-of-range levels are
    // treated.
    for (int level = 0; level <= 7; ++level)
        docx.add_heading(text, level);
    docx.add_paragraph(text);
    docx.add_paragraph(text, DocxWriter::ParagraphStyle::ListBullet);
    // An empty paragraph must still become a paragraph of its own, read back as Normal with no
    // text.
    docx.add_paragraph(QString());
    QVERIFY(docx.save(path));

    // Levels outside 1..6 come into it.
    QStringList expected;
    // Level 0 reads back as Heading 1 and level 7 as Heading 6, so the eight calls give 1, 1, 2,
    // 3, 4, 5, 6, 6.
    for (const int level : {1, 1, 2, 3, 4, 5, 6, 6})
        expected << QStringLiteral("Heading %1|").arg(level) + read;
    expected << QStringLiteral("Normal|") + read << QStringLiteral("List Bullet|") + read << QStringLiteral("Normal|");
    QCOMPARE(read_with_python_docx(paragraphs_script, path), expected);
}

void TestDocxWriter::pageStylesAndBullets()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("estilos.docx"));
    DocxWriter docx;
    // Two bullet paragraphs with a normal one between them check that the second bullet still
    // finds its numbering, not only the first.
    docx.add_paragraph(QStringLiteral("uno"), DocxWriter::ParagraphStyle::ListBullet);
    docx.add_paragraph(QStringLiteral("normal"));
    docx.add_paragraph(QStringLiteral("dos"), DocxWriter::ParagraphStyle::ListBullet);
    QVERIFY(docx.save(path));

    // A4 with 2.54 cm margins, in EMU, as the writer reports it too.
    QCOMPARE(docx.page_width(), qint64(7560310));
    // 914400 EMU is one inch; the text width read back below is 7560310 − 2 × 914400 = 5731510
    // EMU.
    QCOMPARE(docx.left_margin(), qint64(914400));
    QCOMPARE(docx.right_margin(), qint64(914400));
    // Heading sizes fall 20, 16, 14, 12, 11, 11 pt, all bold with only level 6 italic, and outline
    // levels run 0 to 5; Normal sets none of these. Each bullet line shows the format and level
    // text its numId leads to.
    QCOMPARE(read_with_python_docx(layout_script, path),
             QStringList({
                 QStringLiteral("página 7560310 10692130 márgenes 914400 914400 914400 914400 texto 5731510"),
                 QStringLiteral("Normal - - - nivel -"),
                 QStringLiteral("Heading 1 negrita - 20.0 nivel 0"),
                 QStringLiteral("Heading 2 negrita - 16.0 nivel 1"),
                 QStringLiteral("Heading 3 negrita - 14.0 nivel 2"),
                 QStringLiteral("Heading 4 negrita - 12.0 nivel 3"),
                 QStringLiteral("Heading 5 negrita - 11.0 nivel 4"),
                 QStringLiteral("Heading 6 negrita cursiva 11.0 nivel 5"),
                 QStringLiteral("viñeta uno bullet •"),
                 QStringLiteral("viñeta dos bullet •"),
             }));
    // Word does not need it, but other readers look for the content types first.
    QCOMPARE(zip_entries(path),
             QStringList({"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "word/document.xml",
                          "word/_rels/document.xml.rels", "word/styles.xml", "word/numbering.xml"}));
}

// clang-format off
void TestDocxWriter::pictures_data()
{
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QString>("format"); // Qt's writer format
    QTest::addColumn<QString>("part"); // media part and content type in the document

    // Each row's part is the media name python-docx reports with its content type; it is image2
    // because the 30×40 PNG added first takes image1.
    QTest::newRow("nominal: PNG stored as it is")
        << "foto.png" << "PNG" << "/word/media/image2.png image/png";
    QTest::newRow("nominal: JPEG stored as it is, whatever its extension")
        << "foto.jpg" << "JPEG" << "/word/media/image2.jpeg image/jpeg";
    QTest::newRow("nominal: GIF stored as it is")
        << "foto.gif" << "GIF" << "/word/media/image2.gif image/gif";
    QTest::newRow("nominal: BMP stored as it is")
        << "foto.bmp" << "BMP" << "/word/media/image2.bmp image/bmp";
    // PPM is not among the formats stored unchanged, so the writer re-encodes it and the part
    // becomes PNG.
    QTest::newRow("nominal: a format Word cannot read becomes PNG")
        << "foto.ppm" << "PPM" << "/word/media/image2.png image/png";
    // BMP bytes under a .png name: the part follows the bytes, so the file name cannot mislead the
    // content type.
    QTest::newRow("robustness: format told by the content, not the name")
        << "foto.png" << "BMP" << "/word/media/image2.bmp image/bmp";
}
// clang-format on

void TestDocxWriter::pictures()
{
    QFETCH(QString, file_name);
    QFETCH(QString, format);
    QFETCH(QString, part);
    QTemporaryDir dir;
    const QString picture = dir.filePath(file_name);
    if (format == QLatin1String("GIF"))
        VaultFixture::write_file(picture, gif_100x50);
    else
        QCOMPARE(save_picture(picture, QSize(100, 50), qPrintable(format)), picture);
    // A 30×40 PNG added before the tested picture, so the tested one is always the second picture
    // and the second media part.
    const QString other = save_picture(dir.filePath(QStringLiteral("otra.png")), QSize(30, 40), "PNG");
    const QString path = dir.filePath(QStringLiteral("fotos.docx"));

    DocxWriter docx;
    docx.add_paragraph(QStringLiteral("antes"));
    // add_picture returns the picture's index, 0 for the first and 1 for the second.
    QCOMPARE(docx.add_picture(other).value(), 0);
    QCOMPARE(docx.add_picture(picture).value(), 1);
    docx.center_last_paragraph();
    // Natural size: pixels at 96 dpi.
    QCOMPARE(docx.picture_size(0), (DocxWriter::Size{285750, 381000}));
    // One pixel at 96 dpi is 914400 / 96 = 9525 EMU, so 100×50 px gives 952500×476250 and 30×40 px
    // gives 285750×381000.
    QCOMPARE(docx.picture_size(1), (DocxWriter::Size{952500, 476250}));
    // Doubling the first picture's size after both are added shows set_picture_size changes the
    // size that picture_size returns and that save writes.
    docx.set_picture_size(0, {571500, 762000});
    QCOMPARE(docx.picture_size(0), (DocxWriter::Size{571500, 762000}));
    docx.add_paragraph(QStringLiteral("después"));
    QVERIFY(docx.save(path));

    // Each line pairs the pixel size inside the stored bytes with the size on the page, so the
    // resize shows only in the latter: 30x40 px drawn at 571500x762000 EMU.
    QCOMPARE(read_with_python_docx(pictures_script, path),
             QStringList({QStringLiteral("/word/media/image1.png image/png 30x40 571500x762000"),
                          part + QStringLiteral(" 100x50 952500x476250")}));
    // Each picture sits in its own Normal paragraph with no text, between the two text paragraphs.
    QCOMPARE(read_with_python_docx(paragraphs_script, path),
             QStringList({"Normal|antes", "Normal||571500x762000", "Normal||952500x476250", "Normal|después"}));
    // section takes the part name before the space and mid(1) drops its leading slash, so
    // /word/media/image2.png becomes the zip entry word/media/image2.png.
    QVERIFY(zip_entries(path).contains(part.section(QLatin1Char(' '), 0, 0).mid(1)));
}

// clang-format off
void TestDocxWriter::unreadablePictureAddsNothing_data()
{
    QTest::addColumn<QString>("file_name"); // under the temporary folder
    QTest::addColumn<QByteArray>("bytes"); // "<folder>" makes a folder, "<missing>" nothing
    QTest::addColumn<QString>("error"); // {path}: the picture's path; {qt}: Qt's own wording, not empty

    QTest::newRow("robustness: not a picture")
        << "roto.png" << QByteArray("no es una imagen") << "No se pudo leer la imagen {path}: {qt}";
    QTest::newRow("robustness: picture cut short")
        << "corta.png" << QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAGQAAAAy")
        << "No se pudo leer la imagen {path}: {qt}";
    // For a missing file or a folder the message names the file error, and no Qt image wording
    // follows.
    QTest::newRow("robustness: missing file")
        << "falta.png" << QByteArray("<missing>") << "No se pudo leer {path}: No existe el archivo o la carpeta";
    QTest::newRow("robustness: folder")
        << "carpeta.png" << QByteArray("<folder>") << "No se pudo leer {path}: Es una carpeta";
}
// clang-format on

void TestDocxWriter::unreadablePictureAddsNothing()
{
    QFETCH(QString, file_name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString picture = dir.filePath(file_name);
    if (bytes == "<folder>")
        QVERIFY(QDir().mkpath(picture));
    else if (bytes != "<missing>")
        VaultFixture::write_file(picture, bytes);
    const QString path = dir.filePath(QStringLiteral("salida.docx"));

    DocxWriter docx;
    docx.add_paragraph(QStringLiteral("antes"));
    // The failure comes back as a Result, and the paragraphs around it are added and saved as
    // usual.
    const Result<int> added = docx.add_picture(picture);
    docx.add_paragraph(QStringLiteral("después"));
    QVERIFY(docx.save(path));

    QVERIFY(!added);
    QCOMPARE(added.kind(), Failure::Kind::Failed);
    std::optional<QString> reported = added.message();
    QString expected = QString(error).replace(QLatin1String("{path}"), picture);
    // For roto.png the expected text becomes the message with the path filled in and a {qt}
    // suffix, which is chopped; the reported message must be longer than what remains, proving Qt
    // added wording, and is then cut to that length and compared exactly.
    if (expected.endsWith(QLatin1String("{qt}"))) {
        expected.chop(4);
        QVERIFY2(reported->size() > expected.size(), qPrintable(*reported));
        reported->truncate(expected.size());
    }
    QCOMPARE(*reported, expected);
    // Only the two text paragraphs remain: a failed picture leaves no empty paragraph behind, and
    // no media entry reaches the archive.
    QCOMPARE(read_with_python_docx(paragraphs_script, path), QStringList({"Normal|antes", "Normal|después"}));
    for (const QString &entry : zip_entries(path))
        QVERIFY2(!entry.startsWith(QLatin1String("word/media")), qPrintable(entry));
}

// clang-format off
void TestDocxWriter::failedSaveKeepsWhatWasThere_data()
{
    QTest::addColumn<QString>("output"); // at the output path: "folder", "earlier" (a file) or "none"
    QTest::addColumn<int>("size_limit"); // bytes this process may write; 0 no limit
    QTest::addColumn<QString>("error"); // {out}: the output path

    QTest::newRow("robustness: output path is a folder")
        << "folder" << 0 << "No se pudo escribir {out}: Es una carpeta";
    // With a 2048-byte limit the write stops with the system's file-size error, and an earlier
    // file at the path must keep its bytes.
    QTest::newRow("robustness: disk full while writing")
        << "earlier" << 2048 << "No se pudo escribir {out}: El archivo es demasiado grande";
    QTest::newRow("robustness: disk full, nothing there before")
        << "none" << 2048 << "No se pudo escribir {out}: El archivo es demasiado grande";
}
// clang-format on

void TestDocxWriter::failedSaveKeepsWhatWasThere()
{
    QFETCH(QString, output);
    QFETCH(int, size_limit);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nota.docx"));
    // A folder at the output path gets a file inside, so the check afterwards can show the folder
    // and its content were left alone.
    if (output == QLatin1String("folder"))
        VaultFixture::write_file(path + QStringLiteral("/dentro.txt"), "intacto");
    else if (output == QLatin1String("earlier"))
        VaultFixture::write_file(path, "documento anterior");
    // The picture is there to push the saved document past the 2048-byte limit in the limited
    // rows.
    const QString picture = save_picture(dir.filePath(QStringLiteral("ruido.bmp")), QSize(200, 200), "BMP");
    // Taken after every setup file exists, so the later comparison catches any temporary or
    // partial file the save leaves beside the output.
    const QStringList before = folder_listing(dir.path());

    DocxWriter docx;
    docx.add_heading(QStringLiteral("Título"), 1);
    QVERIFY(docx.add_picture(picture));
    std::optional<QString> reported;
    // Starts true so rows without a limit pass the check below; a row with a limit replaces it
    // with whether the limit took hold.
    bool limited = true;
    {
        // The limit object is destroyed at the end of this block, so only the save runs while it
        // exists.
        std::optional<FileSizeLimit> limit;
        if (size_limit > 0) {
            limit.emplace(rlim_t(size_limit));
            limited = limit->active();
        }
        if (const Result<void> saved = docx.save(path); !saved)
            reported = saved.message();
    }
    // A limit that could not be set would let the save succeed, and the limited rows would then
    // say nothing about a full disk.
    QVERIFY(limited);

    // A successful save leaves reported empty, which fails this comparison, since every row
    // expects a failure.
    QCOMPARE(reported, std::optional<QString>(QString(error).replace(QLatin1String("{out}"), path)));
    QCOMPARE(folder_listing(dir.path()), before);
    // Whatever sat at the path must be as before; with nothing there, read_file's <missing> marker
    // shows no partial file appeared.
    if (output == QLatin1String("folder"))
        QCOMPARE(VaultFixture::read_file(path + QStringLiteral("/dentro.txt")), QByteArray("intacto"));
    else
        QCOMPARE(VaultFixture::read_file(path),
                 output == QLatin1String("earlier") ? QByteArray("documento anterior") : QByteArray("<missing>"));
}

QTEST_GUILESS_MAIN(TestDocxWriter)
#include "test_docx_writer.moc"
