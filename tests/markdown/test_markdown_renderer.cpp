/*
 * Checks MarkdownRenderer::process_markdown_content in two ways. rendering_data makes one row per
 * .md file in the renderer data directory, and rendering compares that file's output with the
 * .html file of the same name. The fallback test passes a converter that throws. It then checks
 * that the prepared Markdown comes back unconverted and that the exception's message reaches
 * standard output.
 */
#include "markdown/markdown_renderer.h"

#include "support/cout_capture.h"

#include <QtTest>

#include <stdexcept>

// Expected outputs are golden files: tests/data/renderer/NAME.md renders to
// NAME.html. NODRA_UPDATE_GOLDEN=1 rewrites them from the current output, to
// be read over before committing.
class TestMarkdownRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rendering_data();
    void rendering();
    void failed_conversion_falls_back_to_the_prepared_text();
};

namespace {

QString golden_dir()
{
    return QStringLiteral(NODRA_TEST_DATA_DIR "/renderer");
}

// An unreadable or missing file yields an empty string, so a missing golden file fails the
// comparison instead of stopping the run.
QString read_text(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// "robustness_code_left_plain" → "robustness: code left plain".
QByteArray row_name(const QString &base_name)
{
    // Only the first space gets a colon. A name with no underscore, such as "plain", or one that
    // starts with an underscore (first_space is 0) gets none.
    QString name = base_name;
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    const qsizetype first_space = name.indexOf(QLatin1Char(' '));
    if (first_space > 0)
        name.insert(first_space, QLatin1Char(':'));
    return name.toUtf8();
}

} // namespace

void TestMarkdownRenderer::rendering_data()
{
    QTest::addColumn<QString>("markdown_path");
    // Sorting by name keeps the row order stable. The check below makes a wrong or empty data
    // directory fail instead of passing with zero rows.
    const QStringList cases = QDir(golden_dir()).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    QVERIFY(!cases.isEmpty());
    for (const QString &file : cases)
        QTest::newRow(row_name(QFileInfo(file).completeBaseName()).constData()) << golden_dir() + u'/' + file;
}

void TestMarkdownRenderer::rendering()
{
    QFETCH(QString, markdown_path);
    const QString rendered = MarkdownRenderer::process_markdown_content(read_text(markdown_path));
    // A failed check returns before the golden file is written, so update mode cannot store output
    // that contains these markers.
    QVERIFY(!rendered.contains(QStringLiteral("nodrashield")));
    QVERIFY(!rendered.contains(QStringLiteral("nodra-attributes")));

    // chopped(3) removes ".md", so "a.md" pairs with "a.html".
    const QString golden_path = markdown_path.chopped(3) + QStringLiteral(".html");
    if (qEnvironmentVariableIsSet("NODRA_UPDATE_GOLDEN")) {
        QFile golden(golden_path);
        QVERIFY(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(rendered.toUtf8());
    }
    QCOMPARE(rendered, read_text(golden_path));
}

void TestMarkdownRenderer::failed_conversion_falls_back_to_the_prepared_text()
{
    CoutCapture console;
    // The second argument replaces the converter. The expected text shows the embed rewritten as
    // an image link without its size, the escaped backticks unescaped and &nbsp; left alone.
    const QString rendered = MarkdownRenderer::process_markdown_content(
        QStringLiteral("![[foto.png|300]] a&nbsp;b \\```"),
        [](const QString &) -> QString { throw std::runtime_error("sin memoria"); });
    QCOMPARE(rendered, QStringLiteral("![foto.png](foto.png) a&nbsp;b ```"));
    // The printed line is "Markdown Error: " followed by the exception's what() text and a
    // newline.
    QCOMPARE(console.text(), QStringLiteral("Markdown Error: sin memoria\n"));
}

QTEST_GUILESS_MAIN(TestMarkdownRenderer)
#include "test_markdown_renderer.moc"
