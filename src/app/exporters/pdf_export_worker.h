#pragma once

#include "exporters/pdf_exporter.h"

#include <QString>
#include <QThread>

#include <memory>

class FileManager;

// Exports one note to PDF on a thread of its own, so the window keeps
// answering. It holds the vault's store for as long as it runs (a vault
// switch meanwhile must not pull the store from under it) and reports once,
// through `finished`, as its last act.
class PDFExportWorker : public QThread
{
    Q_OBJECT

public:
    PDFExportWorker(const QString &title, const QString &content, const QString &path, const QString &theme_name,
                    std::shared_ptr<const FileManager> fm, QObject *parent = nullptr);

Q_SIGNALS:
    // On success `result` is the written path, on failure the error's text
    // after the path it was for.
    void finished(bool success, const QString &result);

protected:
    void run() override;

private:
    QString failure(const QString &reason) const;

    const QString m_title;
    const QString m_content;
    const QString m_path;
    const QString m_theme_name;
    const std::shared_ptr<const FileManager> m_fm;
};
