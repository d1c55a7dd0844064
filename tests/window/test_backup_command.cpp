/*
 * Tests the backup feature: the default archive name, the dialog's link between format and
 * password, the Backup command end to end, and cancelling a running backup. CommandWindow supplies
 * a ready window, an output folder and an answer for the save dialog, and records each save
 * caption and filter. fill_backup is a dialog step that picks the format, types the password and
 * presses the create button. Results are read from the files in the output folder, the dialogs
 * seen, archive listings and captured output.
 */
#include "dialogs/backup_dialog.h"
#include "window/action_registry.h"

#include "support/command_window.h"
#include "support/dialog_answers.h"
#include "support/run_tool.h"
#include "support/unpacked_archive.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

class TestBackupCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultFileName_data();
    void defaultFileName();
    void formatChoiceGovernsPassword();
    void command_data();
    void command();
    void cancelKeepsPreviousArchive();
};

namespace {

using Window = CommandWindow;

// Fills the backup dialog: the format entry and the password, then creates.
DialogStep fill_backup(const QString &format, const QString &password)
{
    // Format and password are captured by value, so the step stays valid after fill_backup
    // returns.
    return [format, password](ModernDialog &dialog) {
        auto *backup = qobject_cast<BackupDialog *>(&dialog);
        // Any dialog that is not a BackupDialog is left untouched by this step.
        if (!backup)
            return;
        backup->format_combo()->setCurrentText(format);
        QTest::keyClicks(backup->password_field(), password);
        // press() returns a step, and calling it on the same dialog clicks the create button once
        // the fields are filled.
        press(QStringLiteral("Crear Respaldo"))(dialog);
    };
}

} // namespace

void TestBackupCommand::defaultFileName_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("name");
    // The format key picks the extension: "zip" gives ".zip" and "tar" gives ".tar.gz".
    QTest::newRow("nominal: zip") << "zip"
                                  << "Backup_Nodra_20260307_090502.zip";
    QTest::newRow("nominal: tar") << "tar"
                                  << "Backup_Nodra_20260307_090502.tar.gz";
}

void TestBackupCommand::defaultFileName()
{
    QFETCH(QString, format);
    QFETCH(QString, name);
    // A fixed time keeps the name stable; each part is zero-padded, so 9:05:02 becomes "090502".
    QCOMPARE(BackupController::default_file_name(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2)), format), name);
}

void TestBackupCommand::formatChoiceGovernsPassword()
{
    // ".tar.gz" takes no password: the field is emptied and disabled, and
    // comes back enabled and still empty with the ZIP entry.
    BackupDialog dialog;
    QLineEdit *password = dialog.password_field();
    QCOMPARE(dialog.format_combo()->currentText(), QStringLiteral(".zip (Recomendado)"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // Spaces are kept as typed: get_data returns the format key and the raw password, with no
    // trimming.
    QTest::keyClicks(password, QStringLiteral("   "));
    QCOMPARE(dialog.get_data(), (QPair<QString, QString>{QStringLiteral("zip"), QStringLiteral("   ")}));

    // Choosing tar empties and disables the field, and get_data then reports an empty password.
    dialog.format_combo()->setCurrentText(QStringLiteral(".tar.gz"));
    QVERIFY(!password->isEnabled());
    QCOMPARE(password->text(), QString());
    QCOMPARE(password->placeholderText(), QStringLiteral("No soportado para .tar"));
    QCOMPARE(dialog.get_data(), (QPair<QString, QString>{QStringLiteral("tar"), QString()}));

    // Back on zip the field is enabled again, still empty, with the zip placeholder.
    dialog.format_combo()->setCurrentText(QStringLiteral(".zip (Recomendado)"));
    QVERIFY(password->isEnabled());
    QCOMPARE(password->text(), QString());
    QCOMPARE(password->placeholderText(), QStringLiteral("Dejar vacío para sin protección"));
    password->undo(); // the emptied password cannot be brought back
    QCOMPARE(password->text(), QString());

    // Both controls need an accessible name.
    for (QWidget *widget : {static_cast<QWidget *>(dialog.format_combo()), static_cast<QWidget *>(password)})
        QVERIFY(!widget->accessibleName().isEmpty());
}

void TestBackupCommand::command_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("chosen"); // relative to the output folder; empty: the backup dialog is cancelled
    QTest::addColumn<QString>("written"); // empty: nothing written
    QTest::addColumn<QString>("save_dialog"); // "caption|filter"
    QTest::addColumn<QString>("result"); // "title: message" of the dialog shown at the end

    // A name without an extension gets the format's extension added.
    QTest::newRow("nominal: zip, extension added") << ".zip (Recomendado)"
                                                   << ""
                                                   << "MiRespaldo"
                                                   << "MiRespaldo.zip"
                                                   << "Guardar Respaldo|Archivo ZIP (*.zip)"
                                                   << "Backup Completado: Respaldo creado en: %1";
    // A name that already ends in ".tar.gz" gets no second extension.
    QTest::newRow("nominal: tar.gz, name already ending in it") << ".tar.gz"
                                                                << ""
                                                                << "copia.tar.gz"
                                                                << "copia.tar.gz"
                                                                << "Guardar Respaldo|Archivo TAR (*.tar.gz)"
                                                                << "Backup Completado: Respaldo creado en: %1";
    QTest::newRow("nominal: password zip") << ".zip (Recomendado)"
                                           << "clave secreta"
                                           << "protegido.zip"
                                           << "protegido.zip"
                                           << "Guardar Respaldo|Archivo ZIP (*.zip)"
                                           << "Backup Completado: Respaldo (protegido) creado en: %1";
    // A path inside a folder that does not exist writes nothing and ends on the error dialog; only
    // its title is pinned.
    QTest::newRow("robustness: folder that does not exist") << ".zip (Recomendado)"
                                                            << ""
                                                            << "no-existe/copia.zip"
                                                            << ""
                                                            << "Guardar Respaldo|Archivo ZIP (*.zip)"
                                                            << "Error de Backup: ";
    // An empty format means the backup dialog is cancelled, so every other column is empty too.
    QTest::newRow("robustness: backup dialog cancelled") << ""
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "";
}

void TestBackupCommand::command()
{
    QFETCH(QString, format);
    QFETCH(QString, password);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QString, save_dialog);
    QFETCH(QString, result);
    Window w;
    QVERIFY(w.ready());
    // The save dialog answers with the full output path; with no chosen name no save dialog is
    // expected.
    w.answer = chosen.isEmpty() ? QString() : w.output(chosen);
    // The cancelled row has one step, pressing "Cancelar". Other rows fill the backup dialog, then
    // dismiss the closing notice.
    DialogAnswers dialogs(format.isEmpty() ? QList<DialogStep>{press(QStringLiteral("Cancelar"))}
                                           : QList<DialogStep>{fill_backup(format, password), dismiss()});
    // Only a backup that actually runs is awaited through backup_and_wait; a cancelled dialog is
    // triggered directly.
    if (format.isEmpty())
        w.window->actions()->action(ActionRegistry::Command::Backup)->trigger();
    else
        QVERIFY(w.backup_and_wait([&] { w.window->actions()->action(ActionRegistry::Command::Backup)->trigger(); }));

    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Crear Copia de Seguridad"));
    // Each recorded caption holds the caption and the suggested file name separated by '|', and
    // section 0 joined with the first filter must match the column.
    QCOMPARE(w.captions.isEmpty() ? QString() : w.captions.first().section(u'|', 0, 0) + u'|' + w.filters.first(),
             save_dialog);
    if (!w.captions.isEmpty())
        QVERIFY(w.captions.first().section(u'|', 1).startsWith(QStringLiteral("Backup_Nodra_")));
    // Hidden files are listed too, so a leftover temporary file would also fail the check.
    const QStringList files = QDir(w.out_dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
    if (!result.isEmpty()) {
        const DialogSeen &shown = dialogs.seen.last();
        // "%1" is replaced by the full output path before the comparison.
        const QString expected = result.contains(QLatin1String("%1")) ? result.arg(w.output(written)) : result;
        // The message only has to start with the expected text, so error details after it are not
        // pinned.
        QVERIFY2((shown.title + QStringLiteral(": ") + shown.message).startsWith(expected),
                 qPrintable(shown.title + QStringLiteral(": ") + shown.message));
    }
    if (!written.isEmpty()) {
        // Archive entries are rooted at the vault folder's name, such as "<vault>/a.md".
        const QString name = QFileInfo(w.vault.root()).fileName();
        // libarchive cannot read an encrypted entry; unzip lists them all.
        const QStringList entries = password.isEmpty()
            ? archive_names(w.output(written))
            : run_tool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), w.output(written)}).split(u'\n');
        QVERIFY2(entries.contains(name + QStringLiteral("/a.md")), qPrintable(entries.join(u',')));
    }
    // The secret is nowhere the program writes to.
    if (!password.isEmpty())
        QVERIFY(!w.out.text().contains(password));
    // left_open must be false, so no dialog may stay open at the end.
    QVERIFY(!dialogs.left_open);
}

void TestBackupCommand::cancelKeepsPreviousArchive()
{
    // Cancelled from its progress dialog: the archive chosen keeps its
    // previous content and nothing else is written.
    Window w([](VaultFixture &vault) {
        // 3000 notes of 850 bytes each give the backup enough work that it is still running when
        // Cancel is clicked.
        for (int i = 0; i < 3000; ++i)
            vault.add(QStringLiteral("Lote/n%1.md").arg(i), QByteArray("Texto de la nota ").repeated(50));
    });
    QVERIFY(w.ready());
    // The archive already holds earlier content, which must survive the cancelled run.
    VaultFixture::write_file(w.output(QStringLiteral("copia.zip")), "anterior");
    w.answer = w.output(QStringLiteral("copia.zip"));
    // The spy is attached before the trigger, so every status message of the run is recorded.
    QSignalSpy messages(w.window->backups(), &BackupController::status_message);
    DialogAnswers dialogs({fill_backup(QStringLiteral(".zip (Recomendado)"), QString())});
    QVERIFY(w.backup_and_wait([&] {
        w.window->actions()->action(ActionRegistry::Command::Backup)->trigger();
        // The progress dialog must exist as a child of the window right after the trigger.
        QProgressDialog *progress = w.window->findChild<QProgressDialog *>();
        QVERIFY(progress);
        QPushButton *cancel = nullptr;
        // The Cancel button is found by its text among all the dialog's buttons.
        for (QPushButton *button : progress->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Cancelar"))
                cancel = button;
        }
        QVERIFY(cancel);
        cancel->click();
    }));
    // Only the backup dialog is seen, so no result notice follows the cancel.
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(VaultFixture::read_file(w.output(QStringLiteral("copia.zip"))), QByteArray("anterior"));
    // The output folder holds only the earlier archive, with no temporary file left behind.
    QCOMPARE(QDir(w.out_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copia.zip")});
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Respaldo cancelado: no se escribió ningún archivo."));
}

QTEST_MAIN(TestBackupCommand)
#include "test_backup_command.moc"
