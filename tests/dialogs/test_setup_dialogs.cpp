/*
 * Tests the first-run SetupDialog, with its draft, open-existing and create-new choices, and the
 * CreateVaultDialog form that the create choice opens. A fake DirectoryChooser, injected with
 * set_directory_chooser, replaces the folder picker and returns a fixed answer. It records its
 * parent, caption, start folder and call count in a ChooserCall, so tests check both how the
 * picker was asked and what the dialog did with the reply. Each disk case works in a
 * QTemporaryDir, where populate lays out entries beforehand and tree lists everything afterwards,
 * so a test can assert exactly what creating a vault left. CoutCapture catches standard output,
 * and parse_warnings gathers style-sheet messages.
 */
#include "support/cout_capture.h"

#include "dialogs/create_vault_dialog.h"
#include "dialogs/setup_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "support/parse_warnings.h"

#include "support/when_open.h"

#include <functional>
#include <memory>

namespace {

// Matches on accessible name because the visible texts carry emoji prefixes, as
// defaultsAndAccessibility shows; returns null when no button matches.
QPushButton *choice_button(const SetupDialog &dialog, const QString &accessible_name)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->accessibleName() == accessible_name)
            return button;
    }
    return nullptr;
}

// Everything under `root`, relative and sorted; folders end in "/".
QStringList tree(const QString &root)
{
    // Hidden and system entries are included so nothing a dialog writes escapes the listing; a
    // folder Notas holding a.md lists as {"Notas/", "Notas/a.md"}.
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        entries << (it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative);
    }
    entries.sort();
    return entries;
}

// Creates files and folders ("name/") under `root`.
void populate(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        // Every file gets the nine bytes "contenido", which createVault later checks to prove
        // existing files were left untouched.
        const QString path = root + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        // Parent folders are made first, so "Notas/sub/b.md" works without listing "Notas/sub/" as
        // its own entry.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("contenido");
    }
}

// Holds the arguments of the latest chooser call and how many calls were made; count stays 0 when
// the picker is never asked.
struct ChooserCall
{
    QWidget *parent = nullptr;
    QString caption;
    QString start;
    int count = 0;
};

// A directory chooser that records how it was asked and answers `answer`.
DirectoryChooser fake_chooser(ChooserCall &call, const QString &answer)
{
    // Captures call by reference, so the ChooserCall has to outlive the dialog holding this
    // chooser. Each call overwrites the fields and raises count by one.
    return [&call, answer](QWidget *parent, const QString &caption, const QString &start) {
        call = {parent, caption, start, call.count + 1};
        return answer;
    };
}

} // namespace

class TestSetupDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void draftNeedsNoQuestion();
    void openExistingVault_data();
    void openExistingVault();
    void createFromSetup_data();
    void createFromSetup();
    void closingSetupChoosesNothing();

    void createVault_data();
    void createVault();
    void refusalClearsOnNextTry();
    void returnInNameCreates();
    void browseLocation_data();
    void browseLocation();
    void defaultsAndAccessibility();
    void styleSheetsParse();
};

void TestSetupDialogs::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
}

void TestSetupDialogs::draftNeedsNoQuestion()
{
    SetupDialog dialog;
    ChooserCall call;
    // The answer must never be used: count 0 below proves the draft choice asks for no folder.
    dialog.set_directory_chooser(fake_chooser(call, QStringLiteral("/no/usar")));
    when_open<SetupDialog>([](SetupDialog &open) {
        QTest::mouseClick(choice_button(open, QStringLiteral("Empezar sin Guardar (Borrador)")), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The draft choice is reported as the literal path "__TEMP__" rather than as no choice.
    QCOMPARE(dialog.selected_vault_path(), std::optional<QString>(QStringLiteral("__TEMP__")));
    QCOMPARE(call.count, 0);
}

// clang-format off
void TestSetupDialogs::openExistingVault_data()
{
    QTest::addColumn<QString>("chosen"); // under the temporary folder; empty: the chooser was cancelled
    QTest::addColumn<bool>("accepted");

    QTest::newRow("nominal: chosen folder taken unchanged") << "bóveda" << true;
    // The picker's answer is taken verbatim: the trailing space and slash stay in the selected
    // path.
    QTest::newRow("nominal: trailing spaces and slash kept") << "Mis Notas /" << true;
    QTest::newRow("robustness: cancelled chooser keeps the dialog open") << "" << false;
}
// clang-format on

void TestSetupDialogs::openExistingVault()
{
    QFETCH(QString, chosen);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty row gives an empty answer, which is how the fake chooser plays a cancelled picker.
    const QString folder = chosen.isEmpty() ? QString() : dir.path() + QLatin1Char('/') + chosen;
    if (!folder.isEmpty())
        QVERIFY(QDir().mkpath(folder));

    SetupDialog dialog;
    ChooserCall call;
    dialog.set_directory_chooser(fake_chooser(call, folder));
    dialog.show();
    // The picker is consulted inside the click, so everything below is already settled when the
    // click returns.
    QTest::mouseClick(choice_button(dialog, QStringLiteral("Abrir Bóveda Existente")), Qt::LeftButton);

    QCOMPARE(call.count, 1);
    QCOMPARE(call.parent, &dialog);
    QCOMPARE(call.caption, QStringLiteral("Abrir Bóveda (Seleccionar Carpeta)"));
    QCOMPARE(call.start, QDir::homePath() + QStringLiteral("/Documentos"));
    // Accepting closes the dialog. A cancelled picker leaves it visible with result Rejected, the
    // result of a dialog never ended.
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(dialog.selected_vault_path(), accepted ? std::optional<QString>(folder) : std::nullopt);
    // Opening creates nothing in the chosen folder.
    if (accepted)
        QCOMPARE(tree(folder), QStringList());
}

// clang-format off
void TestSetupDialogs::createFromSetup_data()
{
    QTest::addColumn<QString>("how"); // "create", "browse and create", "cancel", "escape"
    QTest::addColumn<QString>("vault"); // relative to the temporary folder; empty: none

    QTest::newRow("nominal: created vault becomes the choice") << "create" << "padre/Notas";
    QTest::newRow("nominal: the injected chooser serves the form too") << "browse and create" << "elegida/Notas";
    QTest::newRow("robustness: Cancelar returns to the first dialog") << "cancel" << "";
    QTest::newRow("robustness: Escape returns to the first dialog") << "escape" << "";
}
// clang-format on

void TestSetupDialogs::createFromSetup()
{
    QFETCH(QString, how);
    QFETCH(QString, vault);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    SetupDialog dialog;
    ChooserCall call;
    // Only the "browse and create" row presses browse, so the answer "elegida" replaces the typed
    // "padre" location and the vault lands at elegida/Notas.
    dialog.set_directory_chooser(fake_chooser(call, dir.filePath(QStringLiteral("elegida"))));
    dialog.show();
    bool form_parented = false;
    // The form runs modally from the setup click; the callback fills both fields, then ends the
    // form in the way the row names.
    when_open<CreateVaultDialog>([&](CreateVaultDialog &form) {
        form_parented = form.parentWidget() == &dialog;
        form.location_input()->setText(dir.filePath(QStringLiteral("padre")));
        form.name_input()->setText(QStringLiteral("Notas"));
        if (how == QLatin1String("cancel")) {
            QTest::mouseClick(form.btn_cancel(), Qt::LeftButton);
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(form.name_input(), Qt::Key_Escape);
        } else {
            if (how == QLatin1String("browse and create"))
                QTest::mouseClick(form.btn_browse(), Qt::LeftButton);
            QTest::mouseClick(form.btn_create(), Qt::LeftButton);
        }
    });
    QTest::mouseClick(choice_button(dialog, QStringLiteral("Crear Nueva Bóveda")), Qt::LeftButton);

    QVERIFY(form_parented);
    // The setup dialog's create choice does not itself call the picker; only the form's browse
    // button does.
    QCOMPARE(call.count, how == QLatin1String("browse and create") ? 1 : 0);
    if (vault.isEmpty()) {
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.selected_vault_path(), std::nullopt);
        // Cancel and Escape leave setup open, with no choice made and nothing created on disk.
        QCOMPARE(tree(dir.path()), QStringList());
    } else {
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selected_vault_path(), std::optional<QString>(dir.filePath(vault)));
        QVERIFY(QFileInfo(dir.filePath(vault)).isDir());
    }
}

void TestSetupDialogs::closingSetupChoosesNothing()
{
    SetupDialog dialog;
    // Escape rejects setup and leaves selected_vault_path empty.
    when_open<SetupDialog>([](SetupDialog &open) { QTest::keyClick(&open, Qt::Key_Escape); });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(dialog.selected_vault_path(), std::nullopt);
}

// clang-format off
void TestSetupDialogs::createVault_data()
{
    QTest::addColumn<QStringList>("before"); // entries under the temporary folder; "x/" is a folder
    QTest::addColumn<QString>("location");   // "%1" stands for the temporary folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("vault");      // relative; empty: the dialog stays open
    QTest::addColumn<QString>("error");      // the text shown in the dialog, if any
    QTest::addColumn<QString>("printed");    // the start of what goes to standard output
    QTest::addColumn<QStringList>("after");

    // "  Notas  " is trimmed to "Notas" before the folder is made, giving the single entry
    // "Notas/".
    QTest::newRow("nominal: surrounding spaces trimmed")
        << QStringList{} << "%1" << "  Notas  " << "Notas" << "" << "" << QStringList{"Notas/"};
    // The location loses its surrounding spaces and tab too, so the vault lands at padre/Notas.
    QTest::newRow("nominal: location trimmed too")
        << QStringList{"padre/"} << "  %1/padre \t" << "Notas" << "padre/Notas" << "" << ""
        << QStringList{"padre/", "padre/Notas/"};
    QTest::newRow("nominal: spaces and accents inside the name kept")
        << QStringList{} << "%1" << "Mis  Notas ñ" << "Mis  Notas ñ" << "" << "" << QStringList{"Mis  Notas ñ/"};
    // An existing folder with the vault's name is accepted, and its files stay in place.
    QTest::newRow("nominal: existing folder reused with its contents")
        << QStringList{"Notas/a.md", "Notas/sub/b.md"} << "%1" << "Notas" << "Notas" << "" << ""
        << QStringList{"Notas/", "Notas/a.md", "Notas/sub/", "Notas/sub/b.md"};
    // Missing parent folders are created along with the vault: x, x/y and x/y/V.
    QTest::newRow("nominal: missing location created with the vault")
        << QStringList{} << "%1/x/y" << "V" << "x/y/V" << "" << "" << QStringList{"x/", "x/y/", "x/y/V/"};
    // A file already named Notas blocks creation; the error label shows, and the file keeps its
    // contents.
    QTest::newRow("robustness: existing file refused")
        << QStringList{"Notas"} << "%1" << "Notas" << "" << "Ya existe un archivo con ese nombre." << ""
        << QStringList{"Notas"};
    QTest::newRow("robustness: slash refused, nothing nested")
        << QStringList{} << "%1" << "a/b" << "" << "El nombre no puede contener '/'." << "" << QStringList{};
    QTest::newRow("robustness: trailing slash refused")
        << QStringList{} << "%1" << "Notas/" << "" << "El nombre no puede contener '/'." << "" << QStringList{};
    // A name of only spaces trims to empty; nothing is created, and no error is shown or printed.
    QTest::newRow("robustness: blank name does nothing")
        << QStringList{} << "%1" << "   " << "" << "" << "" << QStringList{};
    // The location is a file, so the folder cannot be made. The reason goes to standard output
    // starting with the given prefix, while the dialog stays open without an error label.
    QTest::newRow("robustness: folder that cannot be created")
        << QStringList{"archivo.txt"} << "%1/archivo.txt" << "V" << "" << "" << "Error creating directory: "
        << QStringList{"archivo.txt"};
}
// clang-format on

void TestSetupDialogs::createVault()
{
    QFETCH(QStringList, before);
    QFETCH(QString, location);
    QFETCH(QString, name);
    QFETCH(QString, vault);
    QFETCH(QString, error);
    QFETCH(QString, printed);
    QFETCH(QStringList, after);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    populate(dir.path(), before);

    CreateVaultDialog dialog;
    dialog.show();
    // arg puts the temporary path in place of %1 and keeps the surrounding whitespace, so "
    // %1/padre \t" tests trimming on a real path.
    dialog.location_input()->setText(location.arg(dir.path()));
    dialog.name_input()->setText(name);
    // Capture starts just before the click, so only the create attempt's output is measured.
    CoutCapture out;
    QTest::mouseClick(dialog.btn_create(), Qt::LeftButton);

    // An empty vault column means the row expects refusal and an open dialog.
    const bool accepted = !vault.isEmpty();
    QCOMPARE(dialog.vault_path(), accepted ? std::optional<QString>(dir.filePath(vault)) : std::nullopt);
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(dialog.error_label()->isVisible(), !error.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(dialog.error_label()->text(), error);
    if (printed.isEmpty()) {
        QCOMPARE(out.text(), QString());
    } else {
        QVERIFY2(out.text().startsWith(printed), qPrintable(out.text()));
        // The output must hold more than the prefix and a newline, so some reason text follows the
        // prefix.
        QVERIFY(out.text().size() > printed.size() + 1); // the system's reason follows
        QVERIFY(out.text().endsWith(QLatin1Char('\n')));
    }
    QCOMPARE(tree(dir.path()), after);
    // Each file laid out beforehand must still hold its nine bytes of "contenido".
    for (const QString &entry : before) {
        if (!entry.endsWith(QLatin1Char('/')))
            QCOMPARE(QFile(dir.filePath(entry)).size(), qint64(9)); // untouched
    }
}

void TestSetupDialogs::refusalClearsOnNextTry()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CreateVaultDialog dialog;
    dialog.show();
    dialog.location_input()->setText(dir.path());
    dialog.name_input()->setText(QStringLiteral("a/b"));
    QTest::mouseClick(dialog.btn_create(), Qt::LeftButton);
    QVERIFY(dialog.error_label()->isVisible());

    // Correcting the name and retrying hides the earlier error and accepts, giving the path
    // dir/ab.
    dialog.name_input()->setText(QStringLiteral("ab"));
    QTest::mouseClick(dialog.btn_create(), Qt::LeftButton);
    QVERIFY(!dialog.error_label()->isVisible());
    QCOMPARE(dialog.vault_path(), std::optional<QString>(dir.filePath(QStringLiteral("ab"))));
}

void TestSetupDialogs::returnInNameCreates()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ChooserCall call;
    CreateVaultDialog dialog;
    // The chooser answers empty and must stay uncalled: Return in the name field creates rather
    // than browses.
    dialog.set_directory_chooser(fake_chooser(call, QString()));
    dialog.location_input()->setText(dir.path());
    when_open<CreateVaultDialog>([](CreateVaultDialog &open) {
        QTest::keyClicks(open.name_input(), QStringLiteral("Diario"));
        QTest::keyClick(open.name_input(), Qt::Key_Return);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(call.count, 0);
    QCOMPARE(dialog.vault_path(), std::optional<QString>(dir.filePath(QStringLiteral("Diario"))));
}

// clang-format off
void TestSetupDialogs::browseLocation_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("location");

    QTest::newRow("nominal: chosen folder replaces the location") << "/tmp/antes" << "/tmp/despues" << "/tmp/despues";
    QTest::newRow("robustness: cancelled chooser keeps the location") << "/tmp/antes" << "" << "/tmp/antes";
    // The typed location is handed to the picker untrimmed as its start, and it is left as typed
    // when the picker is cancelled.
    QTest::newRow("robustness: typed location is where the chooser starts") << "  escrita " << "" << "  escrita ";
}
// clang-format on

void TestSetupDialogs::browseLocation()
{
    QFETCH(QString, start);
    QFETCH(QString, answer);
    QFETCH(QString, location);

    CreateVaultDialog dialog;
    ChooserCall call;
    dialog.set_directory_chooser(fake_chooser(call, answer));
    dialog.location_input()->setText(start);
    QTest::mouseClick(dialog.btn_browse(), Qt::LeftButton);
    QCOMPARE(call.count, 1);
    QCOMPARE(call.parent, &dialog);
    QCOMPARE(call.caption, QStringLiteral("Seleccionar Carpeta Padre"));
    QCOMPARE(call.start, start);
    QCOMPARE(dialog.location_input()->text(), location);
    // Browsing only changes the location field and never produces a vault path.
    QCOMPARE(dialog.vault_path(), std::nullopt);
}

void TestSetupDialogs::defaultsAndAccessibility()
{
    CreateVaultDialog form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Crear Nueva Bóveda"));
    QCOMPARE(form.size(), QSize(500, 250));
    QCOMPARE(form.location_input()->text(), QDir::homePath() + QStringLiteral("/Documentos"));
    QCOMPARE(form.name_input()->placeholderText(), QStringLiteral("Ej: Mis Notas"));
    QCOMPARE(form.btn_browse()->text(), QStringLiteral("Explorar..."));
    QCOMPARE(form.btn_cancel()->text(), QStringLiteral("Cancelar"));
    QCOMPARE(form.btn_create()->text(), QStringLiteral("Crear Bóveda"));
    // isVisibleTo checks the label relative to the form, which is never shown here, so this tests
    // the label's own hidden state.
    QVERIFY(!form.error_label()->isVisibleTo(&form));

    SetupDialog setup;
    QCOMPARE(setup.windowTitle(), QStringLiteral("Bienvenido a Nodra"));
    QCOMPARE(setup.size(), QSize(600, 400));
    QStringList texts;
    for (const QPushButton *button : setup.findChildren<QPushButton *>())
        texts << button->text();
    // The texts are in the order findChildren yields the three choice buttons, and that order is
    // part of the check.
    QCOMPARE(texts,
             (QStringList{QStringLiteral("✨  Crear Nueva Bóveda"), QStringLiteral("📂  Abrir Bóveda Existente"),
                          QStringLiteral("📝  Empezar sin Guardar (Borrador)")}));

    for (const QDialog *dialog : std::initializer_list<const QDialog *>{&form, &setup}) {
        for (const QWidget *widget : dialog->findChildren<QWidget *>()) {
            // Every button and line edit in both dialogs must have a non-empty accessible name;
            // the class name appears in any failure message.
            if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget))
                QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->metaObject()->className()));
        }
    }
}

void TestSetupDialogs::styleSheetsParse()
{
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<SetupDialog>());
    dialogs.push_back(std::make_unique<CreateVaultDialog>());
    for (const auto &dialog : dialogs) {
        parse_warnings.clear();
        // The handler is installed separately for each dialog and restored before asserting, so a
        // failing check never leaves it installed.
        const QtMessageHandler previous = qInstallMessageHandler(record_parse_warnings);
        dialog->show();
        // Polishing each child applies its style sheet now, so any parse warning is emitted while
        // the recording handler is active.
        for (QWidget *child : dialog->findChildren<QWidget *>())
            child->ensurePolished();
        dialog->repaint();
        // Runs pending events, including the paint, before the handler is restored, so late
        // warnings are recorded too.
        QCoreApplication::processEvents();
        qInstallMessageHandler(previous);
        QVERIFY2(parse_warnings.isEmpty(), qPrintable(parse_warnings.join(u'\n')));
    }
}

QTEST_MAIN(TestSetupDialogs)
#include "test_setup_dialogs.moc"
