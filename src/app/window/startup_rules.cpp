/*
 * Plain start-up decisions: whether a remembered vault path can be used, which note name the
 * splash announces, how long the splash must still stay up, and where a new draft vault is created
 * under the temporary folder.
 */
#include "window/startup_rules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace StartupRules {

bool is_usable_vault_path(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString splash_note_name(const QString &last_note_for_vault, const QString &last_opened_note)
{
    const QString note_id = last_note_for_vault.isEmpty() ? last_opened_note : last_note_for_vault;
    if (note_id.isEmpty())
        return QStringLiteral("contenido");
    // section with -1 keeps the text after the last slash: "proyectos/ideas/lista" gives "lista",
    // and an id with no slash comes back whole.
    return note_id.section(QLatin1Char('/'), -1);
}

int remaining_wait_ms(std::chrono::nanoseconds since_splash_shown)
{
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::nanoseconds(minimum_splash_time) - since_splash_shown);
    // Example: 400 ms after the splash appeared, 1500 − 400 leaves 1100; after 2 s the difference
    // is negative and is clamped to 0.
    return int(std::max<std::chrono::milliseconds::rep>(0, remaining.count()));
}

QString draft_folder_name(const QUuid &uuid)
{
    return QStringLiteral("nodra_draft_") + uuid.toString(QUuid::Id128).toLower().left(8);
}

std::optional<QString> create_draft_vault(QString &error, const QUuid &uuid)
{
    const QString path = QDir(QDir::tempPath()).filePath(draft_folder_name(uuid));
    std::error_code code;
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), code);
    if (code || !QFileInfo(path).isDir()) {
        error = code ? QString::fromStdString(code.message()) : QStringLiteral("no es una carpeta");
        return std::nullopt;
    }
    return path;
}

} // namespace StartupRules
