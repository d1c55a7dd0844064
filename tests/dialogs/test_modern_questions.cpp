/*
 * Drives each modern dialog through the static calls a caller uses (show, get_text, get_item) and
 * checks what it shows and what it returns. Each data-driven test registers a callback with
 * when_open, switches theme with use_theme, and then makes the blocking call. The callback reads
 * the open dialog's buttons, label, field or list, and ends it through finish. Finish plays a
 * button click, Return, Escape or a list double-click. Once the call returns, the test compares
 * the collected values and the answer with the row's expectations, including the button style
 * sheets against button_style for the expected role. QStandardPaths test mode is on for the whole
 * run, and QSettings is cleared once all cases end.
 */
#include "dialogs/modern_alert.h"
#include "dialogs/modern_confirm.h"
#include "dialogs/modern_dialog.h"
#include "dialogs/modern_info.h"
#include "dialogs/modern_input.h"
#include "dialogs/modern_selection.h"
#include "theme/style.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "support/modern_dialog_parts.h"
#include "support/when_open.h"

#include <initializer_list>

namespace {

// Returns the first button from buttons_of whose text matches exactly, or null when none does;
// finish relies on the null to reach its done(-1) fallback.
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
    // Keys go to the focused child so the widget that handles Return or Escape sees them as a
    // user's key would; with nothing focused, the dialog itself receives them.
    QWidget *focused = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    if (how == QLatin1String("Return")) {
        QTest::keyClick(focused, Qt::Key_Return);
    } else if (how == QLatin1String("Escape")) {
        QTest::keyClick(focused, Qt::Key_Escape);
    } else if (how.startsWith(QLatin1String("dclick:"))) {
        QListWidget *list = dialog.findChild<QListWidget *>();
        // mid(7) skips the seven characters of "dclick:", so "dclick:1" targets row 1 and the
        // gesture lands on the centre of that row's rectangle.
        const QRect row = list->visualItemRect(list->item(how.mid(7).toInt()));
        // The platform's order: a click, then a press that it also reports as a double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        // The release completes the press, so the list sees a finished gesture rather than a
        // button still held down.
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    } else if (QPushButton *button = button_named(dialog, how)) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        // A text that names no button ends the dialog with result -1, so a wrong button text shows
        // up as a failed comparison instead of a dialog left open.
        dialog.done(-1);
    }
}

} // namespace

// Registers TextAnswer with the meta-type system so it can be a test-data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(TextAnswer)

// The modern dialogs as questions asked from code: what each shows, how the
// user answers it (buttons, Return, Escape, a double-click) and what the
// caller gets back.
class TestModernQuestions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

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
};

// Test mode moves the standard locations away from the user's own, and the organization and
// application names decide which QSettings store a default-constructed QSettings opens.
void TestModernQuestions::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
}

void TestModernQuestions::cleanupTestCase()
{
    // Uses the names set in initTestCase, so this clears the same store the dialogs could have
    // written to during the run.
    QSettings().clear();
}

// clang-format off
void TestModernQuestions::notices_data()
{
    // Each row picks info or alert, a theme, how to close it, the single button text expected and
    // the role name whose style that button must carry.
    QTest::addColumn<bool>("alert");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("finish_with");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("role");

    QTest::newRow("nominal: info closes with Aceptar") << false << "Dark" << "Aceptar" << "Aceptar" << "primary";
    QTest::newRow("nominal: alert closes with Cerrar") << true << "Light" << "Cerrar" << "Cerrar" << "danger";
    QTest::newRow("nominal: Return closes an info") << false << "Light" << "Return" << "Aceptar" << "primary";
    QTest::newRow("robustness: Escape closes an alert") << true << "Dracula" << "Escape" << "Cerrar" << "danger";
}
// clang-format on

void TestModernQuestions::notices()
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
    when_open<ModernDialog>([&](ModernDialog &dialog) {
        for (QPushButton *b : buttons_of(dialog))
            texts << b->text();
        // Only the first button's sheet is kept; the texts comparison below already proves it is
        // the only button.
        sheet = buttons_of(dialog).value(0) ? buttons_of(dialog).value(0)->styleSheet() : QString();
        message = dialog.msg_label() ? dialog.msg_label()->text() : QString();
        finish(dialog, finish_with);
    });
    // The comparisons below read values the callback collected, so the callback has to have run
    // and closed the dialog before show returns.
    if (alert)
        ModernAlert::show(nullptr, QStringLiteral("Error"), QStringLiteral("No se pudo guardar."));
    else
        ModernInfo::show(nullptr, QStringLiteral("Éxito"), QStringLiteral("Nota exportada."));

    QCOMPARE(texts, QStringList{button});
    QCOMPARE(sheet, button_style(theme, role_named(role)));
    QCOMPARE(message, alert ? QStringLiteral("No se pudo guardar.") : QStringLiteral("Nota exportada."));
    // No remaining modal widget confirms that the notice really closed, whichever way the row
    // ended it.
    QVERIFY(!QApplication::activeModalWidget());
}

// clang-format off
void TestModernQuestions::confirm_data()
{
    // Empty yes and no make the test call the three-argument show, so the default texts are
    // checked; non-empty values are passed as the caller's own texts.
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("finish_with");
    QTest::addColumn<bool>("expected");

    QTest::newRow("nominal: Sí accepts") << "" << "" << "Sí" << true;
    QTest::newRow("nominal: Cancelar rejects") << "" << "" << "Cancelar" << false;
    QTest::newRow("nominal: own button texts") << "Eliminar" << "Conservar" << "Eliminar" << true;
    QTest::newRow("nominal: Return answers yes") << "" << "" << "Return" << true;
    QTest::newRow("robustness: Escape answers no") << "Eliminar" << "Conservar" << "Escape" << false;
}
// clang-format on

void TestModernQuestions::confirm()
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
    const bool answer = yes.isEmpty()
        ? ModernConfirm::show(nullptr, QStringLiteral("Eliminar"), QStringLiteral("¿Seguro?"))
        : ModernConfirm::show(nullptr, QStringLiteral("Eliminar"), QStringLiteral("¿Seguro?"), yes, no);
    QCOMPARE(answer, expected);
    // Buttons appear no first, then yes, with defaults filled in: the "own button texts" row
    // expects {Conservar, Eliminar}, the others {Cancelar, Sí}.
    QCOMPARE(texts,
             (QStringList{no.isEmpty() ? QStringLiteral("Cancelar") : no, yes.isEmpty() ? QStringLiteral("Sí") : yes}));
    // The no button carries the Normal role style and the yes button the Primary role style,
    // whatever texts they show.
    QCOMPARE(sheets,
             (QStringList{button_style(QStringLiteral("AnuPpuccin"), ButtonRole::Normal),
                          button_style(QStringLiteral("AnuPpuccin"), ButtonRole::Primary)}));
}

// clang-format off
void TestModernQuestions::textQuestion_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("finish_with");
    QTest::addColumn<TextAnswer>("expected");

    // Text typed with leading and trailing spaces must come back exactly as typed.
    QTest::newRow("nominal: typed text comes back untrimmed")
        << "" << "  hola " << "Return" << TextAnswer{QStringLiteral("  hola "), true};
    QTest::newRow("nominal: unchanged initial text") << "Mi nota" << "" << "Return" << TextAnswer{QStringLiteral("Mi nota"), true};
    QTest::newRow("nominal: the initial text opens selected, typing replaces it")
        << "Nota" << "Diario" << "Aceptar" << TextAnswer{QStringLiteral("Diario"), true};
    QTest::newRow("nominal: accepting an empty field") << "" << "" << "Aceptar" << TextAnswer{QString(), true};
    QTest::newRow("robustness: Escape drops the typed text") << "Mi nota" << "abc" << "Escape" << TextAnswer{};
    QTest::newRow("robustness: Cancelar drops the typed text") << "" << "abc" << "Cancelar" << TextAnswer{};
}
// clang-format on

void TestModernQuestions::textQuestion()
{
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(QString, finish_with);
    QFETCH(TextAnswer, expected);
    use_theme(QStringLiteral("Light"));

    bool field_has_focus = false;
    QString label;
    when_open<ModernInput>([&](ModernInput &dialog) {
        // Focus is read before any typing, so this records where the dialog puts focus on opening.
        field_has_focus = dialog.focusWidget() == dialog.input();
        label = dialog.msg_label() ? dialog.msg_label()->text() : QString();
        // Keys go to the focused field. In the "opens selected" row, typing "Diario" over a
        // selected "Nota" replaces it, giving "Diario".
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
void TestModernQuestions::choice_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("finish_with");
    // starting_row is the row current when the list first takes focus, -1 when none; expected is
    // what get_item must return.
    QTest::addColumn<int>("starting_row");
    QTest::addColumn<TextAnswer>("expected");

    const QStringList formats{QStringLiteral("PDF"), QStringLiteral("ODT"), QStringLiteral("DOCX")};
    QTest::newRow("nominal: first row by default") << formats << 0 << "Seleccionar" << 0 << TextAnswer{"PDF", true};
    QTest::newRow("nominal: given row accepted") << formats << 2 << "Seleccionar" << 2 << TextAnswer{"DOCX", true};
    QTest::newRow("nominal: Return accepts the current row") << formats << 1 << "Return" << 1 << TextAnswer{"ODT", true};
    // Row 0 is current, but double-clicking row 1 returns "ODT", so the clicked row wins over the
    // current one.
    QTest::newRow("nominal: double-click returns that row") << formats << 0 << "dclick:1" << 0 << TextAnswer{"ODT", true};
    // Row 3 of three items lies past the end, so no row is current and accepting yields the
    // default answer.
    QTest::newRow("robustness: row past the end leaves none current")
        << formats << 3 << "Seleccionar" << -1 << TextAnswer{};
    QTest::newRow("robustness: negative row leaves none current") << formats << -1 << "Return" << -1 << TextAnswer{};
    QTest::newRow("robustness: empty list") << QStringList{} << 0 << "Seleccionar" << -1 << TextAnswer{};
    QTest::newRow("robustness: Escape gives no row") << formats << 1 << "Escape" << 1 << TextAnswer{};
    QTest::newRow("robustness: Cancelar gives no row") << formats << 1 << "Cancelar" << 1 << TextAnswer{};
}
// clang-format on

void TestModernQuestions::choice()
{
    QFETCH(QStringList, items);
    QFETCH(int, current);
    QFETCH(QString, finish_with);
    QFETCH(int, starting_row);
    QFETCH(TextAnswer, expected);
    use_theme(QStringLiteral("Dark"));

    // -2 stays only if the callback never ran, keeping it apart from -1, which means no current
    // row.
    int row_when_shown = -2;
    bool list_has_focus = false;
    QStringList shown_items;
    when_open<ModernSelection>([&](ModernSelection &dialog) {
        QListWidget *list = dialog.list_widget();
        // Taking the keyboard focus must not pick a row on its own.
        list->setFocus(Qt::TabFocusReason);
        list_has_focus = QApplication::focusWidget() == list;
        // Read after the focus change, so it shows whether taking focus picked a row.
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

void TestModernQuestions::panelLookReachesTheList()
{
    use_theme(QStringLiteral("Dark"));
    // Built directly rather than through get_item, so it can be shown without a modal loop and
    // grabbed as an image.
    ModernSelection dialog(QStringLiteral("Exportar"), QStringLiteral("Formato:"), {QStringLiteral("PDF")});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The list's frame is drawn with the panel's border and background.
    const QImage list = dialog.list_widget()->grab().toImage();
    // The left edge at mid-height samples the frame's border colour; the next check samples 8
    // pixels above the bottom, in the middle, for the background.
    QCOMPARE(list.pixelColor(0, list.height() / 2), QColor(QStringLiteral("#3f3f46")));
    QCOMPARE(list.pixelColor(list.width() / 2, list.height() - 8), QColor(QStringLiteral("#18181b")));
}

// clang-format off
void TestModernQuestions::dangerConfirmDefaultsToCancel_data()
{
    QTest::addColumn<bool>("danger");
    QTest::addColumn<bool>("accepted"); // what Return answers
    QTest::newRow("nominal: Return confirms a plain question") << false << true;
    QTest::newRow("nominal: Return answers no to a dangerous one") << true << false;
}
// clang-format on

void TestModernQuestions::dangerConfirmDefaultsToCancel()
{
    QFETCH(bool, danger);
    QFETCH(bool, accepted);
    // The last argument selects the yes button's role: Danger for the risky question, Primary for
    // the plain one.
    ModernConfirm dialog(QStringLiteral("Eliminar"), QStringLiteral("¿Seguro?"), QStringLiteral("Sí"),
                         QStringLiteral("Cancelar"), nullptr, danger ? ButtonRole::Danger : ButtonRole::Primary);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Return on a QDialog activates its default button, so the result shows which button is the
    // default for each role.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestModernQuestions::parentDeletedWhileOpen()
{
    // Allocated on the heap because the callback deletes it while the dialog is still open.
    auto *parent = new QWidget;
    parent->show();
    when_open<ModernInput>([parent](ModernInput &dialog) {
        QTest::keyClicks(dialog.input(), QStringLiteral("texto"));
        delete parent; // takes the open dialog with it
    });
    // Even though "texto" was typed, the answer must be empty with ok false once the parent's
    // deletion has taken the dialog away.
    const TextAnswer answer = ModernInput::get_text(parent, QStringLiteral("T"), QStringLiteral("L"));
    QCOMPARE(answer.text, QString());
    QVERIFY(!answer.ok);
}

void TestModernQuestions::accessibleNames()
{
    ModernInput input(QStringLiteral("T"), QStringLiteral("L"));
    QCOMPARE(input.input()->accessibleName(), QStringLiteral("Texto"));
    ModernSelection selection(QStringLiteral("T"), QStringLiteral("L"), {QStringLiteral("a")});
    QCOMPARE(selection.list_widget()->accessibleName(), QStringLiteral("Opciones"));
    ModernConfirm confirm(QStringLiteral("T"), QStringLiteral("L"), QStringLiteral("Borrar"));
    // Every button of each of the three dialogs must expose its visible text as its accessible
    // name.
    for (const ModernDialog *dialog : std::initializer_list<const ModernDialog *>{&input, &selection, &confirm}) {
        for (const QPushButton *button : buttons_of(*dialog))
            QCOMPARE(button->accessibleName(), button->text());
    }
}

QTEST_MAIN(TestModernQuestions)
#include "test_modern_questions.moc"
