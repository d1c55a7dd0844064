/*
 * Tests the frame every modern dialog shares and the style helpers that build its sheets. Most
 * tests set a saved theme with use_theme, then either build a dialog or call button_style,
 * input_style or list_style. They read single declarations back out of the resulting sheet text
 * with declaration(). style_warnings shows a widget under a temporary message handler, so any
 * sheet Qt fails to parse comes back as a list of warnings. initTestCase fixes the application
 * names, which choose the default QSettings store, and cleanupTestCase clears that store.
 */
#include "dialogs/modern_alert.h"
#include "dialogs/modern_confirm.h"
#include "dialogs/modern_dialog.h"
#include "dialogs/modern_info.h"
#include "dialogs/modern_input.h"
#include "dialogs/modern_selection.h"
#include "theme/style.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

#include "support/modern_dialog_parts.h"
#include "support/parse_warnings.h"

#include <memory>
#include <vector>

namespace {

// The value of `property` inside the rule whose selector is exactly `selector`.
QString declaration(const QString &sheet, const QString &selector, const QString &property)
{
    // The rule must begin with exactly `selector` followed by " {" and a newline, at the start of
    // the sheet or of a line. Because of this, "QPushButton" does not find the "QPushButton:hover"
    // rule.
    const qsizetype start = sheet.indexOf(selector + QStringLiteral(" {\n"));
    if (start < 0 || (start > 0 && sheet.at(start - 1) != QLatin1Char('\n')))
        return QStringLiteral("<no rule %1>").arg(selector);
    const qsizetype end = sheet.indexOf(QLatin1Char('}'), start);
    // Stays as the "<no property>" placeholder when the rule has no such declaration, which
    // buttonStyle expects for most pressed rules.
    QString value = QStringLiteral("<no %1>").arg(property);
    for (const QString &line : sheet.mid(start, end - start).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // The ": " after the name keeps "border" from matching "border-radius". chopped(1) drops
        // the closing ";", so "border: 1px solid x;" gives "1px solid x". A later line overwrites
        // an earlier one.
        if (trimmed.startsWith(property + QStringLiteral(": ")))
            value = trimmed.mid(property.size() + 2).chopped(1);
    }
    return value;
}

// Gives the widget `sheet` (unless null), shows it with everything inside it
// polished and painted, and returns Qt's complaints about any style sheet on
// the way.
QStringList style_warnings(QWidget *widget, const QString &sheet = QString())
{
    // Warnings are gathered only between installing this handler and restoring the previous one,
    // so every step that parses or paints a sheet sits in between.
    parse_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(record_parse_warnings);
    // A null sheet leaves the widget's own sheets alone. An empty but non-null string would clear
    // them instead.
    if (!sheet.isNull())
        widget->setStyleSheet(sheet);
    widget->show();
    widget->ensurePolished();
    // Inner widgets are polished one by one, so the sheets the dialog set on its inner parts are
    // applied now and their warnings are caught.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->ensurePolished();
    // repaint() draws at once, and processEvents() handles what showing queued, both before the
    // old handler returns.
    widget->repaint();
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    widget->hide();
    return parse_warnings;
}

} // namespace

// The frame every modern dialog shares: its look in each theme, the order
// of its column, its buttons, and the style sheets it is drawn with.
class TestModernDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void look_data();
    void look();
    void columnOrder_data();
    void columnOrder();
    void addButton_data();
    void addButton();

    void buttonStyle_data();
    void buttonStyle();
    void inputAndListStyles();
    void styleSheetsParse_data();
    void styleSheetsParse();
};

void TestModernDialog::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
}

void TestModernDialog::cleanupTestCase()
{
    QSettings().clear();
}

// clang-format off
void TestModernDialog::look_data()
{
    // A null theme and an empty one are separate rows: the null one expects the dark look, the
    // empty one the light look.
    QTest::addColumn<QString>("theme"); // a null string: no saved theme
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("shadow_alpha");

    // Each lambda adds a row with its family's fixed expectations, so only the row name and the
    // theme change between rows of a family.
    const auto dark = [](const char *name, const QString &theme) {
        QTest::newRow(name) << theme << "#18181b" << "#3f3f46" << "#e4e4e7" << "#a1a1aa" << 100;
    };
    const auto light = [](const char *name, const QString &theme) {
        QTest::newRow(name) << theme << "#ffffff" << "#e4e4e7" << "#18181b" << "#52525b" << 40;
    };
    dark("nominal: Dark", QStringLiteral("Dark"));
    dark("nominal: Dracula is dark", QStringLiteral("Dracula"));
    dark("nominal: AnuPpuccin is dark", QStringLiteral("AnuPpuccin"));
    dark("nominal: no saved theme reads as Dark", QString());
    light("nominal: Light", QStringLiteral("Light"));
    // Theme names are matched exactly. An unknown name, a lower-case "dark" and an empty name all
    // get the light values.
    light("robustness: unknown name reads as light", QStringLiteral("Solarized"));
    light("robustness: lower-case dark reads as light", QStringLiteral("dark"));
    light("robustness: empty name reads as light", QStringLiteral(""));
}
// clang-format on

void TestModernDialog::look()
{
    QFETCH(QString, theme);
    QFETCH(QString, panel);
    QFETCH(QString, border);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, shadow_alpha);
    // Set before the dialog is built, since the dialog takes its look when it is constructed.
    use_theme(theme);

    ModernDialog dialog(QStringLiteral("Título"), QStringLiteral("Mensaje"));
    // A dialog built with no saved theme reports "Dark".
    QCOMPARE(dialog.current_theme(), theme.isNull() ? QStringLiteral("Dark") : theme);
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));

    const QString panel_sheet = dialog.container()->styleSheet();
    // A rule for every frame: the frames inside the panel take its look too.
    const QString selector = QStringLiteral("QFrame");
    // The panel's rule is looked up under the bare QFrame selector, because declaration() only
    // finds a rule written exactly so.
    QCOMPARE(declaration(panel_sheet, selector, QStringLiteral("background-color")), panel);
    QCOMPARE(declaration(panel_sheet, selector, QStringLiteral("border")), QStringLiteral("1px solid ") + border);
    QCOMPARE(declaration(panel_sheet, selector, QStringLiteral("border-radius")), QStringLiteral("14px"));
    QVERIFY(dialog.title_label()->styleSheet().startsWith(QStringLiteral("color: ") + title + QLatin1Char(';')));
    QVERIFY(dialog.msg_label()->styleSheet().startsWith(QStringLiteral("color: ") + message + QLatin1Char(';')));

    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(dialog.container()->graphicsEffect());
    QVERIFY(shadow);
    // The shadow's alpha is the one value of the effect that changes with the theme. The blur and
    // offset are the same for every row.
    QCOMPARE(shadow->color(), QColor(0, 0, 0, shadow_alpha));
    QCOMPARE(shadow->blurRadius(), 24.0);
    QCOMPARE(shadow->offset(), QPointF(0, 8));
    // The window clips its children, so the shadow needs a transparent margin below the panel.
    QVERIFY(dialog.layout()->contentsMargins().bottom() >= 8);

    // A theme change after the dialog is built leaves its look alone.
    use_theme(QStringLiteral("Light"));
    // After switching the saved theme to Light, a button added later must still carry the
    // button_style of the dialog's own theme.
    QCOMPARE(dialog.add_button(QStringLiteral("Aceptar"), ButtonRole::Primary)->styleSheet(),
             button_style(theme.isNull() ? QStringLiteral("Dark") : theme, ButtonRole::Primary));
}

// clang-format off
void TestModernDialog::columnOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("column"); // what content_layout holds, top to bottom

    // An empty title or message leaves its label out of the column altogether, rather than adding
    // an empty label.
    QTest::newRow("nominal: title, message, buttons") << "plain" << "T" << "M" << QStringList{"title", "message", "buttons"};
    QTest::newRow("nominal: empty message puts the buttons under the title")
        << "plain" << "T" << "" << QStringList{"title", "buttons"};
    QTest::newRow("robustness: neither title nor message") << "plain" << "" << "" << QStringList{"buttons"};
    QTest::newRow("nominal: the text field stands above the buttons")
        << "input" << "T" << "M" << QStringList{"title", "message", "field", "buttons"};
    QTest::newRow("nominal: the list stands above the buttons")
        << "selection" << "T" << "M" << QStringList{"title", "message", "list", "buttons"};
    QTest::newRow("robustness: a field without a label still sits above the buttons")
        << "input" << "T" << "" << QStringList{"title", "field", "buttons"};
}
// clang-format on

void TestModernDialog::columnOrder()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QStringList, column);

    std::unique_ptr<ModernDialog> dialog;
    // Builds the subclass the row names. The selection dialog gets one item so its list is not
    // empty.
    if (kind == QLatin1String("input"))
        dialog = std::make_unique<ModernInput>(title, message);
    else if (kind == QLatin1String("selection"))
        dialog = std::make_unique<ModernSelection>(title, message, QStringList{QStringLiteral("a")});
    else
        dialog = std::make_unique<ModernDialog>(title, message);

    // Each label pointer is non-null exactly when its text is non-empty. This is what lets the
    // loop below tell the labels apart by pointer.
    QCOMPARE(dialog->title_label() != nullptr, !title.isEmpty());
    QCOMPARE(dialog->msg_label() != nullptr, !message.isEmpty());
    if (dialog->msg_label())
        QVERIFY(dialog->msg_label()->wordWrap());

    QStringList seen;
    // Each item of the column is named by what it holds. Anything unexpected is named "?", so an
    // extra item makes the comparison fail.
    for (int i = 0; i < dialog->content_layout()->count(); ++i) {
        QLayoutItem *item = dialog->content_layout()->itemAt(i);
        // The button row is a nested layout, so it is matched by its layout pointer rather than a
        // widget.
        if (item->layout() == dialog->button_layout())
            seen << QStringLiteral("buttons");
        else if (item->widget() == dialog->title_label())
            seen << QStringLiteral("title");
        else if (item->widget() == dialog->msg_label())
            seen << QStringLiteral("message");
        else if (qobject_cast<QLineEdit *>(item->widget()))
            seen << QStringLiteral("field");
        else if (qobject_cast<QListWidget *>(item->widget()))
            seen << QStringLiteral("list");
        else
            seen << QStringLiteral("?");
    }
    QCOMPARE(seen, column);
    // The button row lines its buttons up on the right.
    QVERIFY(dialog->button_layout()->itemAt(0)->spacerItem());
}

// clang-format off
void TestModernDialog::addButton_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("with_callback");
    QTest::addColumn<int>("result"); // -1: still open

    // Without a callback, the primary and danger roles accept the dialog and the normal role
    // rejects it.
    QTest::newRow("nominal: primary accepts") << "primary" << false << int(QDialog::Accepted);
    QTest::newRow("nominal: danger accepts") << "danger" << false << int(QDialog::Accepted);
    QTest::newRow("nominal: normal rejects") << "normal" << false << int(QDialog::Rejected);
    // With a callback, clicking only runs it. The dialog stays open and its result stays -1.
    QTest::newRow("nominal: a callback replaces closing") << "primary" << true << -1;
}
// clang-format on

void TestModernDialog::addButton()
{
    QFETCH(QString, role);
    QFETCH(bool, with_callback);
    QFETCH(int, result);
    // add_button styles with the theme the dialog was built under, so the theme is set first.
    use_theme(QStringLiteral("Dark"));

    ModernDialog dialog(QStringLiteral("T"), QString());
    int calls = 0;
    QPushButton *button = with_callback
        ? dialog.add_button(QStringLiteral("Hacer"), role_named(role), [&calls] { ++calls; })
        : dialog.add_button(QStringLiteral("Hacer"), role_named(role));
    // The dialog's buttons are exactly the one just added.
    QCOMPARE(buttons_of(dialog), QList<QPushButton *>{button});
    // Minimum and maximum heights are both 34, so the layout cannot stretch or shrink the button.
    QCOMPARE(button->height(), 34);
    QCOMPARE(button->minimumHeight(), 34);
    QCOMPARE(button->maximumHeight(), 34);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(button->styleSheet(), button_style(QStringLiteral("Dark"), role_named(role)));

    dialog.show();
    // Neither Accepted (1) nor Rejected (0), so a result still at -1 after the click shows the
    // dialog was not closed.
    dialog.setResult(-1);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(dialog.result(), result);
    // The dialog is hidden exactly when the click closed it.
    QCOMPARE(dialog.isVisible(), result == -1);
    QCOMPARE(calls, with_callback ? 1 : 0);
}

// clang-format off
void TestModernDialog::buttonStyle_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("pressed");

    // Each row gives one theme and role with its expected background, text colour, border, weight
    // and the backgrounds for hover and pressed.
    QTest::newRow("nominal: dark primary") << "Dark" << "primary" << "#3b82f6" << "white" << "none" << "600" << "#2563eb" << "#1d4ed8";
    QTest::newRow("nominal: Dracula danger") << "Dracula" << "danger" << "#ef4444" << "white" << "none" << "600" << "#dc2626" << "#b91c1c";
    QTest::newRow("nominal: AnuPpuccin normal") << "AnuPpuccin" << "normal" << "#27272a" << "#e4e4e7" << "1px solid #3f3f46" << "500" << "#3f3f46" << "#52525b";
    QTest::newRow("nominal: light primary") << "Light" << "primary" << "#2563eb" << "white" << "none" << "600" << "#1d4ed8" << "#1e40af";
    QTest::newRow("nominal: light danger") << "Light" << "danger" << "#dc2626" << "white" << "none" << "600" << "#b91c1c" << "#991b1b";
    QTest::newRow("nominal: light normal") << "Light" << "normal" << "#ffffff" << "#18181b" << "1px solid #e4e4e7" << "500" << "#f4f4f5" << "#e4e4e7";
    // Lower-case "dark" expects exactly the light primary values, as in the look rows.
    QTest::newRow("robustness: lower-case dark reads as light") << "dark" << "primary" << "#2563eb" << "white" << "none" << "600" << "#1d4ed8" << "#1e40af";
}
// clang-format on

void TestModernDialog::buttonStyle()
{
    QFETCH(QString, theme);
    QFETCH(QString, role);
    QFETCH(QString, background);
    QFETCH(QString, text);
    QFETCH(QString, border);
    QFETCH(QString, weight);
    QFETCH(QString, hover);
    QFETCH(QString, pressed);

    // The radius, padding and minimum height checked below do not change with theme or role.
    const QString sheet = button_style(theme, role_named(role));
    const QString button = QStringLiteral("QPushButton");
    QCOMPARE(declaration(sheet, button, QStringLiteral("background-color")), background);
    QCOMPARE(declaration(sheet, button, QStringLiteral("color")), text);
    QCOMPARE(declaration(sheet, button, QStringLiteral("border")), border);
    QCOMPARE(declaration(sheet, button, QStringLiteral("font-weight")), weight);
    QCOMPARE(declaration(sheet, button, QStringLiteral("border-radius")), QStringLiteral("10px"));
    QCOMPARE(declaration(sheet, button, QStringLiteral("padding")), QStringLiteral("0 18px"));
    QCOMPARE(declaration(sheet, button, QStringLiteral("min-height")), QStringLiteral("36px"));
    QCOMPARE(declaration(sheet, QStringLiteral("QPushButton:hover"), QStringLiteral("background-color")), hover);
    QCOMPARE(declaration(sheet, QStringLiteral("QPushButton:pressed"), QStringLiteral("background-color")), pressed);
    // Only the light normal button darkens its border when pressed.
    const bool light_normal = !border.startsWith(QLatin1String("none")) && background == QLatin1String("#ffffff");
    QCOMPARE(declaration(sheet, QStringLiteral("QPushButton:pressed"), QStringLiteral("border-color")),
             light_normal ? QStringLiteral("#d4d4d8") : QStringLiteral("<no border-color>"));
}

void TestModernDialog::inputAndListStyles()
{
    // Every theme name, even an unknown one, must give this same field sheet.
    const QString field = input_style(QStringLiteral("Dark"));
    QCOMPARE(input_style(QStringLiteral("Light")), field);
    QCOMPARE(input_style(QStringLiteral("otro")), field);
    QCOMPARE(declaration(field, QStringLiteral("QLineEdit"), QStringLiteral("border-radius")), QStringLiteral("10px"));
    QCOMPARE(declaration(field, QStringLiteral("QLineEdit"), QStringLiteral("padding")), QStringLiteral("10px"));
    QCOMPARE(declaration(field, QStringLiteral("QLineEdit"), QStringLiteral("font-size")), QStringLiteral("14px"));
    QCOMPARE(declaration(field, QStringLiteral("QLineEdit:focus"), QStringLiteral("outline")), QStringLiteral("none"));
    // The light field sits white on a white panel; only its border shows it.
    QVERIFY(declaration(field, QStringLiteral("QLineEdit"), QStringLiteral("border"))
                .startsWith(QLatin1String("1px solid")));

    const QString item = QStringLiteral("QListWidget::item");
    const QString selected = QStringLiteral("QListWidget::item:selected");
    // The named dark themes share one selected-item background.
    for (const char *theme : {"Dark", "Dracula", "AnuPpuccin"})
        QCOMPARE(declaration(list_style(QLatin1String(theme)), selected, QStringLiteral("background-color")),
                 QStringLiteral("#3b82f6"));
    // Light, lower-case "dark" and an empty name share the other one.
    for (const char *theme : {"Light", "dark", ""})
        QCOMPARE(declaration(list_style(QLatin1String(theme)), selected, QStringLiteral("background-color")),
                 QStringLiteral("#2563eb"));
    QCOMPARE(declaration(list_style(QStringLiteral("Light")), selected, QStringLiteral("color")),
             QStringLiteral("white"));
    QCOMPARE(declaration(list_style(QStringLiteral("Dark")), item, QStringLiteral("padding")), QStringLiteral("10px"));
    QCOMPARE(declaration(list_style(QStringLiteral("Dark")), item, QStringLiteral("border-radius")),
             QStringLiteral("8px"));
}

// clang-format off
void TestModernDialog::styleSheetsParse_data()
{
    QTest::addColumn<QString>("theme");
    // addRow formats each row name from the theme with the %s placeholder.
    for (const char *theme : {"Dark", "Light", "Dracula", "AnuPpuccin"})
        QTest::addRow("nominal: %s", theme) << QString::fromLatin1(theme);
    // An unknown theme must still give sheets that parse.
    QTest::newRow("robustness: unknown theme") << "Solarized";
}
// clang-format on

void TestModernDialog::styleSheetsParse()
{
    QFETCH(QString, theme);
    // Set before the widgets below are built, since each takes its look when constructed.
    use_theme(theme);

    // The widgets are held in unique_ptr so each is destroyed at the end of the row.
    std::vector<std::unique_ptr<QWidget>> widgets;
    widgets.push_back(std::make_unique<ModernInfo>(QStringLiteral("T"), QStringLiteral("M")));
    widgets.push_back(std::make_unique<ModernAlert>(QStringLiteral("T"), QStringLiteral("M")));
    widgets.push_back(std::make_unique<ModernConfirm>(QStringLiteral("T"), QStringLiteral("M")));
    widgets.push_back(std::make_unique<ModernInput>(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("x")));
    widgets.push_back(std::make_unique<ModernSelection>(QStringLiteral("T"), QStringLiteral("M"),
                                                        QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    for (const auto &widget : widgets) {
        // No sheet is passed, so only the sheets each dialog sets on itself and its inner widgets
        // are parsed.
        const QStringList warnings = style_warnings(widget.get());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }
    for (const ButtonRole role : {ButtonRole::Primary, ButtonRole::Danger, ButtonRole::Normal}) {
        QPushButton button(QStringLiteral("B"));
        // Every role's button sheet for this theme is parsed on a bare button.
        const QStringList warnings = style_warnings(&button, button_style(theme, role));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // The harness itself notices a broken sheet.
    QPushButton broken;
    // Cutting the last three characters off a valid sheet must produce warnings. This proves an
    // empty warning list above means the sheets parsed, not that nothing was caught.
    QVERIFY(!style_warnings(&broken, button_style(theme).chopped(3)).isEmpty());
}

// QTEST_MAIN gives these tests a full widget application, which the dialogs and the shown widgets
// need.
QTEST_MAIN(TestModernDialog)
#include "test_modern_dialog.moc"
