#pragma once

#include "base/result.h"

#include <QString>

#include <functional>

// Backs the whole vault up into one archive whose entries all start with the
// vault folder's own name ("Notas/a.md"): a ZIP of its files, a
// password-protected ZIP made by the zip command (without ".obsidian"), or a
// gzip-compressed tar that also keeps folders, empty ones included, and
// symbolic links. Hidden files and folders are backed up too.
//
// An archive already at the output path is replaced only once the new one is
// complete; after a failure or a cancel it is exactly as it was and nothing
// else is left behind. The archive being written never ends up inside
// itself, even when saved in the vault. Every result carries a Spanish
// message ready to show: a written backup's value says where it went, and a
// cancel is a Failure::Kind::Cancelled with its own message. create_backup touches nothing but the file system
// and may run on a worker thread; tar archives need the UTF-8 locale that
// the program sets at start-up (ensure_utf8_locale) for non-ASCII names.
class BackupManager
{
public:
    explicit BackupManager(const QString &vault_path); // made absolute

    // progress(done, total) in files; returning false cancels. Called from the thread create_backup runs on.
    using Progress = std::function<bool(int done, int total)>;

    // format "zip" (password empty: plain ZIP, else password ZIP) or "tar"; safe on a worker thread.
    Result<QString> create_backup(const QString &output_path, const QString &format, const QString &password = {},
                                  const Progress &progress = {}) const;

    const QString &vault_path() const { return m_vault_path; }

private:
    Result<QString> plain_zip(const QString &output_path, const Progress &progress) const;
    Result<QString> password_zip(const QString &output_path, const QString &password, const Progress &progress) const;
    Result<QString> tar_gz(const QString &output_path, const Progress &progress) const;

    QString m_vault_path;
};
