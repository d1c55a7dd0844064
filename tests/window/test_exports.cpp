/*
 * Tests the window's export paths: one note to PDF, a selection of notes to a ZIP of PDFs,
 * cancelling from the progress dialog, and the document export to ODT or DOCX. Each test builds a
 * Window over a fixture vault and sets w.answer to the path the save dialog should return. It
 * queues scripted answers for the modal dialogs in DialogAnswers. When a file should be written,
 * the triggering call is wrapped in export_and_wait. The assertions then compare the dialogs seen,
 * the recorded save-dialog captions and the files left in w.out_dir.
 */
#include "dialogs/modern_selection.h"
#include "editor/note_editor.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "tabs/tabbed_editor_area.h"
#include "window/action_registry.h"
#include "window/export_controller.h"
#include "window/main_window.h"

#include "support/command_window.h"
#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/unpacked_archive.h"
#include "support/vault_fixture.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextCursor>
#include <QTreeView>
#include <QtTest>

#include <memory>

// Each private slot is a QtTest case; a slot paired with an _data slot runs once for each row that
// slot adds.
class TestExports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void proposedNames_data();
    void proposedNames();
    void oneNote_data();
    void oneNote();
    void selectionBecomesZip();
    void cancelLeavesPreviousZip();
    void documentExport_data();
    void documentExport();
    void documentHoldsUnsavedEdits();
};

namespace {

using Window = CommandWindow;

// Picks the format in the format choice and confirms it.
DialogStep pick(const QString &item)
{
    // Returns without acting when the dialog is not a ModernSelection, so this step touches only
    // the format choice.
    return [item](ModernDialog &dialog) {
        auto *selection = qobject_cast<ModernSelection *>(&dialog);
        if (!selection)
            return;
        // MatchExactly needs the whole label, such as "DOCX (Word)", and not just the format name.
        const QList<QListWidgetItem *> found = selection->list_widget()->findItems(item, Qt::MatchExactly);
        if (!found.isEmpty())
            selection->list_widget()->setCurrentItem(found.first());
        // Confirms even when no item matched, which leaves whatever item was already current.
        press(QStringLiteral("Seleccionar"))(dialog);
    };
}

} // namespace

void TestExports::proposedNames_data()
{
    QTest::addColumn<QString>("note_id");
    QTest::addColumn<QString>("proposed");
    // Worked example: the folder part "Actas/" goes, ':' and '?' are removed, and ".md" becomes
    // ".pdf", giving "Actas enero.pdf".
    QTest::newRow("nominal: folder and signs dropped") << "Actas/Actas: enero?.md"
                                                       << "Actas enero.pdf";
    QTest::newRow("nominal: accents kept") << "Año nuevo.md"
                                           << "Año nuevo.pdf";
    // The first two characters are letters outside the Basic Multilingual Plane (surrogate pairs
    // in a QString) and are kept; the emoji is dropped.
    QTest::newRow("nominal: letters outside the first plane kept, emoji dropped")
        << QStringLiteral("\U0001D49C\U00010400 notas\U0001F600.md")
        << QStringLiteral("\U0001D49C\U00010400 notas.pdf");
    // The leading space is trimmed, but the space before the extension stays, giving "hola .pdf".
    QTest::newRow("robustness: surrounding spaces trimmed") << " hola .md"
                                                            << "hola .pdf";
}

void TestExports::proposedNames()
{
    QFETCH(QString, note_id);
    QFETCH(QString, proposed);
    // proposed_pdf_name is called on the class, so no window is needed for these rows.
    QCOMPARE(ExportController::proposed_pdf_name(note_id), proposed);
}

void TestExports::oneNote_data()
{
    QTest::addColumn<QString>("note_id");
    QTest::addColumn<QString>("chosen"); // empty: the dialog is cancelled
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("dialog"); // "title: message" of the dialog shown, or empty

    // A name without an extension gets ".pdf" appended.
    QTest::newRow("nominal: extension added") << "a.md"
                                              << "salida"
                                              << "salida.pdf"
                                              << "Éxito: Nota exportada correctamente a:";
    // "salida.PDF" does not count as already ending in ".pdf", so ".pdf" is appended a second
    // time.
    QTest::newRow("nominal: extension compared case-sensitively") << "a.md"
                                                                  << "salida.PDF"
                                                                  << "salida.PDF.pdf"
                                                                  << "Éxito: Nota exportada correctamente a:";
    // An empty chosen name makes w.answer a null QString, which is how a cancelled save dialog is
    // scripted here; no dialog and no file are expected.
    QTest::newRow("robustness: cancelled dialog writes nothing") << "a.md"
                                                                 << ""
                                                                 << ""
                                                                 << "";
    // A note missing from the vault yields the error dialog, and no file is written even though a
    // path was chosen.
    QTest::newRow("robustness: unreadable note") << "no-existe.md"
                                                 << "salida"
                                                 << ""
                                                 << "Error: No se pudo recuperar la nota.";
}

void TestExports::oneNote()
{
    QFETCH(QString, note_id);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QString, dialog);
    Window w;
    QVERIFY(w.ready());
    // A null QString stands for cancelling the save dialog; otherwise the answer is the full path
    // inside out_dir.
    w.answer = chosen.isEmpty() ? QString() : w.output(chosen);
    // One dismiss step closes the result dialog, whether it reports success or error.
    DialogAnswers dialogs({dismiss()});
    // Only rows that expect a file wait for the export to finish; in the other rows the call is
    // made directly.
    if (!written.isEmpty())
        QVERIFY(w.export_and_wait([&] { w.window->exports()->export_note_pdf(note_id); }));
    else
        w.window->exports()->export_note_pdf(note_id);

    // Only the first line of each message is compared, because the success message continues with
    // the output path on the next line.
    QStringList shown;
    for (const DialogSeen &seen : dialogs.seen)
        shown << seen.title + QStringLiteral(": ") + seen.message.section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(shown.join(QLatin1Char('|')), dialog);
    // Hidden files are listed too, so a leftover hidden file would also fail the comparison.
    const QStringList files = QDir(w.out_dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
    if (!written.isEmpty()) {
        // Every PDF file begins with "%PDF".
        QVERIFY(VaultFixture::read_file(w.output(written)).startsWith("%PDF"));
        QVERIFY(dialogs.seen.first().message.endsWith(w.output(written)));
        // Every row that writes a file exports a.md, so the proposed name is always "a.pdf".
        QCOMPARE(w.captions, QStringList{QStringLiteral("Guardar PDF|a.pdf")});
    }
    // The controller must be idle again after success and after failure, or the next export would
    // be refused.
    QVERIFY(!w.window->exports()->is_exporting());
}

void TestExports::selectionBecomesZip()
{
    // A folder and two notes selected: the PDF command exports the selection,
    // two PDFs without folder parts, and says that 3 notes were exported.
    Window w;
    QVERIFY(w.ready());
    // The selection is a folder plus two notes; the sidebar reports 3 selected notes.
    w.select({QStringLiteral("Carpeta"), QStringLiteral("b"), QStringLiteral("c")});
    QCOMPARE(w.window->sidebar()->get_selected_notes().size(), 3);
    w.answer = w.output(QStringLiteral("notas"));
    DialogAnswers dialogs({dismiss()});
    // The ExportPdf action is triggered rather than export_note_pdf, so the current selection
    // decides the export and it becomes a ZIP.
    QVERIFY(w.export_and_wait([&] { w.window->actions()->action(ActionRegistry::Command::ExportPdf)->trigger(); }));

    // The proposed archive name carries the count 3.
    QCOMPARE(w.captions, QStringList{QStringLiteral("Guardar Notas (ZIP)|Notas_Exportadas_3.zip")});
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Exportación Completada"));
    // The chosen name "notas" gets ".zip" appended.
    QCOMPARE(dialogs.seen.first().message,
             QStringLiteral("Se exportaron 3 notas a:\n") + w.output(QStringLiteral("notas.zip")));
    QStringList entries = archive_names(w.output(QStringLiteral("notas.zip")));
    // Sorted because only the set of entries is checked, not the order in the archive.
    entries.sort();
    QCOMPARE(entries, (QStringList{QStringLiteral("b.pdf"), QStringLiteral("c.pdf")}));
}

void TestExports::cancelLeavesPreviousZip()
{
    // Cancelled from the progress dialog: no new archive, the previous one
    // intact, and the window says so; a second export meanwhile is refused.
    QStringList titles;
    // 40 notes of 3,400 bytes each (17 characters repeated 200 times) keep the export running long
    // enough for the progress dialog to be found and cancelled.
    Window w([&titles](VaultFixture &vault) {
        for (int i = 0; i < 40; ++i) {
            vault.add(QStringLiteral("Lote/n%1.md").arg(i), QByteArray("Texto de la nota ").repeated(200));
            titles << QStringLiteral("n%1").arg(i);
        }
    });
    QVERIFY(w.ready());
    w.select(titles);
    QCOMPARE(w.window->sidebar()->get_selected_notes().size(), 40);
    // An earlier archive sits at the target path; after the cancel it must still hold "anterior".
    VaultFixture::write_file(w.output(QStringLiteral("lote.zip")), "anterior");
    w.answer = w.output(QStringLiteral("lote.zip"));
    // Cancelling and refusing are reported only through status_message, so the spy records those
    // texts in order.
    QSignalSpy messages(w.window->exports(), &ExportController::status_message);
    DialogAnswers dialogs; // none expected
    QVERIFY(w.export_and_wait([&] {
        w.window->exports()->export_note_pdf(QStringLiteral("a.md"));
        // The second request arrives while the first is still running, and the controller must
        // refuse it.
        w.window->exports()->export_note_pdf(QStringLiteral("a.md"));
        QProgressDialog *progress = w.window->findChild<QProgressDialog *>();
        QVERIFY(progress);
        QPushButton *cancel = nullptr;
        // The cancel button is found by its label among the progress dialog's buttons.
        for (QPushButton *button : progress->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Cancelar"))
                cancel = button;
        }
        QVERIFY(cancel);
        cancel->click();
    }));
    // No modal dialog is expected for either the refusal or the cancellation.
    QCOMPARE(dialogs.seen.size(), 0);
    QCOMPARE(VaultFixture::read_file(w.output(QStringLiteral("lote.zip"))), QByteArray("anterior"));
    // Only lote.zip remains, so no partial or extra file is left in the output folder.
    QCOMPARE(QDir(w.out_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lote.zip")});
    QStringList texts;
    for (const QList<QVariant> &message : messages)
        texts << message.at(0).toString();
    // The refusal comes first because it happens before the cancel click.
    QCOMPARE(texts,
             (QStringList{QStringLiteral("Ya hay una exportación en curso."),
                          QStringLiteral("Exportación cancelada: no se escribió ningún archivo.")}));
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestExports)
#include "test_exports.moc"

void TestExports::documentExport_data()
{
    QTest::addColumn<QString>("format"); // empty: the format choice is cancelled
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("save_dialog"); // "caption|proposed name|filter", or empty

    // "informe" gets ".odt" appended; the expected save dialog shows caption, proposed name and
    // filter.
    QTest::newRow("nominal: ODT, extension added") << "ODT (OpenDocument)"
                                                   << "informe"
                                                   << "informe.odt"
                                                   << "Guardar .ODT|a.odt|OpenDocument Text (*.odt)";
    // A name that already ends in ".docx" is kept as it is.
    QTest::newRow("nominal: DOCX") << "DOCX (Word)"
                                   << "informe.docx"
                                   << "informe.docx"
                                   << "Guardar .DOCX|a.docx|Microsoft Word (*.docx)";
    // ".Odt" does not match ".odt", so the extension is appended again: "informe.Odt.odt".
    QTest::newRow("robustness: extension compared case-sensitively") << "ODT (OpenDocument)"
                                                                     << "informe.Odt"
                                                                     << "informe.Odt.odt"
                                                                     << "Guardar .ODT|a.odt|OpenDocument Text (*.odt)";
    // Cancelling the format choice means no save dialog opens and no file is written.
    QTest::newRow("robustness: format choice cancelled") << ""
                                                         << "informe"
                                                         << ""
                                                         << "";
}

void TestExports::documentExport()
{
    QFETCH(QString, format);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QString, save_dialog);
    Window w;
    QVERIFY(w.ready());
    // Set even in the cancelled row, where the save dialog never opens and the answer goes unused.
    w.answer = w.output(chosen);
    // The cancelled row presses Cancelar on the format choice; the other rows pick the format and
    // then dismiss the success dialog.
    const QList<DialogStep> steps = format.isEmpty() ? QList<DialogStep>{press(QStringLiteral("Cancelar"))}
                                                     : QList<DialogStep>{pick(format), dismiss()};
    DialogAnswers dialogs(steps);
    if (written.isEmpty())
        w.window->actions()->action(ActionRegistry::Command::ExportDocument)->trigger();
    else
        QVERIFY(w.export_and_wait(
            [&] { w.window->actions()->action(ActionRegistry::Command::ExportDocument)->trigger(); }));

    // In every row the first dialog is the format choice.
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Exportar Documento"));
    // Caption and filter are joined into one string so each row checks both at once; no caption
    // means no save dialog.
    QCOMPARE(w.captions.isEmpty() ? QString() : w.captions.first() + u'|' + w.filters.first(), save_dialog);
    const QStringList files = QDir(w.out_dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
    if (!written.isEmpty()) {
        QCOMPARE(dialogs.seen.size(), 2);
        QCOMPARE(dialogs.seen.last().title, QStringLiteral("Éxito"));
        QCOMPARE(dialogs.seen.last().message,
                 QStringLiteral("Documento exportado correctamente a:\n") + w.output(written));
        // ODT and DOCX are both ZIP containers, whose files begin with "PK".
        QVERIFY(VaultFixture::read_file(w.output(written)).startsWith("PK"));
    }
    // DialogAnswers must report no dialog left open.
    QVERIFY(!dialogs.left_open);
}

void TestExports::documentHoldsUnsavedEdits()
{
    // The export takes the tab's text as it stands, edits not yet saved
    // included, and leaves the note on disk as it was.
    Window w;
    QVERIFY(w.ready());
    NoteEditor *editor = w.window->tabbed_editor()->text_editor();
    // The edit goes straight into the editor's document and is never saved.
    QTextCursor cursor(editor->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\nAñadido sin guardar"));
    w.answer = w.output(QStringLiteral("nota.docx"));
    DialogAnswers dialogs({pick(QStringLiteral("DOCX (Word)")), dismiss()});
    QVERIFY(
        w.export_and_wait([&] { w.window->actions()->action(ActionRegistry::Command::ExportDocument)->trigger(); }));

    // The text of a DOCX is read from its word/document.xml member.
    const QString document
        = QString::fromUtf8(archive_member(w.output(QStringLiteral("nota.docx")), QStringLiteral("word/document.xml")));
    // "Uno" comes from the heading of a.md, so the saved text is present alongside the new line.
    QVERIFY(document.contains(QStringLiteral("Uno")));
    QVERIFY(document.contains(QStringLiteral("Añadido sin guardar")));
    // The note on disk still holds its original bytes.
    QCOMPARE(VaultFixture::read_file(w.vault.path(QStringLiteral("a.md"))), QByteArray("# Uno\n\ntexto"));
}
