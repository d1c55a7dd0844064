#include "theme/match_colors.h"
#include "theme/themes.h"

#include "support/contrast.h"

#include <QtTest>

// Found text must stay readable in every theme, and the current match must
// stand out from the others.
class TestMatchColors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readable_data();
    void readable();
};

void TestMatchColors::readable_data()
{
    QTest::addColumn<QString>("theme");
    for (const char *theme : {"Light", "Dark", "Dracula", "AnuPpuccin"})
        QTest::newRow(qPrintable(QStringLiteral("nominal: ") + QLatin1String(theme))) << QString::fromLatin1(theme);
    QTest::newRow("robustness: an unknown theme reads as Light") << QStringLiteral("Sepia");
}

void TestMatchColors::readable()
{
    QFETCH(QString, theme);
    const MatchColors colors = MatchColors::for_theme(theme);
    const QColor page = ThemeManager::get_palette(theme).color(QPalette::Base);
    QVERIFY2(wcag_contrast(colors.text, colors.background) >= 4.5, "match text unreadable");
    QVERIFY2(wcag_contrast(colors.current_text, colors.current_background) >= 4.5, "current match text unreadable");
    // The current match stands out more from the page than the others do,
    // and from the others themselves.
    QVERIFY(wcag_contrast(colors.current_background, page) > wcag_contrast(colors.background, page));
    QVERIFY(wcag_contrast(colors.current_background, colors.background) >= 1.5);
}

QTEST_GUILESS_MAIN(TestMatchColors)
#include "test_match_colors.moc"
