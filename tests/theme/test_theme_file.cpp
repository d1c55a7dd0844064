/*
 * Checks that theme values are written to JSON as one fixed, indented text with all five keys in a
 * set order, and that reading that text back gives equal values. The read table feeds raw files to
 * ThemeFile::parse. For each file it expects either the five values, with missing colours empty
 * and a missing theme read as Dark, or a refusal whose reason contains a given fragment.
 */
#include "theme/theme_file.h"

#include <QtTest>

// Theme files: the exact text written, and a file checked whole before any
// value is taken from it.
class TestThemeFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void written();
    void read_data();
    void read();
};

void TestThemeFile::written()
{
    // The fields go in the order theme, editor, sidebar, text, global; the empty ones must still
    // be written as keys with empty strings.
    const ThemeValues values{QStringLiteral("Dracula"), QStringLiteral("#123456"), QString(), QStringLiteral("#ffffff"),
                             QString()};
    const QByteArray expected("{\n"
                              "    \"theme\": \"Dracula\",\n"
                              "    \"theme_custom_editor_bg\": \"#123456\",\n"
                              "    \"theme_custom_sidebar_bg\": \"\",\n"
                              "    \"theme_custom_text_color\": \"#ffffff\",\n"
                              "    \"theme_custom_global_bg\": \"\"\n"
                              "}");
    QCOMPARE(ThemeFile::to_json(values), expected);
    QString error;
    // Round trip: parsing the exact written text must give back values that compare equal to the
    // originals.
    QCOMPARE(ThemeFile::parse(expected, error), values);
}

// clang-format off
void TestThemeFile::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("values");   // "theme editor sidebar text global", "-" for empty; "" when refused
    QTest::addColumn<QString>("error");    // part of the reason when refused
    QTest::newRow("nominal: only the theme") << QByteArray(R"({"theme": "Light"})") << "Light - - - -" << "";
    // No theme key here, so the expected row shows the theme defaulting to Dark while the unknown
    // key is skipped.
    QTest::newRow("nominal: other keys ignored")
        << QByteArray(R"({"theme_custom_text_color": "#abcdef", "otra": 1})") << "Dark - - #abcdef -" << "";
    QTest::newRow("nominal: colour names") << QByteArray(R"({"theme_custom_global_bg": "red"})") << "Dark - - - red" << "";
    // Refusal fragments are matched as substrings of the reason, so each word must appear
    // somewhere in what parse reports.
    QTest::newRow("robustness: not JSON") << QByteArray("{theme: Dark") << "" << "JSON";
    QTest::newRow("robustness: not an object") << QByteArray(R"(["Dark"])") << "" << "objeto";
    QTest::newRow("robustness: a number for the theme") << QByteArray(R"({"theme": 3})") << "" << "texto";
    // One malformed colour refuses the whole file even though its theme is valid, and the reason
    // must name the bad value.
    QTest::newRow("robustness: a colour that is none")
        << QByteArray(R"({"theme": "Light", "theme_custom_editor_bg": "#zzz"})") << "" << "#zzz";
}
// clang-format on

void TestThemeFile::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, values);
    QFETCH(QString, error);
    QString why;
    const std::optional<ThemeValues> read = ThemeFile::parse(file, why);
    // An empty expected string marks a row whose file must be refused.
    if (values.isEmpty()) {
        QVERIFY(!read);
        QVERIFY2(why.contains(error), qPrintable(why));
        return;
    }
    QVERIFY2(read, qPrintable(why));
    // Empty colours are shown as a dash so the joined text always has five space-separated words.
    auto shown = [](const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    QCOMPARE(QStringList({read->theme, shown(read->editor_bg), shown(read->sidebar_bg), shown(read->text_color),
                          shown(read->global_bg)})
                 .join(QLatin1Char(' ')),
             values);
}

QTEST_GUILESS_MAIN(TestThemeFile)
#include "test_theme_file.moc"
