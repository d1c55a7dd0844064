// Times the exports: a 100-page note exported to PDF next to Qt laying out
// and painting the same HTML without our passes, and the longest event the
// window handles while it exports one note, a ZIP of 40, and while it backs
// up a 10,000-note vault. Rendering a 1 MB note to HTML is bench_render's.
//
// Usage: bench_export   (needs the pdfinfo command)

#include "exporters/pdf_exporter.h"
#include "markdown/markdown_renderer.h"
#include "window/backup_controller.h"
#include "window/export_controller.h"
#include "window/main_window.h"

#include "bench_event_timing.h"
#include "bench_timing.h"
#include "vault_generator.h"

#include "dialogs/backup_dialog.h"
#include "dialogs/modern_dialog.h"
#include "storage/utf8_locale.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

// The PDF budget is for the whole 100-page export; the event budget is one frame at 60 Hz, used
// for the longest single event.
constexpr double pdf_budget_ms = 2000.0;
constexpr double event_budget_ms = 16.0;

// Writes the text as UTF-8. It fails only if the open fails or the write returns -1; empty text
// writes nothing and counts as success.
bool write_file(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Reads the page count from pdfinfo's "Pages:" line, and returns -1 when no such line appears, for
// example when pdfinfo cannot run.
int pdf_pages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished();
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// Qt's floor for the same work: the converted HTML laid out on A4 and painted
// page by page, without pictures, style passes or footers.
void plain_qt_pdf(const QString &html, const QString &output)
{
    // A resolution of 96 makes paintRectPixels(96) and the document's page size use the same pixel
    // units.
    QPdfWriter writer(output);
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter);
    QTextDocument document;
    document.setHtml(html);
    document.setPageSize(writer.pageLayout().paintRectPixels(96).size());
    QPainter painter(&writer);
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        // Each page paints the document strip at page × page height: for page 2 the painter moves
        // up by twice the height, so that strip lands at the top of the sheet.
        const QRectF area(QPointF(0, page * document.pageSize().height()), document.pageSize());
        painter.translate(0, -area.top());
        document.drawContents(&painter, area);
        painter.restore();
    }
}

// Closes the result dialog an export shows at its end, and stops recording
// first: the dialog's own event loop is not the export's.
void close_result_dialogs(EventTimingApp &app, QObject *context)
{
    // Polls every 5 ms from a timer owned by context, so it stops with the window. BackupDialog is
    // tested before the general ModernDialog case; for that one it chooses .tar.gz and accepts.
    auto *timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [&app] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *backup = qobject_cast<BackupDialog *>(modal)) {
            backup->format_combo()->setCurrentText(QStringLiteral(".tar.gz"));
            backup->accept();
        } else if (auto *dialog = qobject_cast<ModernDialog *>(modal)) {
            // Recording stops before the dialog is rejected, so the result dialog's own event loop
            // never counts as the export's longest event.
            app.recording = false;
            dialog->reject();
        }
    });
    timer->start(5);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Config and data folders go to a temporary home, so the settings and data the window writes
    // stay out of the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    EventTimingApp app(argc, argv);
    QTemporaryDir work;

    // A note of about 100 pages to PDF.
    QString long_note;
    // Adds numbered sections until the note has at least 86 × 1024 = 88,064 characters, which the
    // header comment puts at about 100 pages.
    for (int i = 1; long_note.size() < 86 * 1024; ++i) {
        long_note += QStringLiteral("## Sección %1\n\nPárrafo con **negrita**, *cursiva* y `código` que ocupa varias "
                                    "líneas de la página para llenar el ancho del texto con palabras corrientes. "
                                    "Otra frase más, para que el párrafo tenga el largo de uno verdadero.\n\n"
                                    "- uno\n- dos\n\n")
                         .arg(i);
    }
    const QString pdf_path = work.filePath(QStringLiteral("largo.pdf"));
    PDFExporter exporter;
    // Warms up before the timed rounds, so a one-time setup cost does not land in the first round.
    PDFExporter::warm_up();
    std::vector<double> export_runs;
    std::vector<double> plain_runs;
    // The Markdown is converted once, outside the timing, so the plain Qt time leaves out that
    // conversion while the export time includes it.
    const QString html = MarkdownRenderer::process_markdown_content(long_note);
    for (int round = 0; round < 3; ++round) {
        export_runs.push_back(time_ms([&] {
            // A failed export throws and ends the bench, rather than timing a run that wrote no
            // PDF.
            if (const Result<void> exported = exporter.export_to_pdf(QStringLiteral("Largo"), long_note, pdf_path);
                !exported)
                throw std::runtime_error(exported.message().toStdString());
        }));
        plain_runs.push_back(time_ms([&] { plain_qt_pdf(html, work.filePath(QStringLiteral("plain.pdf"))); }));
    }
    const double pdf_ms = median(export_runs);
    // The ratio divides the export median by the plain median. pdf_pages reads the file from the
    // last export round.
    std::printf("%d-page note to PDF: %.0f ms (Qt laying out and painting the same HTML: %.0f ms, %.2fx)  <= %.0f ms "
                "%s\n",
                pdf_pages(pdf_path), pdf_ms, median(plain_runs), pdf_ms / median(plain_runs), pdf_budget_ms,
                verdict(pdf_ms <= pdf_budget_ms));

    // The window while it exports.
    QTemporaryDir vault;
    // Each setup failure ends with its own exit code, from 3 to 7, so the failed step can be told
    // from the status alone.
    if (!write_file(vault.filePath(QStringLiteral("largo.md")), long_note))
        return 3;
    QList<QPair<QString, QString>> selection;
    // Forty notes, each holding the first 8000 characters of the long note, make up the selection
    // for the ZIP export.
    for (int i = 0; i < 40; ++i) {
        const QString id = QStringLiteral("nota%1.md").arg(i);
        if (!write_file(vault.filePath(id), long_note.left(8000)))
            return 3;
        selection.append({id, QStringLiteral("note")});
    }
    MainWindow window(vault.path(), false, MainWindow::Tray::None);
    QSignalSpy ready(&window, &MainWindow::ready);
    window.preload_initial_state();
    // Waits up to 20 s for the window's ready signal after preload_initial_state, before anything
    // is timed.
    if (!ready.wait(20000))
        return 4;
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 5;
    ExportController *exports = window.exports();
    // Replaces the save dialog: every export goes into the work folder under the file name the
    // window proposed.
    exports->choose_save_file = [&work](QWidget *, const QString &, const QString &start, const QString &) {
        return work.filePath(QFileInfo(start).fileName());
    };
    close_result_dialogs(app, &window);
    // The spy exists before start() runs, so an export_done emitted early is still caught. The
    // longest event is reset and recording turned on just before the start, and the wait ends
    // after 120 s at most.
    const auto measure = [&](const char *what, const std::function<void()> &start) {
        QSignalSpy done(exports, &ExportController::export_done);
        app.longest_ms = 0;
        app.recording = true;
        QElapsedTimer clock;
        clock.start();
        start();
        done.wait(120000);
        app.recording = false;
        std::printf("%s: %.0f ms, longest event meanwhile %.1f ms  <= %.0f ms %s\n", what, double(clock.elapsed()),
                    app.longest_ms, event_budget_ms, verdict(app.longest_ms <= event_budget_ms));
    };
    measure("window exporting the long note", [&] { exports->export_note_pdf(QStringLiteral("largo.md")); });
    measure("window exporting 40 notes as a ZIP", [&] { exports->export_multiple_pdf(selection); });
    window.close();

    // The backup of a large vault, started from its own window.
    ensure_utf8_locale();
    QTemporaryDir large;
    // Generates the 10,000-note vault that the backup row reports.
    generate_bench_vault(large.path());
    MainWindow backup_window(large.path(), false, MainWindow::Tray::None);
    QSignalSpy backup_ready(&backup_window, &MainWindow::ready);
    backup_window.preload_initial_state();
    if (!backup_ready.wait(30000))
        return 6;
    backup_window.show();
    if (!QTest::qWaitForWindowExposed(&backup_window))
        return 7;
    BackupController *backups = backup_window.backups();
    // Every backup is written to one fixed tar.gz path in the work folder.
    backups->choose_save_file = [&work](QWidget *, const QString &, const QString &, const QString &) {
        return work.filePath(QStringLiteral("respaldo.tar.gz"));
    };
    close_result_dialogs(app, &backup_window);
    {
        QSignalSpy done(backups, &BackupController::backup_done);
        app.longest_ms = 0;
        QElapsedTimer clock;
        clock.start();
        // Recording starts once the options dialog has been answered: its
        // own event loop is the user's time, not the backup's.
        QTimer::singleShot(0, &backup_window, [&] { backups->show_backup_dialog(); });
        QTimer::singleShot(300, &backup_window, [&] { app.recording = true; });
        // Allows the backup up to ten minutes before the row is printed anyway.
        done.wait(600000);
        app.recording = false;
        std::printf("window backing up 10,000 notes as tar.gz: %.0f ms, longest event meanwhile %.1f ms  <= %.0f ms "
                    "%s\n",
                    double(clock.elapsed()), app.longest_ms, event_budget_ms,
                    verdict(app.longest_ms <= event_budget_ms));
    }
    backup_window.close();
    return 0;
}
