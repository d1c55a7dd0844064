#pragma once

#include "base/result.h"

#include <QHash>
#include <QIcon>
#include <QStandardItemModel>

#include <optional>

class FileManager;
class NoteItem;

// The vault as a tree, listed one folder level at a time: a folder shows a
// "Loading..." placeholder (its expander) until it is expanded, and is then
// listed from disk once per rebuild. Creates and deletes through the vault
// store, and carries drag-and-drop moves as note ids in a MIME type of ours.
class NoteTreeModel : public QStandardItemModel
{
    Q_OBJECT

public:
    // True while a folder still holds the placeholder instead of its children.
    static constexpr int PendingRole = Qt::UserRole + 1;
    static inline const QString mime_type = QStringLiteral("application/x-nodra-note-id");

    // The icons come from the owner (the view's style), so the model needs no widgets.
    NoteTreeModel(FileManager *fm, const QIcon &folder_icon, const QIcon &file_icon, QObject *parent = nullptr);

    void load_notes();
    // Lists the vault of `fm` in place of the tree shown: another vault, so
    // nothing of the old tree is carried over (no relisting, no relisted).
    void show_vault(FileManager *fm);
    void fetch_children(const QModelIndex &index);
    void refresh_icons();
    // The id of the new (or already existing) item, or no value when the
    // store refused. An empty parent id means the vault root.
    struct AddOutcome
    {
        bool already_listed = false; // the item was in the tree before (an existing folder)
        QString reason; // why the store refused, ready to show
    };
    std::optional<QString> add_note(const QString &title, const QString &parent_id = QString(), bool is_folder = false,
                                    AddOutcome *outcome = nullptr);
    // Renames on disk and in the tree; returns the new id. A folder's rename
    // lists the tree again, since every id below it changed. Fails, with the
    // store's message, when the store refuses.
    Result<QString> rename_note(const QString &note_id, const QString &new_name);
    enum class Removal { ToTrash, Permanently };
    // Fails, with the store's message, when the store cannot delete (or move
    // to the trash); the rows of the item's folder are then read again from
    // disk, since part of it may be gone.
    Result<void> delete_note(const QString &note_id, Removal removal = Removal::Permanently);
    // Lists a folder's rows again from disk (the empty id: the whole tree).
    void reload_folder(const QString &folder_id);

    // Every NoteItem listed in the model by its current id.
    const QHash<QString, NoteItem *> &note_items() const { return m_note_items; }

    static QByteArray encode_note_ids(const QStringList &note_ids);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

Q_SIGNALS:
    // A drop moved a note or folder; a folder's move changes every id below it too.
    void note_moved(const QString &old_id, const QString &new_id);
    // The whole tree is about to be listed again from disk, every row made
    // anew: views note what they show of it (the expanded folders) now.
    void relisting();
    // The tree was listed again. After a move `old_id` went to `new_id`
    // (every id below a folder changed the same way); both are empty otherwise.
    void relisted(const QString &old_id, const QString &new_id);

private:
    // load_notes, telling the views which item moved meanwhile.
    void relist(const QString &old_id, const QString &new_id);
    // Every row made anew from the store's root level.
    void list_root();
    // Lists `folder_id` (empty: the root) from the store as new rows of `parent`.
    void append_children(QStandardItem *parent, const QString &folder_id);
    void forget(QStandardItem *item);

    FileManager *m_fm;
    QHash<QString, NoteItem *> m_note_items;
    // Made once, so an item's icon can be compared cheaply by its cache key.
    QIcon m_folder_icon;
    QIcon m_file_icon;
};
