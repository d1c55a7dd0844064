#include "models/note_item.h"

NoteItem::NoteItem(const QString &title, const QString &note_id, bool is_folder)
    : QStandardItem(title)
    , note_id(note_id)
    , is_folder(is_folder)
{
    setEditable(false);
}
