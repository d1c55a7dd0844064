/*
 * Runs the window's export commands through one CommandRunner, which runs a worker function behind
 * a dialog and then calls a finishing function. Each command refuses to start while another runs,
 * asks for a destination through the replaceable save-file chooser, and captures the workspace's
 * shared store in its worker. Worker and finishing function share a heap object created before
 * `run`: the worker writes the result into it, and the finishing function reads it. The finishing
 * function then shows a success or error dialog and emits `export_done`. A single-note PDF export
 * goes to the ZIP path instead when the sidebar has more than one note selected.
 */
#include "window/export_controller.h"

#include "dialogs/modern_alert.h"
#include "dialogs/modern_info.h"
#include "dialogs/modern_selection.h"
#include "exporters/document_exporter.h"
#include "exporters/multi_pdf_exporter.h"
#include "exporters/pdf_export_worker.h"
#include "markdown/markdown_renderer.h"
#include "sidebar/sidebar.h"
#include "storage/file_manager.h"
#include "storage/note_title.h"
#include "workspace/workspace.h"

#include <QDir>

#include <exception>

namespace {

// Both PDF paths render with this fixed theme name, whatever theme the window uses.
const QString export_theme = QStringLiteral("Light");

} // namespace

// A single runner serves every command, which is what lets `is_exporting` refuse a second export
// while any one is still running.
ExportController::ExportController(QWidget *window, Workspace &workspace, Sidebar &sidebar, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_workspace(workspace)
    , m_sidebar(sidebar)
    , m_runner(new CommandRunner(window, this))
{
}

ExportController::~ExportController() = default;

CommandRunner::Dialog ExportController::busy_dialog(const QString &label)
{
    // Every command shares the title and description; only the label passed in differs.
    return {QStringLiteral("Exportando"), QStringLiteral("Progreso de la exportación"), label};
}

// Characters are filtered from the file name, not only the title, so the ".pdf" suffix survives.
// For a title "¿ Hola: mundo", the kept text is " Hola mundo.pdf", which trimming turns into "Hola
// mundo.pdf".
QString ExportController::proposed_pdf_name(const QString &note_id)
{
    const QString name = NoteTitle::of(note_id) + QStringLiteral(".pdf");
    // By code point: a letter outside the Basic Multilingual Plane is two
    // UTF-16 units, neither of them a letter alone.
    QString kept;
    for (const char32_t c : name.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == U' ' || c == U'.' || c == U'-' || c == U'_')
            kept += QString::fromUcs4(&c, 1);
    }
    // Trimming removes spaces left at either end once the characters next to them were dropped.
    return kept.trimmed();
}

QString ExportController::ask_output(const QString &caption, const QString &proposed, const QString &filter,
                                     const QString &extension)
{
    // The proposed name is placed in the home folder. An empty path means the user cancelled, and
    // every caller stops there.
    QString path = choose_save_file(m_window, caption, QDir::home().filePath(proposed), filter);
    if (path.isEmpty())
        return QString();
    // The check is case-sensitive, so "nota.PDF" becomes "nota.PDF.pdf".
    if (!path.endsWith(extension))
        path += extension;
    return path;
}

// The order matters: the busy check comes first, then a multi-note selection, which ignores
// `note_id` entirely, and only then the empty-id check.
void ExportController::export_note_pdf(const QString &note_id)
{
    if (is_exporting()) {
        Q_EMIT status_message(QStringLiteral("Ya hay una exportación en curso."), 4000);
        return;
    }
    const QList<QPair<QString, QString>> selection = m_sidebar.get_selected_notes();
    if (selection.size() > 1) {
        export_multiple_pdf(selection);
        return;
    }
    if (note_id.isEmpty()) {
        Q_EMIT status_message(QStringLiteral("No hay ninguna nota que exportar."), 4000);
        return;
    }
    const std::shared_ptr<FileManager> fm = m_workspace.shared_store();
    // A missing store and a note that cannot be read both end in the same alert.
    const std::optional<QString> text = fm ? fm->read_note(note_id) : std::nullopt;
    if (!text) {
        ModernAlert::show(m_window, QStringLiteral("Error"), QStringLiteral("No se pudo recuperar la nota."));
        return;
    }
    const QString title = NoteTitle::of(note_id);
    const QString path = ask_output(QStringLiteral("Guardar PDF"), proposed_pdf_name(note_id),
                                    QStringLiteral("Archivos PDF (*.pdf)"), QStringLiteral(".pdf"));
    if (path.isEmpty())
        return;

    // Written by the worker, read once the runner says it has returned.
    auto outcome = std::make_shared<std::optional<Result<QString>>>();
    // The worker is built here, on the calling thread, and copied by value into the lambda that
    // runs it.
    const PDFExportWorker worker(title, *text, path, export_theme, fm);
    m_runner->run(
        busy_dialog(QStringLiteral("Exportando a PDF...")),
        [worker, outcome](const CommandRunner::Progress &) { *outcome = worker.run(); },
        [this, outcome] {
            const Result<QString> &exported = outcome->value();
            // On success, `value()` is the written path; otherwise `message()` is shown to the
            // user.
            if (exported) {
                ModernInfo::show(m_window, QStringLiteral("Éxito"),
                                 QStringLiteral("Nota exportada correctamente a:\n") + exported.value());
            } else {
                ModernAlert::show(m_window, QStringLiteral("Error de Exportación"), exported.message());
            }
            Q_EMIT export_done();
        });
}

// This method repeats the busy check because it is public and can be called directly, not only
// from `export_note_pdf`.
void ExportController::export_multiple_pdf(const QList<QPair<QString, QString>> &selection)
{
    if (is_exporting()) {
        Q_EMIT status_message(QStringLiteral("Ya hay una exportación en curso."), 4000);
        return;
    }
    // The count feeds the proposed name, the progress maximum and the success message. For 3 notes
    // the proposed name is "Notas_Exportadas_3.zip".
    const int count = int(selection.size());
    const QString path
        = ask_output(QStringLiteral("Guardar Notas (ZIP)"), QStringLiteral("Notas_Exportadas_%1.zip").arg(count),
                     QStringLiteral("Archivos ZIP (*.zip)"), QStringLiteral(".zip"));
    if (path.isEmpty())
        return;
    const std::shared_ptr<FileManager> fm = m_workspace.shared_store();
    // With no store, nothing is exported and nothing is shown, even though a path was already
    // chosen.
    if (!fm)
        return;

    // The worker captures its own copy of this list by value.
    QList<MultiPDFExporter::Note> notes;
    for (const auto &[note_id, title] : selection)
        notes.append({note_id, title});
    struct State
    {
        // The outcome starts as NothingToExport, so a worker that sets neither field ends in the
        // generic ZIP alert.
        MultiPDFExporter::Outcome outcome = MultiPDFExporter::Outcome::NothingToExport;
        std::optional<QString> error;
    };
    auto state = std::make_shared<State>();
    CommandRunner::Dialog dialog = busy_dialog(QStringLiteral("Exportando 1 de %1...").arg(count));
    dialog.maximum = count;
    dialog.cancellable = true;
    // `done` counts the finished notes. With `done` = 1 and `total` = 3 the label reads
    // "Exportando 2 de 3...". Once `done` reaches `total`, the label is empty.
    dialog.label_for = [](int done, int total) {
        return done < total ? QStringLiteral("Exportando %1 de %2...").arg(done + 1).arg(total) : QString();
    };
    m_runner->run(
        dialog,
        [state, fm, notes, path](const CommandRunner::Progress &progress) {
            // Exceptions are caught inside the worker and turned into an error message, so the
            // user sees them in the finishing alert.
            try {
                const Result<MultiPDFExporter::Outcome> exported
                    = MultiPDFExporter(fm).export_multiple(notes, path, export_theme, {}, progress);
                if (exported)
                    state->outcome = exported.value();
                else
                    state->error = exported.message();
            } catch (const std::exception &error) {
                state->error = QString::fromLocal8Bit(error.what());
            }
        },
        [this, state, count, path] {
            // An error takes precedence over any outcome. Any outcome other than Written or
            // Cancelled, including NothingToExport, gets the generic ZIP alert.
            if (state->error) {
                ModernAlert::show(m_window, QStringLiteral("Error de Exportación Múltiple"), *state->error);
            } else if (state->outcome == MultiPDFExporter::Outcome::Written) {
                ModernInfo::show(m_window, QStringLiteral("Exportación Completada"),
                                 QStringLiteral("Se exportaron %1 notas a:\n%2").arg(count).arg(path));
            } else if (state->outcome == MultiPDFExporter::Outcome::Cancelled) {
                Q_EMIT status_message(QStringLiteral("Exportación cancelada: no se escribió ningún archivo."), 4000);
            } else {
                ModernAlert::show(m_window, QStringLiteral("Error"),
                                  QStringLiteral("No se pudo generar el archivo ZIP."));
            }
            Q_EMIT export_done();
        });
}

void ExportController::export_note_doc(const QString &note_id, const QString &text)
{
    // An empty id returns silently, before the busy check, unlike the PDF path.
    if (note_id.isEmpty())
        return;
    if (is_exporting()) {
        Q_EMIT status_message(QStringLiteral("Ya hay una exportación en curso."), 4000);
        return;
    }
    // Index 0 preselects ODT.
    const TextAnswer choice = ModernSelection::get_item(
        m_window, QStringLiteral("Exportar Documento"), QStringLiteral("Selecciona el formato:"),
        {QStringLiteral("ODT (OpenDocument)"), QStringLiteral("DOCX (Word)")}, 0);
    if (!choice.ok || choice.text.isEmpty())
        return;
    // The format is chosen by looking for "DOCX" in the chosen label, so a renamed option must
    // keep that text.
    const bool docx = choice.text.contains(QLatin1String("DOCX"));
    const QString extension = docx ? QStringLiteral(".docx") : QStringLiteral(".odt");
    const QString filter
        = docx ? QStringLiteral("Microsoft Word (*.docx)") : QStringLiteral("OpenDocument Text (*.odt)");
    const QString title = NoteTitle::of(note_id);
    // The caption becomes "Guardar .DOCX" or "Guardar .ODT". Unlike the PDF path, the proposed
    // name is the raw title, not filtered.
    const QString path
        = ask_output(QStringLiteral("Guardar ") + extension.toUpper(), title + extension, filter, extension);
    if (path.isEmpty())
        return;
    const std::shared_ptr<FileManager> fm = m_workspace.shared_store();
    // Without a store, the root is empty; the store pointer itself is still handed to
    // DocumentExporter.
    const QString root = fm ? fm->root_path() : QString();

    struct State
    {
        bool written = false;
        std::optional<QString> error;
    };
    auto state = std::make_shared<State>();
    m_runner->run(
        busy_dialog(QStringLiteral("Exportando documento...")),
        [state, fm, text, path, root, docx](const CommandRunner::Progress &) {
            try {
                // DOCX receives the raw Markdown text, while ODT receives the output of
                // `process_markdown_content` plus the store's root path.
                const DocumentExporter exporter(fm);
                // The failure was printed; the user is told in general words.
                state->written
                    = (docx ? exporter.export_docx(text, path)
                            : exporter.export_odt(MarkdownRenderer::process_markdown_content(text), path, root))
                          .ok();
            } catch (const std::exception &error) {
                state->error = QString::fromLocal8Bit(error.what());
            }
        },
        [this, state, path] {
            // Checks run in order: an exception message first, then success, then a generic
            // failure alert.
            if (state->error) {
                ModernAlert::show(m_window, QStringLiteral("Error"), *state->error);
            } else if (state->written) {
                ModernInfo::show(m_window, QStringLiteral("Éxito"),
                                 QStringLiteral("Documento exportado correctamente a:\n") + path);
            } else {
                ModernAlert::show(m_window, QStringLiteral("Error"),
                                  QStringLiteral("Ocurrió un error al exportar el documento."));
            }
            Q_EMIT export_done();
        });
}
