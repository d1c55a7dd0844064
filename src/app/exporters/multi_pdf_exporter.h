#pragma once

#include "exporters/pdf_exporter.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class FileManager;

// Exports a selection of notes, each to a PDF of its own, packed into one
// ZIP. The PDFs are made in a temporary folder that never outlives the call;
// a note that cannot be exported is reported on the console and the others
// still go out. The ZIP replaces a file at the output path only once complete,
// so a cancel or a failure leaves that file exactly as it was.
class MultiPDFExporter
{
public:
    // As the sidebar reports its selection.
    struct Note
    {
        QString note_id;
        QString title;
    };

    enum class Outcome { Written, NothingToExport, Cancelled };

    // Shared: the store must outlive an export running on a worker thread.
    explicit MultiPDFExporter(std::shared_ptr<const FileManager> fm);

    // progress(done, total) is called before each note and once at the end,
    // before the ZIP replaces the output; returning false cancels. Fails, with
    // a message ready to show, when the ZIP cannot be written.
    Result<Outcome> export_multiple(const QList<Note> &note_list, const QString &output_zip_path,
                                    const QString &theme_name = QStringLiteral("Light"),
                                    const PDFExporter::ResolveCallback &resolve_image_callback = {},
                                    const std::function<bool(int done, int total)> &progress = {});

    // The file-name stem for a note: the title's letters, digits, spaces, ".",
    // "-" and "_", trimmed; when nothing remains, "Nota_" and the last part of
    // the note id as it is.
    static QString safe_title(const QString &title, const QString &note_id);

private:
    std::shared_ptr<const FileManager> m_fm;
};
