#include "exporters/pdf_export_worker.h"

#include "exporters/export_error.h"
#include "storage/file_manager.h"

#include <QDir>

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

// The user chose the file; the reason alone would not say which one.
QString PDFExportWorker::failure(const QString &reason) const
{
    return QStringLiteral("No se pudo exportar a %1:\n%2").arg(QDir::toNativeSeparators(m_path), reason);
}

void PDFExportWorker::run()
{
    try {
        const std::shared_ptr<const FileManager> fm = m_fm;
        PDFExporter().export_to_pdf(
            m_title, m_content, m_path, m_theme_name, [fm](const QString &path) { return fm->resolve_file_path(path); },
            fm->root_path());
    } catch (const ExportError &error) {
        Q_EMIT finished(false, failure(error.message()));
        return;
    } catch (const std::exception &error) {
        Q_EMIT finished(false, failure(QString::fromLocal8Bit(error.what())));
        return;
    }
    Q_EMIT finished(true, m_path);
}
