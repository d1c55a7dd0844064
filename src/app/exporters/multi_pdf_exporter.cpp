#include "exporters/multi_pdf_exporter.h"

#include "base/log_line.h"
#include "storage/file_manager.h"
#include "storage/zip_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>
#include <optional>
#include <utility>

namespace {

// A note id keeps an undecodable byte of its file name as a lone surrogate.
// The store would write it back as that byte while Qt's file functions and
// the ZIP writer spell it otherwise, and the PDF would then be lost between
// them: U+FFFD is spelled alike by all.
QString without_lone_surrogates(QString name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (name[i].isSurrogate())
            name[i] = QChar::ReplacementCharacter;
    }
    return name;
}

// The first name not yet taken in `folder`: a note that wrote nothing holds
// no name, so only files that exist count.
QString free_file_name(const QTemporaryDir &folder, const QString &stem)
{
    QString name = stem + QStringLiteral(".pdf");
    for (int counter = 1; QFileInfo::exists(folder.filePath(name)); ++counter)
        name = stem + QStringLiteral("_%1.pdf").arg(counter);
    return name;
}

} // namespace

MultiPDFExporter::MultiPDFExporter(std::shared_ptr<const FileManager> fm)
    : m_fm(std::move(fm))
{
}

QString MultiPDFExporter::safe_title(const QString &title, const QString &note_id)
{
    // By code point, so a letter outside the BMP is kept whole.
    QString kept;
    for (const char32_t code : title.toUcs4()) {
        if (QChar::isLetterOrNumber(code) || code == U' ' || code == U'.' || code == U'-' || code == U'_')
            kept += QChar::fromUcs4(code);
    }
    kept = kept.trimmed();
    if (!kept.isEmpty())
        return kept;
    return QStringLiteral("Nota_") + note_id.section(QLatin1Char('/'), -1);
}

Result<MultiPDFExporter::Outcome>
MultiPDFExporter::export_multiple(const QList<Note> &note_list, const QString &output_zip_path,
                                  const QString &theme_name, const PDFExporter::ResolveCallback &resolve_image_callback,
                                  const std::function<bool(int done, int total)> &progress)
{
    const int total = int(note_list.size());
    const auto report = [&](int done) { return !progress || progress(done, total); };

    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/nodra-pdf-XXXXXX"));
    if (!folder.isValid()) {
        return Failure::failed(
            QStringLiteral("No se pudo crear una carpeta temporal para los PDF: %1").arg(folder.errorString()));
    }

    const QString root = m_fm->root_path();
    PDFExporter::ResolveCallback resolve = resolve_image_callback;
    if (!resolve) {
        resolve = [root](const QString &path) -> std::optional<QString> {
            if (path.isEmpty())
                return std::nullopt;
            return QDir(root).filePath(path);
        };
    }

    const PDFExporter exporter;
    QList<ZipEntry> entries;
    for (int done = 0; done < total; ++done) {
        if (!report(done))
            return Outcome::Cancelled;
        const Note &note = note_list[done];
        // Folders and pictures in the selection have no text and yield nothing.
        const std::optional<QString> text = m_fm->read_note(note.note_id);
        if (!text || text->isEmpty())
            continue;
        const QString file_name = free_file_name(folder, without_lone_surrogates(safe_title(note.title, note.note_id)));
        const QString pdf_path = folder.filePath(file_name);
        std::optional<QString> error;
        try {
            const Result<void> exported
                = exporter.export_to_pdf(note.title, *text, pdf_path, theme_name, resolve, root);
            if (!exported)
                error = exported.message();
        } catch (const std::exception &failure) {
            // Only the C++ library's own failures (memory): the other notes still go out.
            error = QString::fromLocal8Bit(failure.what());
        }
        if (error) {
            log_line(QStringLiteral("Error exporting PDF for note %1: %2").arg(note.note_id, *error));
            continue;
        }
        entries << ZipEntry{file_name, pdf_path};
    }

    if (entries.isEmpty())
        return report(total) ? Outcome::NothingToExport : Outcome::Cancelled;

    // The writer asks once more after its last entry, before the archive
    // replaces the output: the caller's final answer can still cancel.
    const Result<void> written = ZipWriter::write(entries, output_zip_path,
                                                  [&](int done, int count) { return done < count || report(total); });
    if (written.cancelled())
        return Outcome::Cancelled;
    if (!written)
        return written.failure();
    return Outcome::Written;
}
