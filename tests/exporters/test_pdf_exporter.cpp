#include "exporters/export_error.h"
#include "exporters/pdf_exporter.h"
#include "storage/file_manager.h"

#include "support/contrast.h"
#include "support/cout_capture.h"
#include "support/run_tool.h"
#include "support/vault_fixture.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

class TestPdfExporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pages_data();
    void pages();
    void picturesFoundLikeTheVaultsLinks();
    void printColoursWhateverTheTheme();
    void failedWriteKeepsWhatWasThere();
};

namespace {

QString info_value(const QString &pdf, const QString &key)
{
    const QStringList lines = run_tool(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

QString page_text(const QString &pdf, int page)
{
    return run_tool(QStringLiteral("pdftotext"),
                    {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
                     QStringLiteral("-")})
        .simplified();
}

} // namespace

void TestPdfExporter::pages_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("first_page"); // the text of page 1

    QTest::newRow("nominal: empty note, title and footer only") << "Acta"
                                                                << "" << 1 << "Acta Página 1 de 1";
    QTest::newRow("robustness: title with < and & shown literally") << "A < B & C"
                                                                    << "" << 1 << "A < B & C Página 1 de 1";
    QTest::newRow("nominal: task list ticks drawn as characters")
        << "Tareas"
        << "- [x] hecho\n- [ ] pendiente" << 1 << "Tareas \u2611 hecho \u2610 pendiente Página 1 de 1";
    QTest::newRow("nominal: long note over several pages")
        << "Largo" << QStringLiteral("Párrafo de relleno con varias palabras.\n\n").repeated(300) << 0 << "";
}

void TestPdfExporter::pages()
{
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(int, pages);
    QFETCH(QString, first_page);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("salida.pdf"));
    PDFExporter().export_to_pdf(title, content, pdf);

    QVERIFY2(info_value(pdf, QStringLiteral("Page size")).endsWith(QStringLiteral("(A4)")),
             qPrintable(info_value(pdf, QStringLiteral("Page size"))));
    const int count = info_value(pdf, QStringLiteral("Pages")).toInt();
    if (pages > 0) {
        QCOMPARE(count, pages);
        // pdftotext guesses word gaps from glyph positions: spaces are not compared.
        QCOMPARE(page_text(pdf, 1).remove(QLatin1Char(' ')), QString(first_page).remove(QLatin1Char(' ')));
        return;
    }
    // Every page carries its own footer, and no line is lost at a page break.
    QVERIFY(count > 2);
    for (int page = 1; page <= count; ++page)
        QVERIFY(page_text(pdf, page).endsWith(QStringLiteral("Página %1 de %2").arg(page).arg(count)));
    const QString all = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QCOMPARE(all.count(QStringLiteral("Párrafo de relleno")), 300);
}

void TestPdfExporter::picturesFoundLikeTheVaultsLinks()
{
    // Written by bare name, stored in images/: found through the vault's lookup.
    // A missing picture is left out and the export goes on.
    VaultFixture vault;
    vault.add(QStringLiteral("images/"));
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(vault.path(QStringLiteral("images/foto.png"))));
    QImage wide(3000, 300, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QVERIFY(wide.save(vault.path(QStringLiteral("images/ancha.png"))));
    FileManager fm(vault.root());
    const QString pdf = vault.outside(QStringLiteral("fotos.pdf"));
    PDFExporter().export_to_pdf(
        QStringLiteral("Fotos"), QStringLiteral("![](foto.png)\n\n![](ancha.png)\n\n![](no-existe.png)\n\nFin"), pdf,
        QStringLiteral("Light"), [&fm](const QString &path) { return fm.resolve_file_path(path); }, vault.root());

    const QStringList images = run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(images.size(), 2 + 2); // two header lines, two pictures
    QVERIFY(page_text(pdf, 1).contains(QStringLiteral("Fin")));

    // The wide picture fits the page: its right edge stays inside the sheet.
    QTemporaryDir dir;
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"), pdf,
              dir.filePath(QStringLiteral("p"))});
    const QImage page(dir.filePath(QStringLiteral("p.png")));
    QVERIFY(!page.isNull());
    int blue_right = -1;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                blue_right = std::max(blue_right, x);
        }
    }
    QVERIFY(blue_right > 0);
    QVERIFY2(blue_right < page.width() * 0.9, qPrintable(QString::number(blue_right)));
}

void TestPdfExporter::printColoursWhateverTheTheme()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tema.pdf"));
    PDFExporter().export_to_pdf(QStringLiteral("Tema"),
                                QStringLiteral("Texto\n\n## Encabezado\n\n- elemento\n\n`código`\n\n"
                                               "```python\ndef f(): pass\n```\n\n[enlace](https://a.b)"),
                                pdf, QStringLiteral("Dracula"));
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"), pdf,
              dir.filePath(QStringLiteral("p"))});
    const QImage page(dir.filePath(QStringLiteral("p.png")));
    QVERIFY(!page.isNull());
    const QColor background = page.pixelColor(5, 5);
    QCOMPARE(background.name(), QStringLiteral("#fafafa"));
    QVERIFY(page_text(pdf, 1).startsWith(QStringLiteral("Tema Texto")));

    // Every line printed (title, text, heading, list, code, link, footer)
    // stands out from the light page, whatever the theme's editor colours:
    // the contrast of its darkest pixel, as WCAG measures contrast.
    QList<double> line_contrast;
    bool in_line = false;
    for (int y = 0; y < page.height(); ++y) {
        double darkest = 1;
        for (int x = 0; x < page.width(); ++x)
            darkest = std::min(darkest, wcag_luminance(page.pixelColor(x, y)));
        const double contrast = (wcag_luminance(background) + 0.05) / (darkest + 0.05);
        const bool inked = contrast > 1.3;
        if (inked && !in_line)
            line_contrast.append(contrast);
        else if (inked)
            line_contrast.last() = std::max(line_contrast.last(), contrast);
        in_line = inked;
    }
    QCOMPARE(line_contrast.size(), 8);
    for (const double contrast : std::as_const(line_contrast))
        QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("a line of contrast %1").arg(contrast)));
}

void TestPdfExporter::failedWriteKeepsWhatWasThere()
{
    // The output path names a folder: the export fails with a message and the
    // folder and its contents stay as they were.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("carpeta.pdf"));
    VaultFixture::write_file(folder + QStringLiteral("/dentro.txt"), "intacto");
    CoutCapture out;
    try {
        PDFExporter().export_to_pdf(QStringLiteral("T"), QStringLiteral("x"), folder);
        QFAIL("no error");
    } catch (const ExportError &error) {
        QVERIFY(!error.message().isEmpty());
    }
    QCOMPARE(VaultFixture::read_file(folder + QStringLiteral("/dentro.txt")), QByteArray("intacto"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("carpeta.pdf")});
}

QTEST_MAIN(TestPdfExporter)
#include "test_pdf_exporter.moc"
