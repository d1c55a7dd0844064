/*
 * Builds a read-only tree row that holds a note id and folder flag.
 */
#include "models/note_item.h"

NoteItem::NoteItem(const QString &title, const QString &id, bool folder)
    : QStandardItem(title)
    , m_note_id(id)
    , m_is_folder(folder)
{
    setEditable(false);
}
