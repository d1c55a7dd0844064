#pragma once

#include "base/result.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Keeps the unsaved text of a note outside the vault, so that a crash, a
// kill or a power cut loses at most the last pause of typing. One file per
// vault and note, named by a digest of both so that no note id typed by a
// user can reach outside the folder, holding the vault path, the note id,
// the time and the text as JSON. Files are written atomically: a file is
// either the previous text or the new one, never half of either.
//
// Reading skips, with a console line, a file that cannot be read or parsed:
// a recovery is shown whole or not at all.
class RecoveryStore
{
public:
    struct Entry
    {
        QString vault_path;
        QString note_id;
        QDateTime time; // UTC
        QString text;
        QString file;
    };

    // The user's data folder for recoveries (under AppLocalDataLocation).
    static QString default_folder();

    explicit RecoveryStore(const QString &folder = default_folder());

    // Fails, saying why, when the file cannot be written.
    Result<void> write(const QString &vault_path, const QString &note_id, const QString &text,
                       const QDateTime &time) const;
    void remove(const QString &vault_path, const QString &note_id) const;
    // The recoveries of one vault, oldest first (by note id at the same time).
    QList<Entry> entries_for(const QString &vault_path) const;
    // Removes recoveries last written before `limit`, whatever their vault.
    void remove_older_than(const QDateTime &limit) const;

    QString file_for(const QString &vault_path, const QString &note_id) const;
    const QString &folder() const { return m_folder; }

private:
    QString m_folder;
};
