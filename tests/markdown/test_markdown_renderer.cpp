#include "markdown/markdown_renderer.h"

#include <QtTest>

class TestMarkdownRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rendering_data();
    void rendering();
};

// clang-format off
void TestMarkdownRenderer::rendering_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");

    QTest::newRow("nominal: paragraph with a line break")
        << "uno\ndos" << "<p>uno<br />\ndos</p>\n";
    QTest::newRow("nominal: wiki image with a width")
        << "![[diagram.png|400]]" << "<p><img src=\"diagram.png\" alt=\"diagram.png\" /></p>\n";
    QTest::newRow("nominal: wiki image, everything from the first bar dropped")
        << "![[a|b|c]]" << "<p><img src=\"a\" alt=\"a\" /></p>\n";
    QTest::newRow("robustness: wiki image keeps its spaces in the text")
        << "![[ photo.png ]]" << "<p><img src=\"photo.png\" alt=\" photo.png \" /></p>\n";
    QTest::newRow("robustness: wiki link across a line break is left alone")
        << "![[a\nb]]" << "<p>![[a<br />\nb]]</p>\n";
    QTest::newRow("nominal: escaped fence opens a real code block")
        << "\\```\ncódigo <b>\n\\```" << "<pre><code>código &lt;b&gt;\n</code></pre>\n";
    QTest::newRow("nominal: escaped image brackets")
        << "!\\[x\\](y.png)" << "<p><img src=\"y.png\" alt=\"x\" /></p>\n";
    QTest::newRow("nominal: &nbsp; stays that entity")
        << "a&nbsp;b" << "<p>a&nbsp;b</p>\n";
    QTest::newRow("robustness: &nbsp; inside code stays that entity")
        << "`a&nbsp;b`" << "<p><code>a&nbsp;b</code></p>\n";
    QTest::newRow("nominal: attachment anchor and clip byte for byte")
        << "ver <a href=\"attachment://12\" class=\"att\">report.pdf</a> <span class=\"clip\">📎</span>"
        << "<p>ver <a href=\"attachment://12\" class=\"att\">report.pdf</a> <span class=\"clip\">📎</span></p>\n";
    QTest::newRow("robustness: attachment anchor inside code kept as written")
        << "```\n<a href=\"attachment://7\">x</a>\n```" << "<pre><code><a href=\"attachment://7\">x</a>\n</code></pre>\n";
    QTest::newRow("nominal: internal picture in a paragraph framed")
        << "ver <img src=\"image://db/42\"/>"
        << "<p>ver <div style=\"margin: 10px 0;\"><img src=\"image://db/42\" style=\"max-width: 600px; border-radius: 12px; "
           "margin-top: 15px; margin-bottom: 15px;\" /></div></p>\n";
    QTest::newRow("robustness: internal picture inside inline code stays text")
        << "`<img src=\"image://db/42\"/>`" << "<p><code>&lt;img src=&quot;image://db/42&quot;/&gt;</code></p>\n";
}
// clang-format on

void TestMarkdownRenderer::rendering()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    const QString rendered = MarkdownRenderer::process_markdown_content(markdown);
    QCOMPARE(rendered, html);
    QVERIFY(!rendered.contains(QStringLiteral("HTML-PLACEHOLDER-")));
}

QTEST_GUILESS_MAIN(TestMarkdownRenderer)
#include "test_markdown_renderer.moc"
