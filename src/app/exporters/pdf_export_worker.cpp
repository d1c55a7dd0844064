#include "exporters/pdf_export_worker.h"

#include "exporters/export_error.h"
#include "storage/file_manager.h"

#include <exception>

PDFExportWorker::PDFExportWorker(const QString &title, const QString &content, const QString &path,
                                 const QString &theme_name, std::shared_ptr<const FileManager> fm, QObject *parent)
    : QThread(parent)
    , m_title(title)
    , m_content(content)
    , m_path(path)
    , m_theme_name(theme_name)
    , m_fm(std::move(fm))
{
}

void PDFExportWorker::run()
{
    try {
        const std::shared_ptr<const FileManager> fm = m_fm;
        PDFExporter().export_to_pdf(
            m_title, m_content, m_path, m_theme_name, [fm](const QString &path) { return fm->resolve_file_path(path); },
            fm->root_path());
    } catch (const ExportError &error) {
        Q_EMIT finished(false, error.message());
        return;
    } catch (const std::exception &error) {
        Q_EMIT finished(false, QString::fromLocal8Bit(error.what()));
        return;
    }
    Q_EMIT finished(true, m_path);
}
