#include "models/note_item.h"

NoteItem::NoteItem(const QString &title, const QString &id, bool folder)
    : QStandardItem(title)
    , note_id(id)
    , is_folder(folder)
{
    setEditable(false);
}
