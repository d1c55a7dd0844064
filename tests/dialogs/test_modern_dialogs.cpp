/*
 * Qt Test suite for the modern dialog classes and for the theme functions that build their style
 * sheets. Each `_data` slot fills a table, and its partner slot runs once per row, reading the row
 * with QFETCH. The theme is stored through QSettings before a dialog is built, because a dialog
 * keeps the look of the theme it found at construction. Blocking calls such as `show`, `get_text`
 * and `get_item` are paired with a `when_open` callback that is handed the open dialog, records
 * what it shows and ends it through `finish`. Sheets are checked as text with `declaration` and
 * for parse errors with `style_warnings`.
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
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "support/parse_warnings.h"

#include "support/when_open.h"

#include <functional>
#include <memory>

namespace {

// The tables name roles as the dialogs' callers think of them.
ButtonRole role_named(const QString &name)
{
    // Any other name stops the whole run through qFatal, so a typo in a table row fails loudly
    // instead of quietly taking a default role.
    if (name == QLatin1String("primary"))
        return ButtonRole::Primary;
    if (name == QLatin1String("danger"))
        return ButtonRole::Danger;
    if (name == QLatin1String("normal"))
        return ButtonRole::Normal;
    qFatal("unknown role name");
}

// The buttons of the button row, left to right.
QList<QPushButton *> buttons_of(const ModernDialog &dialog)
{
    // Spacer items have no widget, and qobject_cast of a null pointer gives null, so only real
    // buttons are kept. The leading spacer that columnOrder expects at index 0 is skipped this
    // way.
    QList<QPushButton *> buttons;
    for (int i = 0; i < dialog.button_layout()->count(); ++i) {
        if (auto *button = qobject_cast<QPushButton *>(dialog.button_layout()->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

// Returns the first button whose text matches exactly, or nullptr when none does. finish relies on
// that null to reach its fallback.
QPushButton *button_named(const ModernDialog &dialog, const QString &text)
{
    for (QPushButton *button : buttons_of(dialog)) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// How the user ends a dialog: "Return" and "Escape" go to the focused widget,
// "dclick:N" double-clicks row N of a list, anything else clicks the button
// with that text.
void finish(ModernDialog &dialog, const QString &how)
{
    // With nothing focused, key clicks go to the dialog itself so they still reach its key
    // handling.
    QWidget *focused = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    // Ending through keys tests the dialog's default-button and Escape handling rather than
    // calling accept or reject directly.
    if (how == QLatin1String("Return")) {
        QTest::keyClick(focused, Qt::Key_Return);
    } else if (how == QLatin1String("Escape")) {
        QTest::keyClick(focused, Qt::Key_Escape);
    } else if (how.startsWith(QLatin1String("dclick:"))) {
        QListWidget *list = dialog.findChild<QListWidget *>();
        // mid(7) skips the seven characters of "dclick:", so "dclick:1" targets row 1. The click
        // lands at the centre of that row's rectangle.
        const QRect row = list->visualItemRect(list->item(how.mid(7).toInt()));
        // The platform's order: a click, then a press that it also reports as a double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    } else if (QPushButton *button = button_named(dialog, how)) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        // No button carries that text, so the dialog is closed with result -1. The blocking call
        // still returns, and the test does not hang on an open dialog.
        dialog.done(-1);
    }
}

// The value of `property` inside the rule whose selector is exactly `selector`.
QString declaration(const QString &sheet, const QString &selector, const QString &property)
{
    // The selector must be followed by " {" and a newline, and the check below requires it to
    // start a line. Searching "QFrame" therefore cannot match inside a longer selector such as "X
    // QFrame {", and "QPushButton" cannot match "QPushButton:hover {".
    const qsizetype start = sheet.indexOf(selector + QStringLiteral(" {\n"));
    // The placeholder text names what was missing, so a failed QCOMPARE shows it directly.
    if (start < 0 || (start > 0 && sheet.at(start - 1) != QLatin1Char('\n')))
        return QStringLiteral("<no rule %1>").arg(selector);
    // If the rule never closes, end is -1, and mid's negative length then takes the rest of the
    // sheet.
    const qsizetype end = sheet.indexOf(QLatin1Char('}'), start);
    // buttonStyle compares against this exact "<no border-color>" placeholder when a rule lacks
    // the property.
    QString value = QStringLiteral("<no %1>").arg(property);
    for (const QString &line : sheet.mid(start, end - start).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Matching "property: " keeps "border" from hitting "border-radius: ". For "  border: 1px
        // solid #3f3f46;", mid skips "border: " and chopped(1) drops the ';', giving "1px solid
        // #3f3f46". A later match overwrites an earlier one, so the last declaration in the rule
        // wins.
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
    // The shared list is cleared so each call returns only its own warnings. The previous handler
    // is put back afterward so later test output goes where it normally would.
    parse_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(record_parse_warnings);
    // A null sheet leaves the widget's own sheets in place, which is how the dialogs' built-in
    // sheets are checked. An empty but non-null string would clear the widget's sheet instead.
    if (!sheet.isNull())
        widget->setStyleSheet(sheet);
    widget->show();
    // Style sheets are applied when widgets are polished. Polishing every child and repainting
    // makes any parse complaint appear while the recording handler is still installed.
    widget->ensurePolished();
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->ensurePolished();
    widget->repaint();
    // Pending show and paint events are delivered here, before the handler is removed.
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    // Hidden again so widgets checked one after another do not stay on screen.
    widget->hide();
    return parse_warnings;
}

// A null theme removes the key, which the dialogs read as Dark (see look). An empty string is
// stored as a value and reads as light.
void use_theme(const QString &theme)
{
    if (theme.isNull())
        QSettings().remove(QStringLiteral("theme"));
    else
        QSettings().setValue(QStringLiteral("theme"), theme);
}

} // namespace

// Lets TextAnswer serve as a QTest column type and be passed through QFETCH.
Q_DECLARE_METATYPE(TextAnswer)

class TestModernDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs these slots in declaration order. initTestCase and cleanupTestCase wrap all the
    // others, and each `_data` slot feeds the slot of the same name.
    void initTestCase();
    void cleanupTestCase();

    void look_data();
    void look();
    void columnOrder_data();
    void columnOrder();
    void addButton_data();
    void addButton();

    void notices_data();
    void notices();
    void confirm_data();
    void confirm();
    void textQuestion_data();
    void textQuestion();
    void choice_data();
    void choice();
    void panelLookReachesTheList();
    void dangerConfirmDefaultsToCancel_data();
    void dangerConfirmDefaultsToCancel();
    void parentDeletedWhileOpen();
    void accessibleNames();

    void buttonStyle_data();
    void buttonStyle();
    void inputAndListStyles();
    void styleSheetsParse_data();
    void styleSheetsParse();
};

// Test mode sends QStandardPaths lookups to test locations. The organization and application names
// select the store that the default-constructed QSettings in use_theme reads and writes.
void TestModernDialogs::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
}

void TestModernDialogs::cleanupTestCase()
{
    // Removes the saved theme so it does not carry over to later runs.
    QSettings().clear();
}

// clang-format off
void TestModernDialogs::look_data()
{
    QTest::addColumn<QString>("theme"); // a null string: no saved theme
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("shadow_alpha");

    // The two lambdas hold the expected dark and light palettes. The shadow is stronger on dark
    // (alpha 100) than on light (alpha 40).
    const auto dark = [](const char *name, const QString &theme) {
        QTest::newRow(name) << theme << "#18181b" << "#3f3f46" << "#e4e4e7" << "#a1a1aa" << 100;
    };
    const auto light = [](const char *name, const QString &theme) {
        QTest::newRow(name) << theme << "#ffffff" << "#e4e4e7" << "#18181b" << "#52525b" << 40;
    };
    // Only the exact names Dark, Dracula and AnuPpuccin, or no saved theme at all, give the dark
    // look. Matching is case sensitive, and unknown or empty names fall to light.
    dark("nominal: Dark", QStringLiteral("Dark"));
    dark("nominal: Dracula is dark", QStringLiteral("Dracula"));
    dark("nominal: AnuPpuccin is dark", QStringLiteral("AnuPpuccin"));
    dark("nominal: no saved theme reads as Dark", QString());
    light("nominal: Light", QStringLiteral("Light"));
    light("robustness: unknown name reads as light", QStringLiteral("Solarized"));
    light("robustness: lower-case dark reads as light", QStringLiteral("dark"));
    light("robustness: empty name reads as light", QStringLiteral(""));
}
// clang-format on

void TestModernDialogs::look()
{
    QFETCH(QString, theme);
    QFETCH(QString, panel);
    QFETCH(QString, border);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, shadow_alpha);
    // Saved before the dialog is built, because the dialog reads the theme at construction.
    use_theme(theme);

    ModernDialog dialog(QStringLiteral("Título"), QStringLiteral("Mensaje"));
    // With no saved theme, the dialog reports "Dark".
    QCOMPARE(dialog.current_theme(), theme.isNull() ? QStringLiteral("Dark") : theme);
    // The window itself is frameless and transparent, so only the styled container panel and its
    // shadow are visible.
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));

    const QString panel_sheet = dialog.container()->styleSheet();
    // A rule for every frame: the frames inside the panel take its look too.
    const QString selector = QStringLiteral("QFrame");
    // The panel's colors are read as text from the container's own sheet, under the bare QFrame
    // selector.
    QCOMPARE(declaration(panel_sheet, selector, QStringLiteral("background-color")), panel);
    QCOMPARE(declaration(panel_sheet, selector, QStringLiteral("border")), QStringLiteral("1px solid ") + border);
    QCOMPARE(declaration(panel_sheet, selector, QStringLiteral("border-radius")), QStringLiteral("14px"));
    // The label sheets must start with exactly "color: <value>;" for the row's theme.
    QVERIFY(dialog.title_label()->styleSheet().startsWith(QStringLiteral("color: ") + title + QLatin1Char(';')));
    QVERIFY(dialog.msg_label()->styleSheet().startsWith(QStringLiteral("color: ") + message + QLatin1Char(';')));

    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(dialog.container()->graphicsEffect());
    QVERIFY(shadow);
    // The shadow is black, and only its alpha changes with the theme.
    QCOMPARE(shadow->color(), QColor(0, 0, 0, shadow_alpha));
    QCOMPARE(shadow->blurRadius(), 24.0);
    QCOMPARE(shadow->offset(), QPointF(0, 8));
    // The window clips its children, so the shadow needs a transparent margin below the panel.
    QVERIFY(dialog.layout()->contentsMargins().bottom() >= 8);

    // A theme change after the dialog is built leaves its look alone.
    use_theme(QStringLiteral("Light"));
    // The new button still gets the style of the theme captured at construction, not the Light
    // theme saved just before.
    QCOMPARE(dialog.add_button(QStringLiteral("Aceptar"), ButtonRole::Primary)->styleSheet(),
             button_style(theme.isNull() ? QStringLiteral("Dark") : theme, ButtonRole::Primary));
}

// clang-format off
void TestModernDialogs::columnOrder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("column"); // what content_layout holds, top to bottom

    // Each list names what content_layout holds from top to bottom. An empty title or message
    // drops that entry rather than leaving an empty label.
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

void TestModernDialogs::columnOrder()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QStringList, column);

    std::unique_ptr<ModernDialog> dialog;
    // Each kind is built through its own constructor and handled through the ModernDialog base.
    // The selection gets a single item so its list exists.
    if (kind == QLatin1String("input"))
        dialog = std::make_unique<ModernInput>(title, message);
    else if (kind == QLatin1String("selection"))
        dialog = std::make_unique<ModernSelection>(title, message, QStringList{QStringLiteral("a")});
    else
        dialog = std::make_unique<ModernDialog>(title, message);

    // A label exists only when its text is non-empty; otherwise the accessor returns null.
    QCOMPARE(dialog->title_label() != nullptr, !title.isEmpty());
    QCOMPARE(dialog->msg_label() != nullptr, !message.isEmpty());
    if (dialog->msg_label())
        QVERIFY(dialog->msg_label()->wordWrap());

    QStringList seen;
    // Each layout item is classified by pointer identity or widget type. Anything unexpected
    // becomes "?", so it shows up in the compared list.
    for (int i = 0; i < dialog->content_layout()->count(); ++i) {
        QLayoutItem *item = dialog->content_layout()->itemAt(i);
        // The button row is a nested layout, so it is found through item->layout(), not through a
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
void TestModernDialogs::addButton_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("with_callback");
    // A callback button neither accepts nor rejects, so the result stays at the -1 set before the
    // click.
    QTest::addColumn<int>("result"); // -1: still open

    QTest::newRow("nominal: primary accepts") << "primary" << false << int(QDialog::Accepted);
    QTest::newRow("nominal: danger accepts") << "danger" << false << int(QDialog::Accepted);
    QTest::newRow("nominal: normal rejects") << "normal" << false << int(QDialog::Rejected);
    QTest::newRow("nominal: a callback replaces closing") << "primary" << true << -1;
}
// clang-format on

void TestModernDialogs::addButton()
{
    QFETCH(QString, role);
    QFETCH(bool, with_callback);
    QFETCH(int, result);
    use_theme(QStringLiteral("Dark"));

    ModernDialog dialog(QStringLiteral("T"), QString());
    int calls = 0;
    // Both overloads are checked. With a callback, clicking runs it instead of closing the dialog.
    QPushButton *button = with_callback
        ? dialog.add_button(QStringLiteral("Hacer"), role_named(role), [&calls] { ++calls; })
        : dialog.add_button(QStringLiteral("Hacer"), role_named(role));
    QCOMPARE(buttons_of(dialog), QList<QPushButton *>{button});
    // The height is pinned to 34 through equal minimum and maximum.
    QCOMPARE(button->height(), 34);
    QCOMPARE(button->minimumHeight(), 34);
    QCOMPARE(button->maximumHeight(), 34);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(button->styleSheet(), button_style(QStringLiteral("Dark"), role_named(role)));

    dialog.show();
    // Without this, a dialog that never closed would report the default result 0, which equals
    // Rejected and could not be told apart from a normal button's click.
    dialog.setResult(-1);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(dialog.result(), result);
    // The dialog stays visible exactly when the click did not end it.
    QCOMPARE(dialog.isVisible(), result == -1);
    QCOMPARE(calls, with_callback ? 1 : 0);
}

// clang-format off
void TestModernDialogs::notices_data()
{
    QTest::addColumn<bool>("alert");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("finish_with");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("role");

    // An info has one primary "Aceptar" button, and an alert one danger "Cerrar" button. Return
    // and Escape must also close either kind.
    QTest::newRow("nominal: info closes with Aceptar") << false << "Dark" << "Aceptar" << "Aceptar" << "primary";
    QTest::newRow("nominal: alert closes with Cerrar") << true << "Light" << "Cerrar" << "Cerrar" << "danger";
    QTest::newRow("nominal: Return closes an info") << false << "Light" << "Return" << "Aceptar" << "primary";
    QTest::newRow("robustness: Escape closes an alert") << true << "Dracula" << "Escape" << "Cerrar" << "danger";
}
// clang-format on

void TestModernDialogs::notices()
{
    QFETCH(bool, alert);
    QFETCH(QString, theme);
    QFETCH(QString, finish_with);
    QFETCH(QString, button);
    QFETCH(QString, role);
    use_theme(theme);

    QStringList texts;
    QString sheet;
    QString message;
    // Everything is read while the dialog is open, because it is gone by the time show returns.
    when_open<ModernDialog>([&](ModernDialog &dialog) {
        for (QPushButton *b : buttons_of(dialog))
            texts << b->text();
        // value(0) gives nullptr for an empty row, so the sheet then stays null and the comparison
        // fails.
        sheet = buttons_of(dialog).value(0) ? buttons_of(dialog).value(0)->styleSheet() : QString();
        message = dialog.msg_label() ? dialog.msg_label()->text() : QString();
        finish(dialog, finish_with);
    });
    // Built with no parent through the static helpers, which block until the dialog is closed.
    if (alert)
        ModernAlert::show(nullptr, QStringLiteral("Error"), QStringLiteral("No se pudo guardar."));
    else
        ModernInfo::show(nullptr, QStringLiteral("Éxito"), QStringLiteral("Nota exportada."));

    QCOMPARE(texts, QStringList{button});
    QCOMPARE(sheet, button_style(theme, role_named(role)));
    QCOMPARE(message, alert ? QStringLiteral("No se pudo guardar.") : QStringLiteral("Nota exportada."));
    // After show returns, no modal dialog is left open.
    QVERIFY(!QApplication::activeModalWidget());
}

// clang-format off
void TestModernDialogs::confirm_data()
{
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("finish_with");
    QTest::addColumn<bool>("expected");

    // Empty yes and no select the three-argument overload, whose buttons read "Sí" and "Cancelar".
    QTest::newRow("nominal: Sí accepts") << "" << "" << "Sí" << true;
    QTest::newRow("nominal: Cancelar rejects") << "" << "" << "Cancelar" << false;
    QTest::newRow("nominal: own button texts") << "Eliminar" << "Conservar" << "Eliminar" << true;
    QTest::newRow("nominal: Return answers yes") << "" << "" << "Return" << true;
    QTest::newRow("robustness: Escape answers no") << "Eliminar" << "Conservar" << "Escape" << false;
}
// clang-format on

void TestModernDialogs::confirm()
{
    QFETCH(QString, yes);
    QFETCH(QString, no);
    QFETCH(QString, finish_with);
    QFETCH(bool, expected);
    use_theme(QStringLiteral("AnuPpuccin"));

    QStringList texts;
    QStringList sheets;
    when_open<ModernConfirm>([&](ModernConfirm &dialog) {
        for (QPushButton *b : buttons_of(dialog)) {
            texts << b->text();
            sheets << b->styleSheet();
        }
        finish(dialog, finish_with);
    });
    // The overload is chosen by the row, so both the default and the custom button texts are
    // tested.
    const bool answer = yes.isEmpty()
        ? ModernConfirm::show(nullptr, QStringLiteral("Eliminar"), QStringLiteral("¿Seguro?"))
        : ModernConfirm::show(nullptr, QStringLiteral("Eliminar"), QStringLiteral("¿Seguro?"), yes, no);
    QCOMPARE(answer, expected);
    // Left to right: the no button first, then the yes button.
    QCOMPARE(texts,
             (QStringList{no.isEmpty() ? QStringLiteral("Cancelar") : no, yes.isEmpty() ? QStringLiteral("Sí") : yes}));
    // The no button is styled Normal and the yes button Primary, in the theme saved above.
    QCOMPARE(sheets,
             (QStringList{button_style(QStringLiteral("AnuPpuccin"), ButtonRole::Normal),
                          button_style(QStringLiteral("AnuPpuccin"), ButtonRole::Primary)}));
}

// clang-format off
void TestModernDialogs::textQuestion_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("finish_with");
    QTest::addColumn<TextAnswer>("expected");

    // The answer keeps surrounding spaces, so callers that want trimmed text must trim it
    // themselves.
    QTest::newRow("nominal: typed text comes back untrimmed")
        << "" << "  hola " << "Return" << TextAnswer{QStringLiteral("  hola "), true};
    QTest::newRow("nominal: unchanged initial text") << "Mi nota" << "" << "Return" << TextAnswer{QStringLiteral("Mi nota"), true};
    // "Nota" opens selected, so typing "Diario" replaces it instead of appending to it.
    QTest::newRow("nominal: the initial text opens selected, typing replaces it")
        << "Nota" << "Diario" << "Aceptar" << TextAnswer{QStringLiteral("Diario"), true};
    QTest::newRow("nominal: accepting an empty field") << "" << "" << "Aceptar" << TextAnswer{QString(), true};
    // Cancelling yields the default TextAnswer even though text was typed.
    QTest::newRow("robustness: Escape drops the typed text") << "Mi nota" << "abc" << "Escape" << TextAnswer{};
    QTest::newRow("robustness: Cancelar drops the typed text") << "" << "abc" << "Cancelar" << TextAnswer{};
}
// clang-format on

void TestModernDialogs::textQuestion()
{
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(QString, finish_with);
    QFETCH(TextAnswer, expected);
    use_theme(QStringLiteral("Light"));

    bool field_has_focus = false;
    QString label;
    when_open<ModernInput>([&](ModernInput &dialog) {
        // The field must hold focus on opening. Typing is sent to the focused widget, so wrong
        // focus would also break the text check.
        field_has_focus = dialog.focusWidget() == dialog.input();
        label = dialog.msg_label() ? dialog.msg_label()->text() : QString();
        QTest::keyClicks(dialog.focusWidget(), typed);
        finish(dialog, finish_with);
    });
    const TextAnswer answer
        = ModernInput::get_text(nullptr, QStringLiteral("Nueva nota"), QStringLiteral("Nombre:"), initial);
    QCOMPARE(answer.text, expected.text);
    QCOMPARE(answer.ok, expected.ok);
    QVERIFY(field_has_focus);
    QCOMPARE(label, QStringLiteral("Nombre:"));
}

// clang-format off
void TestModernDialogs::choice_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("finish_with");
    QTest::addColumn<int>("starting_row");
    QTest::addColumn<TextAnswer>("expected");

    // Three rows, 0 to 2; the rows below pass current values inside and outside that range.
    const QStringList formats{QStringLiteral("PDF"), QStringLiteral("ODT"), QStringLiteral("DOCX")};
    QTest::newRow("nominal: first row by default") << formats << 0 << "Seleccionar" << 0 << TextAnswer{"PDF", true};
    QTest::newRow("nominal: given row accepted") << formats << 2 << "Seleccionar" << 2 << TextAnswer{"DOCX", true};
    QTest::newRow("nominal: Return accepts the current row") << formats << 1 << "Return" << 1 << TextAnswer{"ODT", true};
    // The double-click on row 1 decides the answer even though row 0 was current.
    QTest::newRow("nominal: double-click returns that row") << formats << 0 << "dclick:1" << 0 << TextAnswer{"ODT", true};
    // A current row of 3 is past the last index 2, so no row is current and accepting returns the
    // default answer.
    QTest::newRow("robustness: row past the end leaves none current")
        << formats << 3 << "Seleccionar" << -1 << TextAnswer{};
    QTest::newRow("robustness: negative row leaves none current") << formats << -1 << "Return" << -1 << TextAnswer{};
    // With no items there is no row to select, so even Seleccionar returns the default answer.
    QTest::newRow("robustness: empty list") << QStringList{} << 0 << "Seleccionar" << -1 << TextAnswer{};
    QTest::newRow("robustness: Escape gives no row") << formats << 1 << "Escape" << 1 << TextAnswer{};
    QTest::newRow("robustness: Cancelar gives no row") << formats << 1 << "Cancelar" << 1 << TextAnswer{};
}
// clang-format on

void TestModernDialogs::choice()
{
    QFETCH(QStringList, items);
    QFETCH(int, current);
    QFETCH(QString, finish_with);
    QFETCH(int, starting_row);
    QFETCH(TextAnswer, expected);
    use_theme(QStringLiteral("Dark"));

    // Starting at -2 keeps "callback never ran" apart from -1, "no current row".
    int row_when_shown = -2;
    bool list_has_focus = false;
    QStringList shown_items;
    when_open<ModernSelection>([&](ModernSelection &dialog) {
        QListWidget *list = dialog.list_widget();
        // Taking the keyboard focus must not pick a row on its own.
        list->setFocus(Qt::TabFocusReason);
        // Compared against the application-wide focus widget, so the focus really landed on the
        // list.
        list_has_focus = QApplication::focusWidget() == list;
        row_when_shown = list->currentRow();
        for (int i = 0; i < list->count(); ++i)
            shown_items << list->item(i)->text();
        finish(dialog, finish_with);
    });
    const TextAnswer answer
        = ModernSelection::get_item(nullptr, QStringLiteral("Exportar"), QStringLiteral("Formato:"), items, current);
    QVERIFY(list_has_focus);
    QCOMPARE(row_when_shown, starting_row);
    QCOMPARE(shown_items, items);
    QCOMPARE(answer.text, expected.text);
    QCOMPARE(answer.ok, expected.ok);
}

void TestModernDialogs::panelLookReachesTheList()
{
    use_theme(QStringLiteral("Dark"));
    ModernSelection dialog(QStringLiteral("Exportar"), QStringLiteral("Formato:"), {QStringLiteral("PDF")});
    dialog.show();
    // Waiting for exposure means the styles are applied and painted before the grab.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The list's frame is drawn with the panel's border and background.
    const QImage list = dialog.list_widget()->grab().toImage();
    // Column 0 at half height lies on the list's 1px border, and a point 8px above the bottom
    // centre lies inside the list's background. These must match the dark panel's border and fill.
    QCOMPARE(list.pixelColor(0, list.height() / 2), QColor(QStringLiteral("#3f3f46")));
    QCOMPARE(list.pixelColor(list.width() / 2, list.height() - 8), QColor(QStringLiteral("#18181b")));
}

// clang-format off
void TestModernDialogs::dangerConfirmDefaultsToCancel_data()
{
    QTest::addColumn<bool>("danger");
    QTest::addColumn<bool>("accepted"); // what Return answers
    QTest::newRow("nominal: Return confirms a plain question") << false << true;
    QTest::newRow("nominal: Return answers no to a dangerous one") << true << false;
}
// clang-format on

void TestModernDialogs::dangerConfirmDefaultsToCancel()
{
    QFETCH(bool, danger);
    QFETCH(bool, accepted);
    // The confirm role decides the default button: with Danger, Return rejects; with Primary, it
    // accepts.
    ModernConfirm dialog(QStringLiteral("Eliminar"), QStringLiteral("¿Seguro?"), QStringLiteral("Sí"),
                         QStringLiteral("Cancelar"), nullptr, danger ? ButtonRole::Danger : ButtonRole::Primary);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Return is sent to the dialog itself, not to a particular button.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestModernDialogs::parentDeletedWhileOpen()
{
    // Heap-allocated because the callback deletes it while get_text is still blocking.
    auto *parent = new QWidget;
    parent->show();
    when_open<ModernInput>([parent](ModernInput &dialog) {
        QTest::keyClicks(dialog.input(), QStringLiteral("texto"));
        delete parent; // takes the open dialog with it
    });
    // Even though text was typed, the dialog's destruction gives an empty, not-ok answer.
    const TextAnswer answer = ModernInput::get_text(parent, QStringLiteral("T"), QStringLiteral("L"));
    QCOMPARE(answer.text, QString());
    QVERIFY(!answer.ok);
}

void TestModernDialogs::accessibleNames()
{
    ModernInput input(QStringLiteral("T"), QStringLiteral("L"));
    // The field and the list carry fixed accessible names, whatever the labels say.
    QCOMPARE(input.input()->accessibleName(), QStringLiteral("Texto"));
    ModernSelection selection(QStringLiteral("T"), QStringLiteral("L"), {QStringLiteral("a")});
    QCOMPARE(selection.list_widget()->accessibleName(), QStringLiteral("Opciones"));
    ModernConfirm confirm(QStringLiteral("T"), QStringLiteral("L"), QStringLiteral("Borrar"));
    // On every dialog kind, each button's accessible name equals its text.
    for (const ModernDialog *dialog : std::initializer_list<const ModernDialog *>{&input, &selection, &confirm}) {
        for (const QPushButton *button : buttons_of(*dialog))
            QCOMPARE(button->accessibleName(), button->text());
    }
}

// clang-format off
void TestModernDialogs::buttonStyle_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("hover");
    QTest::addColumn<QString>("pressed");

    // Primary and danger buttons are borderless with white 600-weight text. Normal buttons are
    // bordered and use weight 500.
    QTest::newRow("nominal: dark primary") << "Dark" << "primary" << "#3b82f6" << "white" << "none" << "600" << "#2563eb" << "#1d4ed8";
    QTest::newRow("nominal: Dracula danger") << "Dracula" << "danger" << "#ef4444" << "white" << "none" << "600" << "#dc2626" << "#b91c1c";
    QTest::newRow("nominal: AnuPpuccin normal") << "AnuPpuccin" << "normal" << "#27272a" << "#e4e4e7" << "1px solid #3f3f46" << "500" << "#3f3f46" << "#52525b";
    QTest::newRow("nominal: light primary") << "Light" << "primary" << "#2563eb" << "white" << "none" << "600" << "#1d4ed8" << "#1e40af";
    QTest::newRow("nominal: light danger") << "Light" << "danger" << "#dc2626" << "white" << "none" << "600" << "#b91c1c" << "#991b1b";
    QTest::newRow("nominal: light normal") << "Light" << "normal" << "#ffffff" << "#18181b" << "1px solid #e4e4e7" << "500" << "#f4f4f5" << "#e4e4e7";
    // Case matters here too: "dark" gets the light primary colors.
    QTest::newRow("robustness: lower-case dark reads as light") << "dark" << "primary" << "#2563eb" << "white" << "none" << "600" << "#1d4ed8" << "#1e40af";
}
// clang-format on

void TestModernDialogs::buttonStyle()
{
    QFETCH(QString, theme);
    QFETCH(QString, role);
    QFETCH(QString, background);
    QFETCH(QString, text);
    QFETCH(QString, border);
    QFETCH(QString, weight);
    QFETCH(QString, hover);
    QFETCH(QString, pressed);

    // The sheet is built directly, without creating any dialog.
    const QString sheet = button_style(theme, role_named(role));
    const QString button = QStringLiteral("QPushButton");
    QCOMPARE(declaration(sheet, button, QStringLiteral("background-color")), background);
    QCOMPARE(declaration(sheet, button, QStringLiteral("color")), text);
    QCOMPARE(declaration(sheet, button, QStringLiteral("border")), border);
    QCOMPARE(declaration(sheet, button, QStringLiteral("font-weight")), weight);
    // Radius, padding and minimum height are the same for every theme and role.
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

void TestModernDialogs::inputAndListStyles()
{
    // The field style does not depend on the theme: Dark, Light and an unknown name all give the
    // same sheet.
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
    // The three dark-family themes share one selected-row color, and every other name, including
    // "dark" and the empty string, shares the other one.
    for (const char *theme : {"Dark", "Dracula", "AnuPpuccin"})
        QCOMPARE(declaration(list_style(QLatin1String(theme)), selected, QStringLiteral("background-color")),
                 QStringLiteral("#3b82f6"));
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
void TestModernDialogs::styleSheetsParse_data()
{
    QTest::addColumn<QString>("theme");
    // addRow formats each row name with the theme, as in "nominal: Dark".
    for (const char *theme : {"Dark", "Light", "Dracula", "AnuPpuccin"})
        QTest::addRow("nominal: %s", theme) << QString::fromLatin1(theme);
    QTest::newRow("robustness: unknown theme") << "Solarized";
}
// clang-format on

void TestModernDialogs::styleSheetsParse()
{
    QFETCH(QString, theme);
    use_theme(theme);

    // The dialogs are owned here and deleted when the vector goes out of scope, at the end of each
    // row.
    std::vector<std::unique_ptr<QWidget>> widgets;
    widgets.push_back(std::make_unique<ModernInfo>(QStringLiteral("T"), QStringLiteral("M")));
    widgets.push_back(std::make_unique<ModernAlert>(QStringLiteral("T"), QStringLiteral("M")));
    widgets.push_back(std::make_unique<ModernConfirm>(QStringLiteral("T"), QStringLiteral("M")));
    widgets.push_back(std::make_unique<ModernInput>(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("x")));
    widgets.push_back(std::make_unique<ModernSelection>(QStringLiteral("T"), QStringLiteral("M"),
                                                        QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    for (const auto &widget : widgets) {
        // No sheet is passed, so each dialog's own sheets, set while it was built, are the ones
        // checked.
        const QStringList warnings = style_warnings(widget.get());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }
    for (const ButtonRole role : {ButtonRole::Primary, ButtonRole::Danger, ButtonRole::Normal}) {
        QPushButton button(QStringLiteral("B"));
        // Each role's sheet is applied to a bare button, so any warning comes from button_style
        // alone.
        const QStringList warnings = style_warnings(&button, button_style(theme, role));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }

    // The harness itself notices a broken sheet.
    QPushButton broken;
    // Dropping the last three characters must produce at least one warning, which shows that
    // complaints really reach parse_warnings.
    QVERIFY(!style_warnings(&broken, button_style(theme).chopped(3)).isEmpty());
}

// Creates the QApplication needed by the widgets and runs every private slot.
QTEST_MAIN(TestModernDialogs)
#include "test_modern_dialogs.moc"
