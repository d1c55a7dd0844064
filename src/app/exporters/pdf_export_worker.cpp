#include "exporters/pdf_export_worker.h"

#include "exporters/pdf_exporter.h"
#include "storage/file_manager.h"

#include <QDir>

#include <exception>

PDFExportWorker::PDFExportWorker(const QString &title, const QString &content, const QString &path,
                                 const QString &theme_name, std::shared_ptr<const FileManager> fm)
    : m_title(title)
    , m_content(content)
    , m_path(path)
    , m_theme_name(theme_name)
    , m_fm(std::move(fm))
{
}

// The user chose the file; the reason alone would not say which one.
QString PDFExportWorker::failure(const QString &reason) const
{
    return QStringLiteral("No se pudo exportar a %1:\n%2").arg(QDir::toNativeSeparators(m_path), reason);
}

Result<QString> PDFExportWorker::run() const
{
    try {
        const std::shared_ptr<const FileManager> fm = m_fm;
        const Result<void> exported = PDFExporter().export_to_pdf(
            m_title, m_content, m_path, m_theme_name, [fm](const QString &path) { return fm->resolve_file_path(path); },
            fm->root_path());
        if (!exported)
            return Failure::failed(failure(exported.message()));
    } catch (const std::exception &error) {
        // Nothing of ours throws; a failure of the C++ library itself (memory)
        // is still told to the user rather than ending the program.
        return Failure::failed(failure(QString::fromLocal8Bit(error.what())));
    }
    return m_path;
}
