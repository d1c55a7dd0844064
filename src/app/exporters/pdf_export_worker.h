#pragma once

#include "base/result.h"

#include <QString>

#include <memory>

class FileManager;

// Exports one note to PDF; the window runs it on a worker (CommandRunner),
// so it keeps answering meanwhile. It holds the vault's store for as long
// as it runs: a vault switch meanwhile must not pull the store from under it.
class PDFExportWorker
{
public:
    PDFExportWorker(const QString &title, const QString &content, const QString &path, const QString &theme_name,
                    std::shared_ptr<const FileManager> fm);

    // The written path, or a failure whose message names the file after
    // "No se pudo exportar a". Safe on any thread.
    Result<QString> run() const;

private:
    QString failure(const QString &reason) const;

    QString m_title;
    QString m_content;
    QString m_path;
    QString m_theme_name;
    std::shared_ptr<const FileManager> m_fm;
};
