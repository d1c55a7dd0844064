#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "window/main_window.h"
#include "window/ui_actions.h"
#include "window/ui_export.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/vault_fixture.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTreeView>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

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
};

namespace {

// The real window on a small vault, shown, its first note loaded; the save
// dialog answers with `answer` (a path) when asked.
struct Window
{
    VaultFixture vault;
    QTemporaryDir out_dir;
    CoutCapture out;
    std::unique_ptr<MainWindow> window;
    QString answer;
    QStringList captions;

    explicit Window(const std::function<void(VaultFixture &)> &more_notes = {})
    {
        if (more_notes)
            more_notes(vault);
        vault.add(QStringLiteral("a.md"), "# Uno\n\ntexto");
        vault.add(QStringLiteral("b.md"), "dos");
        vault.add(QStringLiteral("Carpeta/c.md"), "tres");
        ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
        window = std::make_unique<MainWindow>(vault.root(), false, MainWindow::Tray::None);
        window->exports()->choose_save_file
            = [this](QWidget *, const QString &caption, const QString &start, const QString &) {
                  captions << caption + QLatin1Char('|') + start.section(QLatin1Char('/'), -1);
                  return answer;
              };
    }
    bool ready()
    {
        QSignalSpy ready(window.get(), &MainWindow::ready);
        window->preload_initial_state();
        if (!ready.wait())
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    QString output(const QString &name) const { return out_dir.filePath(name); }
    bool export_and_wait(const std::function<void()> &start)
    {
        QSignalSpy done(window->exports(), &UiExportMixin::export_done);
        start();
        return done.wait(30000);
    }
    // Selects these tree items (by their text).
    void select(const QStringList &titles)
    {
        QTreeView *tree = window->sidebar()->tree_view;
        tree->expandAll();
        tree->selectionModel()->clearSelection();
        const QModelIndexList all
            = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("*"), -1,
                                   Qt::MatchWildcard | Qt::MatchRecursive);
        for (const QModelIndex &index : all) {
            if (titles.contains(index.data().toString()))
                tree->selectionModel()->select(index, QItemSelectionModel::Select);
        }
    }
};

QStringList zip_entries(const QString &path)
{
    QStringList names;
    archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 10240) != ARCHIVE_OK) {
        archive_read_free(reader);
        return {QStringLiteral("<unreadable>")};
    }
    archive_entry *entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK)
        names << QString::fromUtf8(archive_entry_pathname_utf8(entry));
    archive_read_free(reader);
    return names;
}

} // namespace

void TestExports::proposedNames_data()
{
    QTest::addColumn<QString>("note_id");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("nominal: folder and signs dropped") << "Actas/Actas: enero?.md"
                                                       << "Actas enero.pdf";
    QTest::newRow("nominal: accents kept") << "Año nuevo.md"
                                           << "Año nuevo.pdf";
    QTest::newRow("robustness: surrounding spaces trimmed") << " hola .md"
                                                            << "hola .pdf";
}

void TestExports::proposedNames()
{
    QFETCH(QString, note_id);
    QFETCH(QString, proposed);
    QCOMPARE(UiExportMixin::proposed_pdf_name(note_id), proposed);
}

void TestExports::oneNote_data()
{
    QTest::addColumn<QString>("note_id");
    QTest::addColumn<QString>("chosen"); // empty: the dialog is cancelled
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("dialog"); // "title: message" of the dialog shown, or empty

    QTest::newRow("nominal: extension added") << "a.md"
                                              << "salida"
                                              << "salida.pdf"
                                              << "Éxito: Nota exportada correctamente a:";
    QTest::newRow("nominal: extension compared case-sensitively") << "a.md"
                                                                  << "salida.PDF"
                                                                  << "salida.PDF.pdf"
                                                                  << "Éxito: Nota exportada correctamente a:";
    QTest::newRow("robustness: cancelled dialog writes nothing") << "a.md"
                                                                 << ""
                                                                 << ""
                                                                 << "";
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
    w.answer = chosen.isEmpty() ? QString() : w.output(chosen);
    DialogAnswers dialogs({press(QStringLiteral("Cerrar"))});
    if (!written.isEmpty())
        QVERIFY(w.export_and_wait([&] { w.window->exports()->export_note_pdf(note_id); }));
    else
        w.window->exports()->export_note_pdf(note_id);

    QStringList shown;
    for (const DialogSeen &seen : dialogs.seen)
        shown << seen.title + QStringLiteral(": ") + seen.message.section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(shown.join(QLatin1Char('|')), dialog);
    const QStringList files = QDir(w.out_dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
    if (!written.isEmpty()) {
        QVERIFY(VaultFixture::read_file(w.output(written)).startsWith("%PDF"));
        QVERIFY(dialogs.seen.first().message.endsWith(w.output(written)));
        QCOMPARE(w.captions, QStringList{QStringLiteral("Guardar PDF|a.pdf")});
    }
    QVERIFY(!w.window->exports()->is_exporting());
}

void TestExports::selectionBecomesZip()
{
    // A folder and two notes selected: the PDF command exports the selection,
    // two PDFs without folder parts, and says that 3 notes were exported.
    Window w;
    QVERIFY(w.ready());
    w.select({QStringLiteral("Carpeta"), QStringLiteral("b"), QStringLiteral("c")});
    QCOMPARE(w.window->sidebar()->get_selected_notes().size(), 3);
    w.answer = w.output(QStringLiteral("notas"));
    DialogAnswers dialogs({press(QStringLiteral("Cerrar"))});
    QVERIFY(w.export_and_wait([&] { w.window->actions()->act_export_pdf->trigger(); }));

    QCOMPARE(w.captions, QStringList{QStringLiteral("Guardar Notas (ZIP)|Notas_Exportadas_3.zip")});
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Exportación Completada"));
    QCOMPARE(dialogs.seen.first().message,
             QStringLiteral("Se exportaron 3 notas a:\n") + w.output(QStringLiteral("notas.zip")));
    QStringList entries = zip_entries(w.output(QStringLiteral("notas.zip")));
    entries.sort();
    QCOMPARE(entries, (QStringList{QStringLiteral("b.pdf"), QStringLiteral("c.pdf")}));
}

void TestExports::cancelLeavesPreviousZip()
{
    // Cancelled from the progress dialog: no new archive, the previous one
    // intact, and the window says so; a second export meanwhile is refused.
    QStringList titles;
    Window w([&titles](VaultFixture &vault) {
        for (int i = 0; i < 40; ++i) {
            vault.add(QStringLiteral("Lote/n%1.md").arg(i), QByteArray("Texto de la nota ").repeated(200));
            titles << QStringLiteral("n%1").arg(i);
        }
    });
    QVERIFY(w.ready());
    w.select(titles);
    QCOMPARE(w.window->sidebar()->get_selected_notes().size(), 40);
    VaultFixture::write_file(w.output(QStringLiteral("lote.zip")), "anterior");
    w.answer = w.output(QStringLiteral("lote.zip"));
    QSignalSpy messages(w.window->exports(), &UiExportMixin::status_message);
    DialogAnswers dialogs; // none expected
    QVERIFY(w.export_and_wait([&] {
        w.window->exports()->export_note_pdf(QStringLiteral("a.md"));
        w.window->exports()->export_note_pdf(QStringLiteral("a.md"));
        QProgressDialog *progress = w.window->findChild<QProgressDialog *>();
        QVERIFY(progress);
        QPushButton *cancel = nullptr;
        for (QPushButton *button : progress->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Cancelar"))
                cancel = button;
        }
        QVERIFY(cancel);
        cancel->click();
    }));
    QCOMPARE(dialogs.seen.size(), 0);
    QCOMPARE(VaultFixture::read_file(w.output(QStringLiteral("lote.zip"))), QByteArray("anterior"));
    QCOMPARE(QDir(w.out_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("lote.zip")});
    QStringList texts;
    for (const QList<QVariant> &message : messages)
        texts << message.at(0).toString();
    QCOMPARE(texts,
             (QStringList{QStringLiteral("Ya hay una exportación en curso."),
                          QStringLiteral("Exportación cancelada: no se escribió ningún archivo.")}));
}

QTEST_MAIN(TestExports)
#include "test_exports.moc"
