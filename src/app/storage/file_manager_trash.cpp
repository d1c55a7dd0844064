// FileManager's way to the desktop's trash, kept apart from the rest of the
// store so that each file stays short.
#include "storage/file_manager.h"
#include "storage/name_rules.h"
#include "storage/trash.h"
#include "storage/vault_error.h"

bool FileManager::can_trash(const QString &note_id) const
{
    const std::optional<QString> path = confined_path(note_id);
    return path && !NameRules::id_problem(note_id) && Trash::plan_for(*path).usable();
}

void FileManager::trash_item(const QString &note_id) const
{
    const std::optional<QString> path = confined_path(note_id);
    if (!path)
        throw VaultError(outside_vault_message(note_id));
    if (const std::optional<QString> problem = NameRules::id_problem(note_id))
        throw VaultError(*problem);
    if (const std::optional<QString> problem = Trash::move_to_trash(*path))
        throw VaultError(*problem);
}
