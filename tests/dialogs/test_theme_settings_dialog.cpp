/*
 * Drives ThemeSettingsDialog through its public steps against a temporary vault's ConfigManager
 * and the process-wide AppSettings. The colour and file pickers are replaced by lambdas, and
 * message boxes are answered by DialogAnswers. Each test builds its own vault and dialog, reads
 * the dialog's working copy through values(), and then checks what reached AppSettings and the
 * config file on disk. describe flattens the five theme fields into one string so a whole state is
 * compared at once. init puts AppSettings back to a known theme before every test, because every
 * dialog reads and writes that shared state.
 */
#include "base/app_settings.h"
#include "dialogs/theme_settings_dialog.h"
#include "storage/config_manager.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/vault_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Looks the dialog's colour buttons up by accessible name, not by position among the children;
// returns nullptr when no button carries that name.
QPushButton *button_with(const QWidget &dialog, const QString &accessible_name)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->accessibleName() == accessible_name)
            return button;
    }
    return nullptr;
}

// "theme editor sidebar text global", "-" for no colour.
QString describe(const ThemeValues &values)
{
    // Fields print in a fixed order with "-" for an empty colour, e.g. theme Dracula with only the
    // text colour #abcdef gives "Dracula - - #abcdef -".
    auto shown = [](const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; };
    return QStringList({values.theme, shown(values.editor_bg), shown(values.sidebar_bg), shown(values.text_color),
                        shown(values.global_bg)})
        .join(QLatin1Char(' '));
}

} // namespace

// The theme dialog edits copies of the vault's theme settings until they
// are saved to both stores; theme files go out and come back whole.
class TestThemeSettingsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void buttonText_data();
    void buttonText();
    void startsFromTheVault();
    void saveWritesBothStores();
    void saveFailureIsShown();
    void resetThenCancelChangesNothing();
    void importAndExport();
};

void TestThemeSettingsDialog::init()
{
    // Qt Test calls init before every test function, so each starts from theme "Dark" with no
    // custom colours in AppSettings; resetThenCancelChangesNothing relies on this value when it
    // checks that a cancelled dialog left AppSettings alone.
    AppSettings::set_theme_settings(QStringLiteral("Dark"), {});
}

// clang-format off
void TestThemeSettingsDialog::buttonText_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("text_colour");
    // The two grey rows sit one step apart on either side of the light/dark cut the dialog uses
    // for button text, so moving that cut breaks one of them.
    QTest::newRow("nominal: mid gray is dark") << "#808080" << "white";
    QTest::newRow("nominal: one step lighter is light") << "#818181" << "black";
    // An empty colour means no custom colour: the button shows "Por Defecto" and the text colour
    // column is not checked.
    QTest::newRow("nominal: none") << "" << "";
}
// clang-format on

void TestThemeSettingsDialog::buttonText()
{
    QFETCH(QString, colour);
    QFETCH(QString, text_colour);
    // A null ConfigManager is enough here because only update_btn_style is called, on a button the
    // test owns.
    ThemeSettingsDialog dialog(nullptr);
    QPushButton button;
    dialog.update_btn_style(&button, colour);
    if (colour.isEmpty()) {
        QCOMPARE(button.text(), QStringLiteral("Por Defecto"));
        return;
    }
    QCOMPARE(button.text(), colour);
    // The style sheet is printed on failure so the actual rule can be read.
    QVERIFY2(button.styleSheet().contains(QStringLiteral("color: ") + text_colour + QLatin1Char(';')),
             qPrintable(button.styleSheet()));
}

void TestThemeSettingsDialog::startsFromTheVault()
{
    VaultFixture vault;
    ConfigManager config(vault.root());
    // Only the theme and the text colour are stored, so the other three colours must come back
    // empty.
    config.save_config({{QStringLiteral("theme"), QStringLiteral("Dracula")},
                        {QStringLiteral("theme_custom_text_color"), QStringLiteral("#abcdef")}});
    ThemeSettingsDialog dialog(&config);
    QCOMPARE(describe(dialog.values()), QStringLiteral("Dracula - - #abcdef -"));
    // The text colour button uses the stored value as its label.
    QCOMPARE(button_with(dialog, QStringLiteral("Color de texto"))->text(), QStringLiteral("#abcdef"));

    // A theme name the combo does not list makes the combo show "Light".
    config.save_config(QStringLiteral("theme"), QStringLiteral("Solarizado"));
    ThemeSettingsDialog unknown(&config);
    QCOMPARE(unknown.theme_combo()->currentText(), QStringLiteral("Light"));
}

void TestThemeSettingsDialog::saveWritesBothStores()
{
    VaultFixture vault;
    ConfigManager config(vault.root());
    ThemeSettingsDialog dialog(&config);
    // The stub stands in for the colour dialog, so pick_sidebar_bg runs without user input and
    // stores the stub's colour as "#123456".
    dialog.choose_color = [](QWidget *, const QColor &, const QString &) { return QColor(0x12, 0x34, 0x56); };
    dialog.theme_combo()->setCurrentText(QStringLiteral("Dracula"));
    dialog.pick_sidebar_bg();
    dialog.save_settings();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(AppSettings::theme(), QStringLiteral("Dracula"));
    QCOMPARE(AppSettings::custom_colors().sidebar_bg, QStringLiteral("#123456"));
    // A fresh ConfigManager reads the file again, so these checks see what reached disk rather
    // than the first manager's memory.
    const ConfigManager reread(vault.root());
    QCOMPARE(reread.get(QStringLiteral("theme")), QStringLiteral("Dracula"));
    QCOMPARE(reread.get(QStringLiteral("theme_custom_sidebar_bg")), QStringLiteral("#123456"));
    // A colour never picked reads back as an empty string.
    QCOMPARE(reread.get(QStringLiteral("theme_custom_editor_bg")), QString());
}

void TestThemeSettingsDialog::saveFailureIsShown()
{
    VaultFixture vault;
    vault.add(QStringLiteral("config.json"), "{\"theme\": \"Light\"}");
    // With config.json readable by its owner only, the save fails when it writes.
    QVERIFY(QFile::setPermissions(vault.path(QStringLiteral("config.json")), QFileDevice::ReadOwner));
    const QString theme_before = AppSettings::theme();
    ConfigManager config(vault.root());
    ThemeSettingsDialog dialog(&config);
    dialog.theme_combo()->setCurrentText(QStringLiteral("Dracula"));
    // CoutCapture takes the failed save's console output; DialogAnswers answers the one expected
    // message box with dismiss so the test does not wait on it.
    CoutCapture out;
    DialogAnswers answers({dismiss()});
    dialog.save_settings();
    // Nothing is said to have changed: the user is told, the dialog stays.
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen.first().title, QStringLiteral("Error"));
    QVERIFY2(answers.seen.first().message.startsWith(QStringLiteral("No se pudo guardar el tema")),
             qPrintable(answers.seen.first().message));
    QVERIFY(dialog.result() != int(QDialog::Accepted));
    // theme_before was read before the dialog existed, so this shows the failed save left
    // AppSettings as it was.
    QCOMPARE(AppSettings::theme(), theme_before);
    QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("config.json"))), QByteArray("{\"theme\": \"Light\"}"));
}

void TestThemeSettingsDialog::resetThenCancelChangesNothing()
{
    VaultFixture vault;
    ConfigManager config(vault.root());
    config.save_config({{QStringLiteral("theme"), QStringLiteral("Light")},
                        {QStringLiteral("theme_custom_editor_bg"), QStringLiteral("#ffeedd")}});
    // The raw bytes are kept so the check after reject covers the whole file, not single keys.
    const QByteArray before = VaultFixture::read_file(config.config_path());
    ThemeSettingsDialog dialog(&config);
    // reset_defaults changes only the dialog's copy, to theme Dark with every colour empty;
    // nothing is stored yet.
    dialog.reset_defaults();
    QCOMPARE(describe(dialog.values()), QStringLiteral("Dark - - - -"));
    dialog.reject();
    // After reject the file is byte for byte as before, and AppSettings still holds what init set,
    // with no editor colour although the vault had one.
    QCOMPARE(VaultFixture::read_file(config.config_path()), before);
    QCOMPARE(AppSettings::theme(), QStringLiteral("Dark"));
    QCOMPARE(AppSettings::custom_colors().editor_bg, QString());
}

void TestThemeSettingsDialog::importAndExport()
{
    VaultFixture vault;
    ConfigManager config(vault.root());
    CoutCapture out;
    ThemeSettingsDialog dialog(&config);
    // Pure red comes back from the file as "#ff0000" in the global colour.
    dialog.choose_color = [](QWidget *, const QColor &, const QString &) { return QColor(Qt::red); };
    dialog.pick_global_bg();
    dialog.theme_combo()->setCurrentText(QStringLiteral("AnuPpuccin"));
    // The export target lies outside the vault, and its file name holds a space.
    const QString file = vault.outside(QStringLiteral("mi tema.json"));
    dialog.choose_save_file = [&](QWidget *, const QString &) { return file; };
    dialog.export_theme();

    // Back in a fresh dialog: the same values, not yet stored.
    ThemeSettingsDialog again(&config);
    again.choose_open_file = [&](QWidget *, const QString &) { return file; };
    // import_theme fills only the fresh dialog's copy from the file; the config still lacks the
    // global colour until a save.
    again.import_theme();
    QCOMPARE(describe(again.values()), QStringLiteral("AnuPpuccin - - - #ff0000"));
    QCOMPARE(config.get(QStringLiteral("theme_custom_global_bg")), std::nullopt);

    // A file with a bad colour changes nothing, and says why.
    VaultFixture::write_file(file, R"({"theme": "Light", "theme_custom_text_color": "azulado"})");
    // The spy counts status_message emissions from the failed import; the first one's argument
    // must name the bad value.
    QSignalSpy status(&again, &ThemeSettingsDialog::status_message);
    again.import_theme();
    QCOMPARE(describe(again.values()), QStringLiteral("AnuPpuccin - - - #ff0000"));
    QCOMPARE(status.size(), 1);
    QVERIFY(status.first().first().toString().contains(QStringLiteral("azulado")));
    QVERIFY(out.text().contains(QStringLiteral("Error importing theme:")));
    // Only a theme: the colours go back to none; an unknown name keeps the choice.
    VaultFixture::write_file(file, R"({"theme": "Sepia"})");
    again.import_theme();
    QCOMPARE(describe(again.values()), QStringLiteral("AnuPpuccin - - - -"));
}

QTEST_MAIN(TestThemeSettingsDialog)
#include "test_theme_settings_dialog.moc"
