#pragma once

#include <QStandardItem>

// One row of the note tree, or of the search results list: a note, an image
// or a folder of the vault, known by its note id.
class NoteItem : public QStandardItem
{
public:
    static constexpr int Type = QStandardItem::UserType + 1;

    NoteItem(const QString &title, const QString &note_id, bool is_folder);

    int type() const override { return Type; }

    const QString &note_id() const { return m_note_id; }
    // After a rename: the row stays, under its new id.
    void set_note_id(const QString &note_id) { m_note_id = note_id; }
    bool is_folder() const { return m_is_folder; }

private:
    QString m_note_id;
    bool m_is_folder = false;
};

// The NoteItem behind a model item, or nullptr (the "Loading..." placeholder,
// a foreign item, no item at all).
inline NoteItem *as_note_item(QStandardItem *item)
{
    return item && item->type() == NoteItem::Type ? static_cast<NoteItem *>(item) : nullptr;
}
