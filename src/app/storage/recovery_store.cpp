/*
 * Keeps one JSON file per vault and note in the store's folder, named by the SHA-256 hex of the
 * canonical vault path and note id. write builds the JSON and hands it to write_file_atomically.
 * entries_for reads every ".json" file back through read_entry and keeps those that belong to the
 * vault and sit under their own name. remove deletes one file; remove_older_than deletes by
 * modification time across all vaults.
 */
#include "storage/recovery_store.h"

#include "base/log_line.h"
#include "storage/atomic_write.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {

const QString suffix = QStringLiteral(".json");

// The same vault however its path was spelt when it was opened.
QString canonical_vault(const QString &vault_path)
{
    // canonicalFilePath is empty for a path that does not exist, so the fallback gives a cleaned
    // absolute path and a missing vault still gets a stable key.
    const QString canonical = QFileInfo(vault_path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(vault_path).absoluteFilePath()) : canonical;
}

std::optional<RecoveryStore::Entry> read_entry(const QString &file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        log_line(QStringLiteral("No se pudo leer el archivo de recuperación %1: %2").arg(file, input.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = input.readAll();
    // A parse error, a missing key (at) or a non-string value (get) all throw into the catch
    // below, so any malformed file yields nullopt instead of a partial entry.
    try {
        const Json json = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        RecoveryStore::Entry entry;
        entry.vault_path = QString::fromStdString(json.at("vault").get<std::string>());
        entry.note_id = QString::fromStdString(json.at("note").get<std::string>());
        entry.time = QDateTime::fromString(QString::fromStdString(json.at("time").get<std::string>()), Qt::ISODate);
        entry.text = QString::fromStdString(json.at("text").get<std::string>());
        entry.file = file;
        // An unparseable time gives an invalid QDateTime rather than throwing, so it is checked
        // here.
        if (!entry.time.isValid() || entry.note_id.isEmpty())
            throw std::runtime_error("campos no válidos");
        return entry;
    } catch (const std::exception &error) {
        log_line(QStringLiteral("Archivo de recuperación dañado, se omite %1: %2")
                     .arg(file, QString::fromLocal8Bit(error.what())));
        return std::nullopt;
    }
}

} // namespace

QString RecoveryStore::default_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recuperacion");
}

RecoveryStore::RecoveryStore(const QString &folder)
    : m_folder(folder)
{
}

QString RecoveryStore::file_for(const QString &vault_path, const QString &note_id) const
{
    // The NUL separator keeps vault "/v/a" with note "bc" and vault "/v/ab" with note "c" on
    // different keys.
    const QByteArray key = canonical_vault(vault_path).toUtf8() + '\0' + note_id.toUtf8();
    return m_folder + QLatin1Char('/')
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex()) + suffix;
}

Result<void> RecoveryStore::write(const QString &vault_path, const QString &note_id, const QString &text,
                                  const QDateTime &time) const
{
    if (!QDir().mkpath(m_folder))
        return Failure::failed(QStringLiteral("No se pudo crear la carpeta %1").arg(m_folder));
    Json json;
    json["vault"] = canonical_vault(vault_path).toStdString();
    json["note"] = note_id.toStdString();
    // Stored in UTC with milliseconds, so the sort in entries_for keeps sub-second order.
    json["time"] = time.toUTC().toString(Qt::ISODateWithMs).toStdString();
    json["text"] = text.toStdString();
    // replace puts U+FFFD in place of invalid UTF-8, such as a lone surrogate in the text, instead
    // of letting dump throw.
    const std::string dumped = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    return write_file_atomically(file_for(vault_path, note_id), QByteArray::fromStdString(dumped));
}

void RecoveryStore::remove(const QString &vault_path, const QString &note_id) const
{
    // The result is ignored, so removing a recovery that is not there does nothing.
    QFile::remove(file_for(vault_path, note_id));
}

QList<RecoveryStore::Entry> RecoveryStore::entries_for(const QString &vault_path) const
{
    const QString vault = canonical_vault(vault_path);
    QList<Entry> entries;
    const QFileInfoList files = QDir(m_folder).entryInfoList({QStringLiteral("*") + suffix}, QDir::Files);
    for (const QFileInfo &file : files) {
        std::optional<Entry> entry = read_entry(file.filePath());
        // A file under another name than its own vault and note would let
        // two files claim one note.
        if (entry && entry->vault_path == vault && file.filePath() == file_for(vault, entry->note_id))
            entries.append(std::move(*entry));
    }
    // Equal times fall back to the note id, so the order does not depend on directory listing
    // order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.time != b.time ? a.time < b.time : a.note_id < b.note_id;
    });
    return entries;
}

void RecoveryStore::remove_older_than(const QDateTime &limit) const
{
    const QFileInfoList files = QDir(m_folder).entryInfoList({QStringLiteral("*") + suffix}, QDir::Files);
    for (const QFileInfo &file : files) {
        // Goes by the file's modification time, not the time stored inside it.
        if (file.lastModified() < limit)
            QFile::remove(file.filePath());
    }
}
