/*
 * Exercises ThemeManager's palettes, colours and Qt style sheets across the four named themes and
 * some unknown names. Many checks pull one declaration out of a generated sheet with the local
 * declaration helper, so they rely on the sheets' layout: a selector and " {" on their own line,
 * then one "property: value;" per line. styleSheetsParse applies each sheet to a real widget while
 * a message handler gathers Qt's parse warnings into the shared parse_warnings list, which
 * warnings_for empties before each use. QTEST_MAIN is used because widgets are built and shown.
 */
#include "theme/themes.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

#include "support/contrast.h"
#include "support/parse_warnings.h"

#include <functional>
#include <memory>

namespace {

// Exact spellings; unknownNamesReadAsLight and darkThemes show that any other case or spelling
// counts as unknown.
const QStringList all_themes{QStringLiteral("Dark"), QStringLiteral("Light"), QStringLiteral("Dracula"),
                             QStringLiteral("AnuPpuccin")};

// The value of `property` inside the rule whose selector is exactly `selector`.
QString declaration(const QString &sheet, const QString &selector, const QString &property)
{
    // The selector must be followed by " {" and a newline and begin a line, so it has to be the
    // rule's whole selector: "#closeButton:hover" is rejected inside
    // "QPushButton#closeButton:hover {" because the character before it is 'n'. Only the first
    // occurrence is looked at.
    const qsizetype start = sheet.indexOf(selector + QStringLiteral(" {\n"));
    if (start < 0 || (start > 0 && sheet.at(start - 1) != QLatin1Char('\n')))
        return QStringLiteral("<no rule %1>").arg(selector);
    // The body runs to the first closing brace after the selector.
    const qsizetype end = sheet.indexOf(QLatin1Char('}'), start);
    const QString body = sheet.mid(start, end - start);
    QString value = QStringLiteral("<no %1>").arg(property);
    for (const QString &line : body.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // The prefix includes ": ", so "background" does not match "background-color: ...".
        // chopped(1) drops the semicolon: "    color: #ffffff;" gives "#ffffff".
        if (trimmed.startsWith(property + QStringLiteral(": ")))
            value = trimmed.mid(property.size() + 2).chopped(1); // the last one wins
    }
    return value;
}

// Applies a style sheet to a widget of the kind it is made for and returns
// Qt's parse warnings.
QStringList warnings_for(QWidget *widget, const QString &sheet)
{
    // record_parse_warnings appends to this shared list, so it is emptied first to hold only this
    // sheet's warnings.
    parse_warnings.clear();
    // The previous handler is put back once the sheet has been applied, so later output goes where
    // it did before.
    const QtMessageHandler previous = qInstallMessageHandler(record_parse_warnings);
    widget->setStyleSheet(sheet);
    // Showing, polishing, repainting and then processing events makes Qt apply the sheet while the
    // recording handler is still installed.
    widget->show();
    widget->ensurePolished();
    widget->repaint();
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    return parse_warnings;
}

} // namespace

class TestThemes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unknownNamesReadAsLight_data();
    void unknownNamesReadAsLight();
    void emptyCustomColoursCountAsAbsent();
    void customPaletteColours();
    void darkThemes();
    void readableChrome_data();
    void readableChrome();
    void disabledTextFades();
    void syntaxColours();
    void editorBackground();
    void editorBackgroundStopsAtTheTitle();
    void searchBoxIgnoresGlobalBackground();
    void sidebarSelectedText_data();
    void sidebarSelectedText();
    void sameForEveryTheme();
    void styleSheetsParse_data();
    void styleSheetsParse();
};

// clang-format off
void TestThemes::unknownNamesReadAsLight_data()
{
    QTest::addColumn<QString>("theme");
    // Lookup is exact and case-sensitive: each of these names must give every one of Light's
    // styles and colours.
    QTest::newRow("robustness: lower-case light") << "light";
    QTest::newRow("robustness: upper-case DARK") << "DARK";
    QTest::newRow("robustness: empty name") << "";
    QTest::newRow("robustness: unknown name") << "Solarized";
}
// clang-format on

void TestThemes::unknownNamesReadAsLight()
{
    QFETCH(QString, theme);
    const QString light = QStringLiteral("Light");
    QCOMPARE(ThemeManager::get_palette(theme), ThemeManager::get_palette(light));
    QCOMPARE(ThemeManager::get_code_bg_color(theme), ThemeManager::get_code_bg_color(light));
    QCOMPARE(ThemeManager::get_syntax_colors(theme), ThemeManager::get_syntax_colors(light));
    QCOMPARE(ThemeManager::get_editor_style(theme), ThemeManager::get_editor_style(light));
    QCOMPARE(ThemeManager::get_tab_style(theme), ThemeManager::get_tab_style(light));
    QVERIFY(!ThemeManager::is_dark_theme(theme));
    // Guards against the checks above passing only because every theme returns one and the same
    // palette.
    QVERIFY(ThemeManager::get_palette(theme) != ThemeManager::get_palette(QStringLiteral("Dark")));
}

void TestThemes::emptyCustomColoursCountAsAbsent()
{
    // A null QString stands for an unset colour; passing it must be the same as leaving the
    // argument out.
    const QString empty;
    for (const QString &theme : all_themes) {
        QCOMPARE(ThemeManager::get_palette(theme, empty, empty), ThemeManager::get_palette(theme));
        QCOMPARE(ThemeManager::get_editor_style(theme, empty, empty, empty), ThemeManager::get_editor_style(theme));
        QCOMPARE(ThemeManager::get_sidebar_style(theme, empty, empty), ThemeManager::get_sidebar_style(theme));
        QCOMPARE(ThemeManager::get_title_bar_style(theme, empty, empty), ThemeManager::get_title_bar_style(theme));
    }
    // An empty sidebar background leaves the tree transparent over the window colour.
    QCOMPARE(declaration(ThemeManager::get_sidebar_style(QStringLiteral("Dark")), QStringLiteral("QTreeView"),
                         QStringLiteral("background-color")),
             QStringLiteral("transparent"));
}

void TestThemes::customPaletteColours()
{
    const QPalette plain = ThemeManager::get_palette(QStringLiteral("Dracula"));
    const QPalette custom
        = ThemeManager::get_palette(QStringLiteral("Dracula"), QStringLiteral("#000000"), QStringLiteral("#ffffff"));
    // The second argument sets Window and the third sets the four text roles.
    QCOMPARE(custom.color(QPalette::Window), QColor(0, 0, 0));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        QCOMPARE(custom.color(role), QColor(255, 255, 255));
    // The other roles keep Dracula's own colours, such as Base #44475a and ToolTipBase #282a36,
    // whatever custom colours are given.
    QCOMPARE(custom.color(QPalette::Base), QColor(QStringLiteral("#44475a")));
    QCOMPARE(custom.color(QPalette::ToolTipBase), QColor(QStringLiteral("#282a36")));
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::ToolTipBase,
                                           QPalette::Button, QPalette::Highlight, QPalette::Link})
        QCOMPARE(custom.color(role), plain.color(role));
    // Every colour group gets the value, so inactive and disabled widgets keep the theme.
    QCOMPARE(custom.color(QPalette::Disabled, QPalette::Window), QColor(0, 0, 0));
    // Disabled widgets get the custom Window colour but keep the theme's own Base.
    QCOMPARE(custom.color(QPalette::Disabled, QPalette::Base), plain.color(QPalette::Base));
    QCOMPARE(custom.color(QPalette::Inactive, QPalette::Text), QColor(255, 255, 255));
}

void TestThemes::disabledTextFades()
{
    // Disabled text stays legible but is told apart at a glance, in every
    // theme and with the user's own colours.
    QList<QPalette> palettes;
    for (const QString &theme : all_themes)
        palettes << ThemeManager::get_palette(theme);
    // A palette with the user's own colours, a pale background and black text, shows the disabled
    // fading is derived for custom colours too.
    palettes << ThemeManager::get_palette(QStringLiteral("Light"), QStringLiteral("#fdf6e3"),
                                          QStringLiteral("#000000"));
    for (const QPalette &palette : std::as_const(palettes)) {
        for (const auto &[text, background] :
             {std::pair{QPalette::WindowText, QPalette::Window}, std::pair{QPalette::ButtonText, QPalette::Button},
              std::pair{QPalette::Text, QPalette::Base}}) {
            const double active = wcag_contrast(palette.color(QPalette::Active, text), palette.color(background));
            const double disabled = wcag_contrast(palette.color(QPalette::Disabled, text), palette.color(background));
            // Disabled text keeps a contrast of at least 2:1 but no more than 60% of the active
            // contrast; active 15:1 allows disabled from 2 up to 9.
            QVERIFY2(disabled >= 2.0 && disabled <= active * 0.6,
                     qPrintable(QStringLiteral("%1 on %2: active %3, disabled %4")
                                    .arg(palette.color(text).name(), palette.color(background).name())
                                    .arg(active)
                                    .arg(disabled)));
            // Inactive windows show text as when active, so only the disabled group fades.
            QCOMPARE(palette.color(QPalette::Inactive, text), palette.color(QPalette::Active, text));
        }
    }
}

void TestThemes::readableChrome_data()
{
    QTest::addColumn<QString>("theme");
    for (const QString &theme : all_themes)
        QTest::newRow(qPrintable(QStringLiteral("nominal: ") + theme)) << theme;
}

void TestThemes::readableChrome()
{
    QFETCH(QString, theme);
    // The code blocks' "Copy" reads on their background.
    const QColor copy = ThemeManager::copy_button_color(theme);
    // 4.5:1 is the WCAG AA threshold for normal text.
    QVERIFY(wcag_contrast(copy, ThemeManager::get_code_bg_color(theme)) >= 4.5);
    // The editor sheet's QToolButton colour must equal copy_button_color, so the button and the
    // check above use one value.
    QCOMPARE(QColor(declaration(ThemeManager::get_editor_style(theme, QString(), QString(), QString()),
                                QStringLiteral("QToolButton"), QStringLiteral("color"))),
             copy);
    // The current tab stands apart from the others, and in Light it is the
    // page's own white, joined to the note under it.
    const QString tabs = ThemeManager::get_tab_style(theme, QString());
    const QColor idle(declaration(tabs, QStringLiteral("QTabBar::tab"), QStringLiteral("background")));
    const QColor current(declaration(tabs, QStringLiteral("QTabBar::tab:selected"), QStringLiteral("background")));
    // The selected tab's background must differ from the idle one by a contrast ratio of at least
    // 1.2:1.
    QVERIFY(wcag_contrast(idle, current) >= 1.2);
    if (theme == QLatin1String("Light"))
        QCOMPARE(current, QColor(Qt::white));
}

void TestThemes::darkThemes()
{
    QVERIFY(ThemeManager::is_dark_theme(QStringLiteral("Dark")));
    QVERIFY(ThemeManager::is_dark_theme(QStringLiteral("Dracula")));
    QVERIFY(ThemeManager::is_dark_theme(QStringLiteral("AnuPpuccin")));
    QVERIFY(!ThemeManager::is_dark_theme(QStringLiteral("Light")));
    // Lower-case "dark" is an unknown name, so it is not a dark theme.
    QVERIFY(!ThemeManager::is_dark_theme(QStringLiteral("dark")));
    // The code block backgrounds are pinned exactly; Dracula and Dark differ only in the green
    // channel, 0x3A against 0x3E.
    QCOMPARE(ThemeManager::get_code_bg_color(QStringLiteral("Dracula")), QColor(0x37, 0x3A, 0x47));
    QCOMPARE(ThemeManager::get_code_bg_color(QStringLiteral("Dark")), QColor(0x37, 0x3E, 0x47));
}

void TestThemes::syntaxColours()
{
    const QStringList keys{"keyword", "keyword_pseudo", "string",  "comment",     "function",     "class",
                           "number",  "decorator",      "default", "inline_code", "highlight_bg", "highlight_text"};
    // Both the key list and its order are fixed, and every theme, including the unknown name
    // "otro", must give exactly these twelve keys.
    QCOMPARE(ThemeManager::syntax_color_keys(), keys);
    for (const QString &theme : all_themes + QStringList{QStringLiteral("otro")}) {
        const QMap<QString, QString> colors = ThemeManager::get_syntax_colors(theme);
        QCOMPARE(colors.size(), 12);
        for (const QString &key : keys)
            QVERIFY2(colors.contains(key), qPrintable(theme + QLatin1Char(' ') + key));
        for (const QString &value : colors)
            QVERIFY2(QColor::isValidColorName(value) && value.size() == 7, qPrintable(value));
        // A key missing from the map, such as "operator", falls back to the "default" entry, while
        // a key that is present returns its own value.
        QCOMPARE(ThemeManager::syntax_color(colors, QStringLiteral("operator")),
                 colors.value(QStringLiteral("default")));
        QCOMPARE(ThemeManager::syntax_color(colors, QStringLiteral("string")), colors.value(QStringLiteral("string")));
    }
}

void TestThemes::editorBackground()
{
    const QString editor = QStringLiteral("NoteEditor");
    const QString property = QStringLiteral("background-color");
    const QString global = QStringLiteral("#fafafa");
    // Given a global background, Light uses it for the editor; Dark and Dracula keep their own
    // editor colours.
    QCOMPARE(declaration(ThemeManager::get_editor_style(QStringLiteral("Light"), {}, {}, global), editor, property),
             global);
    QCOMPARE(declaration(ThemeManager::get_editor_style(QStringLiteral("Dark"), {}, {}, global), editor, property),
             QStringLiteral("#09090b"));
    QCOMPARE(declaration(ThemeManager::get_editor_style(QStringLiteral("Dracula"), {}, {}, global), editor, property),
             QStringLiteral("#21222c"));
    // A custom editor background beats the global one in Light too.
    QCOMPARE(declaration(ThemeManager::get_editor_style(QStringLiteral("Light"), QStringLiteral("#123456"), {}, global),
                         editor, property),
             QStringLiteral("#123456"));
}

void TestThemes::editorBackgroundStopsAtTheTitle()
{
    const QString title = QStringLiteral("QPlainTextEdit#TitleEdit");
    const QString property = QStringLiteral("background-color");
    for (const QString &theme : all_themes) {
        // Only the editor colour is given; it must reach both the NoteEditor rule and the title
        // edit rule, so title and body share one background.
        const QString style = ThemeManager::get_editor_style(theme, QStringLiteral("#123456"));
        QCOMPARE(declaration(style, QStringLiteral("NoteEditor"), property), QStringLiteral("#123456"));
        QCOMPARE(declaration(style, title, property), QStringLiteral("#123456"));
        // With no custom colours, the title style and the editor style declare the same title
        // background.
        QCOMPARE(declaration(ThemeManager::get_title_style(theme), title, property),
                 declaration(ThemeManager::get_editor_style(theme), title, property));
    }
}

void TestThemes::searchBoxIgnoresGlobalBackground()
{
    for (const QString &theme : all_themes) {
        // The second argument must not change the search box at all, while the third colour must
        // appear somewhere in its sheet.
        QCOMPARE(ThemeManager::get_search_bar_style(theme, QStringLiteral("#123456")),
                 ThemeManager::get_search_bar_style(theme));
        QVERIFY(ThemeManager::get_search_bar_style(theme, {}, QStringLiteral("#abcdef"))
                    .contains(QLatin1String("#abcdef")));
    }
}

// clang-format off
void TestThemes::sidebarSelectedText_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("selected_color");
    QTest::newRow("nominal: Dark keeps white") << "Dark" << "#ffffff";
    QTest::newRow("nominal: Dracula keeps white") << "Dracula" << "#ffffff";
    // With the sidebar text set to black, Dark and Dracula keep white for the selected item while
    // Light and AnuPpuccin use the set text colour.
    QTest::newRow("nominal: Light follows the text colour") << "Light" << "#000000";
    QTest::newRow("nominal: AnuPpuccin follows the text colour") << "AnuPpuccin" << "#000000";
}
// clang-format on

void TestThemes::sidebarSelectedText()
{
    QFETCH(QString, theme);
    QFETCH(QString, selected_color);
    // Empty sidebar background; the third argument sets the sidebar text colour.
    const QString style = ThemeManager::get_sidebar_style(theme, {}, QStringLiteral("#000000"));
    QCOMPARE(declaration(style, QStringLiteral("QTreeView::item:selected"), QStringLiteral("color")), selected_color);
    // The plain tree rule always takes the given text colour, whatever the theme.
    QCOMPARE(declaration(style, QStringLiteral("QTreeView"), QStringLiteral("color")), QStringLiteral("#000000"));
}

void TestThemes::sameForEveryTheme()
{
    for (const QString &theme : all_themes) {
        // Every theme's splitter sheet is compared with Dark's, so all of them must be the same
        // text.
        QCOMPARE(ThemeManager::get_splitter_style(theme), ThemeManager::get_splitter_style(QStringLiteral("Dark")));
        // The close button turns red in every theme.
        QCOMPARE(declaration(ThemeManager::get_title_bar_style(theme), QStringLiteral("#closeButton:hover"),
                             QStringLiteral("background")),
                 QStringLiteral("#c42b1c"));
    }
    // The tool bar's last "border: none" must follow its bottom border to cancel it.
    const QString toolbar = ThemeManager::get_toolbar_style(QStringLiteral("Dark"));
    QVERIFY(toolbar.indexOf(QLatin1String("border: none")) > toolbar.indexOf(QLatin1String("border-bottom")));
    // The application sheet must be exactly the scrollbar, toolbar, splitter and tab sheets joined
    // in that order, with default custom arguments.
    QCOMPARE(ThemeManager::get_application_style(QStringLiteral("Dark")),
             ThemeManager::get_scrollbar_style(QStringLiteral("Dark")) + toolbar
                 + ThemeManager::get_splitter_style(QStringLiteral("Dark"))
                 + ThemeManager::get_tab_style(QStringLiteral("Dark")));
}

// clang-format off
void TestThemes::styleSheetsParse_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("custom"); // every custom colour argument, or empty
    for (const QString &theme : all_themes) {
        QTest::addRow("nominal: %s", qPrintable(theme)) << theme << QString();
        // Every custom colour argument gets the same value, so each sheet is also parsed with
        // colours substituted into it.
        QTest::addRow("nominal: %s with custom colours", qPrintable(theme)) << theme << QStringLiteral("#123456");
    }
}
// clang-format on

void TestThemes::styleSheetsParse()
{
    QFETCH(QString, theme);
    QFETCH(QString, custom);

    // Pairs a widget factory with the sheet made for that kind of widget; the factories are
    // lambdas, so each widget is created only when its case runs.
    struct Case
    {
        const char *name;
        std::function<QWidget *()> make;
        QString sheet;
    };
    // The title sheet's selector QPlainTextEdit#TitleEdit only applies to a widget with that
    // object name, so the factory sets it.
    auto named = [](QWidget *widget, const char *object_name) {
        widget->setObjectName(QLatin1String(object_name));
        return widget;
    };
    // The application sheet goes on a QTabWidget because it includes the tab rules; the splitter
    // and scrollbar sheets take no custom colour.
    const std::vector<Case> cases = {
        {"editor", [] { return new QTextEdit; }, ThemeManager::get_editor_style(theme, custom, custom, custom)},
        {"title", [&] { return named(new QPlainTextEdit, "TitleEdit"); },
         ThemeManager::get_title_style(theme, custom, custom)},
        {"sidebar", [] { return new QTreeView; }, ThemeManager::get_sidebar_style(theme, custom, custom)},
        {"splitter", [] { return new QSplitter; }, ThemeManager::get_splitter_style(theme)},
        {"toolbar", [] { return new QToolBar; }, ThemeManager::get_toolbar_style(theme, custom)},
        {"scrollbar", [] { return new QScrollBar; }, ThemeManager::get_scrollbar_style(theme)},
        {"search", [] { return new QLineEdit; }, ThemeManager::get_search_bar_style(theme, custom, custom)},
        {"title bar", [] { return new QWidget; }, ThemeManager::get_title_bar_style(theme, custom, custom)},
        {"tabs", [] { return new QTabWidget; }, ThemeManager::get_tab_style(theme, custom)},
        {"application", [] { return new QTabWidget; }, ThemeManager::get_application_style(theme, custom)},
    };
    for (const Case &c : cases) {
        // The unique_ptr deletes each top-level widget after its check, even when QVERIFY2 returns
        // early.
        std::unique_ptr<QWidget> widget(c.make());
        const QStringList warnings = warnings_for(widget.get(), c.sheet);
        QVERIFY2(warnings.isEmpty(), qPrintable(QLatin1String(c.name) + QStringLiteral(": ") + warnings.join(u'\n')));
    }

    // The harness itself notices a broken sheet.
    std::unique_ptr<QWidget> widget(new QLineEdit);
    // Removing the last two characters must give warnings, which shows the handler does catch a
    // broken sheet and an empty list above means something.
    QVERIFY(!warnings_for(widget.get(), ThemeManager::get_search_bar_style(theme).chopped(2)).isEmpty());
}

// QTEST_MAIN creates a full QApplication, which the widgets in styleSheetsParse need.
QTEST_MAIN(TestThemes)
#include "test_themes.moc"
