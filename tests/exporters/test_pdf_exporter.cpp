/*
 * Tests the PDF export by writing real PDFs with PDFExporter or PDFExportWorker and checking them
 * with the poppler command-line tools, which run_tool calls. The tools are pdfinfo, pdftotext,
 * pdftoppm, pdfimages and pdftohtml. Helpers in the anonymous namespaces turn tool output into
 * values: metadata fields, page text, page images at 96 dpi, and runs of inked rows. Pixel checks
 * rely on is_red telling the red test pictures apart from text ink. Each slot makes its own
 * temporary folder or vault, so no state passes between tests. Sizes are worked out from 25 mm
 * margins on a 210 mm A4 sheet.
 */
#include "exporters/pdf_export_worker.h"
#include "exporters/pdf_exporter.h"
#include "storage/file_manager.h"

#include "support/contrast.h"
#include "support/cout_capture.h"
#include "support/run_tool.h"
#include "support/vault_fixture.h"

#include <QImage>
#include <QProcess>
#include <QTextBlock>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtTest>

// Each private slot is one test case; QtTest calls a slot's `_data` partner first and runs the
// slot once per row it adds.
class TestPdfExporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pages_data();
    void pages();
    void picturesFoundLikeTheVaultsLinks();
    void picturesFitTheTextAreaWithoutAGap_data();
    void picturesFitTheTextAreaWithoutAGap();
    void printColoursWhateverTheTheme();
    void marksLinksTablesAndStylesPrintAsShown();
    void titleAndOutline();
    void failedWriteKeepsWhatWasThere();
    void failedExportNamesItsFile();
};

namespace {

// Runs pdfinfo and returns the text after "key:" on the first line that starts with it, trimmed;
// for example "Pages:          3" gives "3". A missing key gives an empty string, which toInt
// turns into 0.
QString info_value(const QString &pdf, const QString &key)
{
    const QStringList lines = run_tool(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The colon is part of the prefix, so "Pages" does not match the "Page size" line.
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

QString page_text(const QString &pdf, int page)
{
    // -f and -l limit the output to one page, and "-" sends it to stdout; simplified() folds
    // newlines and repeated spaces into single spaces, so a page compares as one line.
    return run_tool(QStringLiteral("pdftotext"),
                    {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
                     QStringLiteral("-")})
        .simplified();
}

// Every page at 96 dpi, where one pixel is one of the layout's units.
QList<QImage> page_images(const QString &pdf, const QTemporaryDir &dir)
{
    // The files come out as pagina plus a page number and .png; name order is taken as page order.
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"), pdf,
              dir.filePath(QStringLiteral("pagina"))});
    QList<QImage> pages;
    for (const QString &file : QDir(dir.path()).entryList({QStringLiteral("pagina*.png")}, QDir::Files, QDir::Name))
        pages.append(QImage(dir.filePath(file)));
    return pages;
}

bool is_red(const QColor &c)
{
    // The bounds allow for anti-aliased edges, so shaded pixels of a pure red fill still count as
    // red.
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool is_ink(const QColor &c)
{
    // Pure red has a lightness of 127, so without the is_red exclusion a red picture would count
    // as ink and its rows would look like printed lines.
    return !is_red(c) && c.lightness() < 128;
}

// The rows of a page between `top` and `bottom` that hold ink, as runs
// (first row, last row): the printed lines.
QList<std::pair<int, int>> inked_runs(const QImage &page, int top, int bottom)
{
    QList<std::pair<int, int>> runs;
    // The range is clamped to the image, and bottom is exclusive; a margin given as a fractional
    // pixel count is truncated by the callers.
    for (int y = std::max(0, top); y < std::min(page.height(), bottom); ++y) {
        bool inked = false;
        for (int x = 0; x < page.width() && !inked; ++x)
            inked = is_ink(page.pixelColor(x, y));
        if (!inked)
            continue;
        // A row directly under the current run extends it, and a blank row ends it; inked rows 10,
        // 11, 12 and 14 give (10,12) and (14,14).
        if (!runs.isEmpty() && runs.last().second == y - 1)
            runs.last().second = y;
        else
            runs.append({y, y});
    }
    return runs;
}

} // namespace

void TestPdfExporter::pages_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("first_page"); // the text of page 1

    // Rows with a page count above 0 compare page 1's whole text; the footer "Página n de m" is
    // part of it.
    QTest::newRow("nominal: empty note, title and footer only") << "Acta"
                                                                << "" << 1 << "Acta Página 1 de 1";
    // The title goes through HTML, so < and & must be escaped to print literally.
    QTest::newRow("robustness: title with < and & shown literally") << "A < B & C"
                                                                    << "" << 1 << "A < B & C Página 1 de 1";
    QTest::newRow("nominal: task list ticks drawn as characters")
        << "Tareas"
        << "- [x] hecho\n- [ ] pendiente" << 1 << "Tareas \u2611 hecho \u2610 pendiente Página 1 de 1";
    // 0 pages selects the multi-page branch of pages(): the count is only required to exceed 2,
    // and first_page is unused.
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
    // Only title, content and output path are passed; the theme, resolver and root are left to the
    // defaults.
    QVERIFY(PDFExporter().export_to_pdf(title, content, pdf));

    // The failure message shows the actual page size reported by pdfinfo.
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
    // Each page's text must end with its own footer, so a page with a missing or misnumbered
    // footer fails.
    for (int page = 1; page <= count; ++page)
        QVERIFY(page_text(pdf, page).endsWith(QStringLiteral("Página %1 de %2").arg(page).arg(count)));
    const QString all = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Each of the 300 filler paragraphs must appear once in the whole text, so a paragraph dropped
    // at a page break lowers the count.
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
    // The resolver lambda hands each bare picture name to FileManager, which finds it under
    // images/; no-existe.png resolves to nothing and is skipped.
    QVERIFY(PDFExporter().export_to_pdf(
        QStringLiteral("Fotos"), QStringLiteral("![](foto.png)\n\n![](ancha.png)\n\n![](no-existe.png)\n\nFin"), pdf,
        QStringLiteral("Light"), [&fm](const QString &path) { return fm.resolve_file_path(path); }, vault.root()));

    // `pdfimages -list` prints two header lines and then one line per embedded picture, so 4 lines
    // means both existing pictures were embedded and the missing one was not.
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
            // Only strongly blue pixels count, so the red picture and black text do not move
            // blue_right.
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                blue_right = std::max(blue_right, x);
        }
    }
    QVERIFY(blue_right > 0);
    // At 72 dpi an A4 page is about 595 px wide and the text column ends near 524 px (88 %), so a
    // picture kept to the column stays under 90 %.
    QVERIFY2(blue_right < page.width() * 0.9, qPrintable(QString::number(blue_right)));
}

void TestPdfExporter::picturesFitTheTextAreaWithoutAGap_data()
{
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("printed"); // in pixels at 96 dpi, ±2

    // A4 width less two 25 mm margins is 160 mm; at 96 dpi that is 604.7, rounded to 605 px.
    const int column = qRound((210 - 50) / 25.4 * 96);
    QTest::newRow("nominal: small picture at its own size") << QSize(200, 150) << QSize(200, 150);
    // 3000x600 has a 5:1 ratio, so at 605 px wide it prints 121 px high.
    QTest::newRow("nominal: wide picture narrowed to the column") << QSize(3000, 600) << QSize(column, column / 5);
    // Taller than the text area: scaled to fit it, never cut across pages.
    QTest::newRow("robustness: picture taller than the page") << QSize(500, 4000) << QSize(0, 0);
}

void TestPdfExporter::picturesFitTheTextAreaWithoutAGap()
{
    QFETCH(QSize, natural);
    QFETCH(QSize, printed);
    VaultFixture vault;
    QImage picture(natural, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(vault.path(QStringLiteral("foto.png"))));
    const QString pdf = vault.outside(QStringLiteral("foto.pdf"));
    // "Uno" and "Dos" give two plain paragraphs whose spacing is the reference for the gap after
    // the picture; "Después" is the line measured after it.
    QVERIFY(PDFExporter().export_to_pdf(QStringLiteral("Fotos"),
                                        QStringLiteral("Uno\n\nDos\n\n![](foto.png)\n\nDespués"), pdf,
                                        QStringLiteral("Light"), {}, vault.root()));
    QTemporaryDir dir;
    const QList<QImage> pages = page_images(pdf, dir);
    QVERIFY(!pages.isEmpty());

    // 25 mm at 96 dpi is about 94.5 px, the page margin.
    const qreal margin = 25 / 25.4 * 96;
    QRect red;
    int red_page = -1;
    // Every red pixel on every page is merged into one bounding box, and the page it lies on is
    // remembered.
    for (int page = 0; page < pages.size(); ++page) {
        const QImage &image = pages.at(page);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!is_red(image.pixelColor(x, y)))
                    continue;
                // Red on two different pages means the picture was cut at a page break.
                QVERIFY2(red_page == -1 || red_page == page, "the picture is split across pages");
                red_page = page;
                red = red.united(QRect(x, y, 1, 1));
            }
        }
    }
    QVERIFY(red_page >= 0);
    // No page is left blank (a picture cut at a page's end left one).
    for (int n = 0; n < pages.size(); ++n) {
        const QImage &image = pages.at(n);
        // The picture's page is exempt because inked_runs ignores red, so a page holding only the
        // picture would otherwise look blank.
        QVERIFY2(n == red_page || !inked_runs(image, int(margin), int(image.height() - margin)).isEmpty(),
                 qPrintable(QStringLiteral("page %1 is blank").arg(n + 1)));
    }
    const QImage &page = pages.at(red_page);
    // Inside the text area, in its own proportions.
    QVERIFY2(
        red.left() >= margin - 2 && red.right() <= page.width() - margin + 2 && red.top() >= margin - 2
            && red.bottom() <= page.height() - margin + 2,
        qPrintable(
            QStringLiteral("picture at %1,%2 %3x%4").arg(red.x()).arg(red.y()).arg(red.width()).arg(red.height())));
    const qreal aspect = qreal(natural.width()) / natural.height();
    // The printed aspect must be within 3 % of the natural one; for 500x4000 (0.125) that allows a
    // deviation of 0.00375.
    QVERIFY2(std::abs(qreal(red.width()) / red.height() - aspect) <= aspect * 0.03,
             qPrintable(QStringLiteral("%1x%2").arg(red.width()).arg(red.height())));
    if (!printed.isEmpty()) {
        QVERIFY2(std::abs(red.width() - printed.width()) <= 2, qPrintable(QString::number(red.width())));
        QVERIFY2(std::abs(red.height() - printed.height()) <= 2, qPrintable(QString::number(red.height())));
    }

    // The line after the picture is as far from it as two paragraphs of
    // text are from each other, not 60 % of the picture's height further.
    const QList<std::pair<int, int>> first_lines = inked_runs(pages.at(0), int(margin), int(page.height() - margin));
    QVERIFY(first_lines.size() >= 3); // the title, "Uno", "Dos"
    // The gap runs from the last row of "Uno" to the first row of "Dos", which assumes the title
    // prints as a single run.
    const int paragraph_gap = first_lines.at(2).first - first_lines.at(1).second;
    const QList<std::pair<int, int>> after = inked_runs(page, red.bottom() + 1, int(page.height() - margin));
    const int picture_gap = after.isEmpty() ? -1 : after.first().first - red.bottom();
    // With no ink below the picture on its page, "Después" must have moved to a following page.
    if (after.isEmpty())
        QVERIFY(red_page + 1 < pages.size()); // "Después" starts the next page
    else
        QVERIFY2(
            picture_gap <= paragraph_gap + 10,
            qPrintable(
                QStringLiteral("gap %1 after the picture, %2 between paragraphs").arg(picture_gap).arg(paragraph_gap)));
}

void TestPdfExporter::printColoursWhateverTheTheme()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tema.pdf"));
    // The content covers plain text, a heading, a list item, inline code, a code block and a link,
    // each drawn in its own style.
    QVERIFY(PDFExporter().export_to_pdf(QStringLiteral("Tema"),
                                        QStringLiteral("Texto\n\n## Encabezado\n\n- elemento\n\n`código`\n\n"
                                                       "```python\ndef f(): pass\n```\n\n[enlace](https://a.b)"),
                                        pdf, QStringLiteral("Dracula")));
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"), pdf,
              dir.filePath(QStringLiteral("p"))});
    const QImage page(dir.filePath(QStringLiteral("p.png")));
    QVERIFY(!page.isNull());
    // (5,5) lies well inside the top-left margin, so it samples the page background.
    const QColor background = page.pixelColor(5, 5);
    QCOMPARE(background.name(), QStringLiteral("#fafafa"));
    QVERIFY(page_text(pdf, 1).startsWith(QStringLiteral("Tema Texto")));

    // Every line printed (title, text, heading, list, code, link, footer)
    // stands out from the light page, whatever the theme's editor colours:
    // the contrast of its darkest pixel, as WCAG measures contrast.
    QList<double> line_contrast;
    bool in_line = false;
    // For each pixel row the darkest WCAG luminance is kept; a row with nothing printed keeps the
    // starting 1, which is paper white.
    for (int y = 0; y < page.height(); ++y) {
        double darkest = 1;
        for (int x = 0; x < page.width(); ++x)
            darkest = std::min(darkest, wcag_luminance(page.pixelColor(x, y)));
        // This is the WCAG contrast ratio; #fafafa has a luminance of about 0.955, so black on it
        // gives (1.005)/(0.05), about 20.1.
        const double contrast = (wcag_luminance(background) + 0.05) / (darkest + 0.05);
        // Above 1.3 a row counts as printed, which means a darkest luminance below about 0.72.
        const bool inked = contrast > 1.3;
        // A run of inked rows starts a new line entry; later rows of the same run raise that entry
        // to the strongest contrast found.
        if (inked && !in_line)
            line_contrast.append(contrast);
        else if (inked)
            line_contrast.last() = std::max(line_contrast.last(), contrast);
        in_line = inked;
    }
    // Eight separate runs are expected; two lines merging into one run, or a line too faint to
    // pass 1.3, changes the count.
    QCOMPARE(line_contrast.size(), 8);
    for (const double contrast : std::as_const(line_contrast))
        QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("a line of contrast %1").arg(contrast)));
}

void TestPdfExporter::marksLinksTablesAndStylesPrintAsShown()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("marcas.pdf"));
    // The content mixes aliased and plain wiki links, ==highlight==, an <u> tag, <style> and
    // <script> blocks, and a pipe table.
    QVERIFY(PDFExporter().export_to_pdf(
        QStringLiteral("Marcas"),
        QStringLiteral("Ver [[Plan|el plan]] y [[Ideas]]; ==resaltado== y <u>subrayado</u>.\n\n"
                       "<style>\nbody { color: red; }\n</style>\n\n"
                       "<script>\nalert(1)\n</script>\n\n"
                       "| a | b |\n| --- | --- |\n| 1 | 2 |\n"),
        pdf, QStringLiteral("Light")));
    const QString text = page_text(pdf, 1);
    // The alias "el plan" replaces the link target, and the link and highlight marks do not print.
    QVERIFY2(text.startsWith(QStringLiteral("Marcas Ver el plan y Ideas; resaltado y subrayado.")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("[[")) && !text.contains(QLatin1String("==")), qPrintable(text));
    // The contents of the style and script blocks are not printed as text.
    QVERIFY2(!text.contains(QLatin1String("color")) && !text.contains(QLatin1String("alert")), qPrintable(text));

    // Struck and underlined text as the engine lays it out.
    QTextDocument laid_out;
    // build_html is loaded into a QTextDocument so that the fragment formats can be read directly,
    // without going through a PDF.
    laid_out.setHtml(PDFExporter::build_html(QStringLiteral("T"), QStringLiteral("~~tachado~~ y <u>subrayado</u>")));
    QStringList styled;
    for (QTextBlock block = laid_out.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.fontStrikeOut())
                styled << QStringLiteral("struck:") + it.fragment().text();
            if (format.fontUnderline())
                styled << QStringLiteral("underlined:") + it.fragment().text();
        }
    }
    // Exactly one struck fragment and one underlined fragment, in this order.
    QCOMPARE(styled, QStringList({"struck:tachado", "underlined:subrayado"}));

    // The folder also holds marcas.pdf, but page_images only picks up the pagina*.png files.
    const QList<QImage> pages = page_images(pdf, dir);
    QCOMPARE(pages.size(), 1);
    const QImage &page = pages.first();
    const QColor border(QStringLiteral("#c0c0c0"));
    const QColor marker(QStringLiteral("#fde68a"));
    const auto near = [](const QColor &c, const QColor &to) {
        // Colours count as near when their summed channel differences are under 24, which allows
        // for anti-aliasing.
        return std::abs(c.red() - to.red()) + std::abs(c.green() - to.green()) + std::abs(c.blue() - to.blue()) < 24;
    };
    int longest_rule = 0; // the table's horizontal lines
    bool highlighted = false;
    for (int y = 0; y < page.height(); ++y) {
        int run = 0;
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // run counts the border-coloured pixels in a row without a break; any other pixel
            // resets it, so longest_rule is the longest horizontal table rule.
            run = near(c, border) ? run + 1 : 0;
            longest_rule = std::max(longest_rule, run);
            highlighted = highlighted || near(c, marker);
        }
    }
    QVERIFY(highlighted);
    // The table spans the text column, as wide as the page allows.
    const qreal column = (210 - 50) / 25.4 * 96;
    QVERIFY2(longest_rule >= column - 4,
             qPrintable(QStringLiteral("table %1 px wide in a column of %2").arg(longest_rule).arg(column)));
}

namespace {

// The outline as pdftohtml reads it: "title@page" items, children in
// brackets after their parent.
QString outline_of(const QString &pdf)
{
    // -xml gives the outline as nested elements; -i leaves images out, and -stdout returns the XML
    // here.
    const QString xml = run_tool(QStringLiteral("pdftohtml"),
                                 {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"), pdf});
    QXmlStreamReader reader(xml);
    QString outline;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        // depth counts open outline elements; only nested ones add a bracket, so the top-level
        // list has none.
        if (reader.isStartElement() && reader.name() == QLatin1String("outline")) {
            if (depth++ > 0)
                outline += QLatin1Char('[');
        } else if (reader.isEndElement() && reader.name() == QLatin1String("outline")) {
            if (--depth > 0)
                outline += QLatin1Char(']');
        } else if (reader.isStartElement() && reader.name() == QLatin1String("item")) {
            const QString page = reader.attributes().value(QLatin1String("page")).toString();
            // Siblings are separated by a space, but not right after an opening bracket.
            if (!outline.isEmpty() && !outline.endsWith(QLatin1Char('[')))
                outline += QLatin1Char(' ');
            // readElementText reads the item through its end tag, so a child outline is only seen
            // when it follows its item rather than sitting inside it; the result looks like
            // "Uno@1[Uno.a@1[Uno.a.i@1] Uno.b@1] Dos@3".
            outline += reader.readElementText(QXmlStreamReader::IncludeChildElements) + QLatin1Char('@') + page;
        }
    }
    return outline;
}

} // namespace

void TestPdfExporter::titleAndOutline()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("esquema.pdf"));
    // The title and the last heading hold a character outside the Basic Multilingual Plane, stored
    // as a surrogate pair.
    QVERIFY(PDFExporter().export_to_pdf(QStringLiteral("Acta \U0001D49C"),
                                        QStringLiteral("# Uno\n\ntexto\n\n## Uno.a\n\n### Uno.a.i\n\n## Uno.b\n\n")
                                            + QStringLiteral("Relleno con palabras.\n\n").repeated(60)
                                            + QStringLiteral("# Dos \U0001D49C\n\nfin"),
                                        pdf, QStringLiteral("Light")));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(60000));
    // A reader finds the file sound and names it by the note's title.
    QCOMPARE(QString::fromUtf8(info.readAllStandardError()), QString());
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                .contains(QRegularExpression(QStringLiteral("Title: +Acta \U0001D49C\n"))));
    // Each entry leads to the page its heading is printed on.
    int last_page = 1;
    // Looks for the first page whose text contains "Dos"; the limit of 20 ends the loop if it is
    // never found.
    while (!page_text(pdf, last_page).contains(QStringLiteral("Dos")) && last_page < 20)
        ++last_page;
    QVERIFY(last_page > 1);
    QCOMPARE(outline_of(pdf), QStringLiteral("Uno@1[Uno.a@1[Uno.a.i@1] Uno.b@1] Dos \U0001D49C@%1").arg(last_page));
}

void TestPdfExporter::failedWriteKeepsWhatWasThere()
{
    // The output path names a folder: the export fails with a message and the
    // folder and its contents stay as they were.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("carpeta.pdf"));
    // Writing a file inside carpeta.pdf makes that path a folder that is not empty.
    VaultFixture::write_file(folder + QStringLiteral("/dentro.txt"), "intacto");
    CoutCapture out;
    const Result<void> exported = PDFExporter().export_to_pdf(QStringLiteral("T"), QStringLiteral("x"), folder);
    QVERIFY(!exported);
    // The export must fail with the "Failed" kind and this exact message.
    QCOMPARE(exported.kind(), Failure::Kind::Failed);
    QCOMPARE(exported.message(), QStringLiteral("no es un archivo normal"));
    QCOMPARE(VaultFixture::read_file(folder + QStringLiteral("/dentro.txt")), QByteArray("intacto"));
    // Only the folder remains in the temporary directory, so no partial or temporary output file
    // was left next to it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("carpeta.pdf")});
}

void TestPdfExporter::failedExportNamesItsFile()
{
    VaultFixture vault;
    const QString folder = vault.outside(QStringLiteral("carpeta.pdf"));
    QVERIFY(QDir().mkpath(folder));
    // The worker gets its own FileManager over the vault; the output path is a folder created just
    // above.
    const PDFExportWorker worker(QStringLiteral("T"), QStringLiteral("x"), folder, QStringLiteral("Light"),
                                 std::make_shared<FileManager>(vault.root()));
    const Result<QString> exported = worker.run();
    QVERIFY(!exported);
    const QString message = exported.message();
    // The message must start with the worker's line naming the output path, and must not end with
    // a newline.
    QVERIFY2(message.startsWith(QStringLiteral("No se pudo exportar a %1:\n").arg(folder))
                 && !message.endsWith(QLatin1Char('\n')),
             qPrintable(message));
}

// QTEST_MAIN creates the test's application object and runs every private slot in order.
QTEST_MAIN(TestPdfExporter)
#include "test_pdf_exporter.moc"
