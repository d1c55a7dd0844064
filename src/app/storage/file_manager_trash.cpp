// FileManager's way to the desktop's trash, kept apart from the rest of the
// store so that each file stays short.
#include "storage/file_manager.h"
#include "storage/name_rules.h"
#include "storage/trash.h"

bool FileManager::can_trash(const QString &note_id) const
{
    const std::optional<QString> path = confined_path(note_id);
    return path && !NameRules::id_problem(note_id) && Trash::plan_for(*path).usable();
}

Result<void> FileManager::trash_item(const QString &note_id) const
{
    const Result<QString> path = changeable_path(note_id);
    if (!path)
        return path.failure();
    if (const std::optional<QString> problem = Trash::move_to_trash(path.value()))
        return Failure::failed(*problem);
    return {};
}
