/*
 * Lists the store's vault into a QStandardItemModel one folder level at a time. Each folder row
 * gets a placeholder child and PendingRole set to true until fetch_children swaps the placeholder
 * for the folder's listing. m_note_items maps each listed id to its row and is kept in step with
 * every insert, removal and rename; forget drops a subtree's entries before its rows are deleted.
 * Edits go to the FileManager first, and the tree changes only once the store succeeds, or is
 * listed again when ids below a folder change. Drags carry note ids written with QDataStream, and
 * a successful drop relists the whole tree between the relisting and relisted signals.
 */
#include "models/note_model.h"

#include "base/log_line.h"
#include "models/note_item.h"
#include "storage/file_manager.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace {

// A plain QStandardItem, not a NoteItem, so as_note_item returns nullptr for it and it never
// enters m_note_items.
QStandardItem *make_placeholder()
{
    auto *placeholder = new QStandardItem(QStringLiteral("Loading..."));
    placeholder->setEditable(false);
    return placeholder;
}

} // namespace

NoteTreeModel::NoteTreeModel(FileManager *fm, const QIcon &folder_icon, const QIcon &file_icon, QObject *parent)
    : QStandardItemModel(parent)
    , m_fm(fm)
    , m_folder_icon(folder_icon)
    , m_file_icon(file_icon)
{
    setHorizontalHeaderLabels({QStringLiteral("Notas")});
}

void NoteTreeModel::load_notes()
{
    // Empty ids tell the views that nothing moved.
    relist(QString(), QString());
}

void NoteTreeModel::relist(const QString &old_id, const QString &new_id)
{
    // Emitted before clear() so views can still read the old rows, such as which folders are
    // expanded.
    Q_EMIT relisting();
    list_root();
    Q_EMIT relisted(old_id, new_id);
}

void NoteTreeModel::show_vault(FileManager *fm)
{
    // Unlike relist, no signals are emitted, since nothing of the old vault is restored.
    m_fm = fm;
    list_root();
}

void NoteTreeModel::list_root()
{
    // clear() deletes every item and the header labels, so the labels are set again and the map is
    // emptied before its pointers dangle.
    clear();
    setHorizontalHeaderLabels({QStringLiteral("Notas")});
    m_note_items.clear();
    append_children(invisibleRootItem(), QString());
    refresh_icons();
}

void NoteTreeModel::append_children(QStandardItem *parent, const QString &folder_id)
{
    QList<QStandardItem *> rows;
    // An empty folder_id asks the store for the root level.
    for (const ChildRecord &child : m_fm->get_children(folder_id)) {
        auto *item = new NoteItem(child.title, child.id, child.is_folder);
        // Set before insertion: no change notification per row.
        item->setIcon(child.is_folder ? m_folder_icon : m_file_icon);
        if (child.is_folder) {
            // The placeholder gives the folder an expander, and PendingRole marks it as not yet
            // read from disk.
            item->appendRow(make_placeholder());
            item->setData(true, PendingRole);
        }
        // QHash::insert replaces an entry with the same id, so the map keeps the last row listed
        // under it.
        m_note_items.insert(child.id, item);
        rows << item;
    }
    // One insertion for the whole level: views re-layout once, not per row.
    if (!rows.isEmpty())
        parent->appendRows(rows);
}

void NoteTreeModel::fetch_children(const QModelIndex &index)
{
    NoteItem *item = as_note_item(itemFromIndex(index));
    // Rows that are already listed have PendingRole false, so expanding them again does nothing.
    if (!item || !item->data(PendingRole).toBool())
        return;
    // The placeholder is never in m_note_items, so it is removed without forget.
    if (item->rowCount() > 0)
        item->removeRow(0);
    append_children(item, item->note_id());
    item->setData(false, PendingRole);
    refresh_icons();
}

void NoteTreeModel::reload_folder(const QString &folder_id)
{
    if (folder_id.isEmpty()) {
        load_notes();
        return;
    }
    NoteItem *folder = m_note_items.value(folder_id);
    if (!folder || folder->data(PendingRole).toBool())
        return; // not listed yet: it is read from disk when expanded
    // forget must run before removeRows, which deletes the child items the map still points to.
    for (int row = 0; row < folder->rowCount(); ++row)
        forget(folder->child(row));
    folder->removeRows(0, folder->rowCount());
    append_children(folder, folder_id);
    refresh_icons();
}

void NoteTreeModel::refresh_icons()
{
    // Visits every listed item, so the cost grows with the number of rows read so far.
    for (NoteItem *item : std::as_const(m_note_items)) {
        const QIcon &icon = item->is_folder() ? m_folder_icon : m_file_icon;
        // Items that already show the icon are left alone: setting it again
        // would notify the views once per listed row on every change.
        if (item->data(Qt::DecorationRole).value<QIcon>().cacheKey() != icon.cacheKey())
            item->setIcon(icon);
    }
}

std::optional<QString> NoteTreeModel::add_note(const QString &title, const QString &parent_id, bool is_folder,
                                               AddOutcome *outcome)
{
    AddOutcome ignored;
    // Callers that pass no outcome write into a local that is then dropped.
    AddOutcome &result = outcome ? *outcome : ignored;
    const Result<QString> created
        = m_fm->create_note(parent_id.isEmpty() ? title : parent_id + QLatin1Char('/') + title, is_folder);
    if (!created) {
        result.reason = created.message();
        return std::nullopt;
    }
    const QString &new_id = created.value();

    // A folder that was already there is not listed twice.
    result.already_listed = m_note_items.contains(new_id);
    // The store can return the id of a folder that already exists; it is not appended a second
    // time.
    if (result.already_listed)
        return new_id;

    QStandardItem *parent = parent_id.isEmpty() ? invisibleRootItem() : m_note_items.value(parent_id);
    // The parent was never listed, for example inside a folder not yet expanded, so the new entry
    // shows up when that level is read.
    if (!parent)
        return new_id; // created on disk; its folder is not in the tree
    // Appending to a pending folder would list the entry twice, once now and again when
    // fetch_children reads the disk.
    if (parent != invisibleRootItem() && parent->data(PendingRole).toBool()) {
        // Listing the folder now brings the new entry in at its sorted place.
        fetch_children(parent->index());
        return new_id;
    }
    auto *item = new NoteItem(title, new_id, is_folder);
    m_note_items.insert(new_id, item);
    // Appended at the end of its folder rather than at a sorted place, until the next listing.
    parent->appendRow(item);
    refresh_icons();
    return new_id;
}

Result<QString> NoteTreeModel::rename_note(const QString &note_id, const QString &new_name)
{
    const Result<QString> renamed = m_fm->rename_item(note_id, new_name);
    if (!renamed)
        return renamed;
    const QString &new_id = renamed.value();
    NoteItem *item = m_note_items.value(note_id);
    // An unlisted item is also handled by a full relist, which emits relisting and relisted with
    // empty ids.
    if (!item || item->is_folder()) {
        // Every id below a folder changed: list the tree again.
        load_notes();
        return new_id;
    }
    item->setText(new_name);
    // The row is kept and re-keyed: the old id is removed from the map and the new id points to
    // the same item.
    item->set_note_id(new_id);
    m_note_items.remove(note_id);
    m_note_items.insert(new_id, item);
    return new_id;
}

void NoteTreeModel::forget(QStandardItem *item)
{
    // Children first, so an entire subtree leaves the map before its rows are deleted.
    for (int row = 0; row < item->rowCount(); ++row)
        forget(item->child(row));
    if (NoteItem *note = as_note_item(item)) {
        // Removes the entry only if it still points to this item, so another row listed under the
        // same id keeps its entry.
        if (m_note_items.value(note->note_id()) == note)
            m_note_items.remove(note->note_id());
    }
}

Result<void> NoteTreeModel::delete_note(const QString &note_id, Removal removal)
{
    // Looked up before the store call, so the parent can still be found if the call fails.
    NoteItem *item = m_note_items.value(note_id);
    const Result<void> removed = removal == Removal::ToTrash ? m_fm->trash_item(note_id) : m_fm->delete_item(note_id);
    if (!removed) {
        // Part of a folder may be gone: show its parent as the disk has it.
        const NoteItem *parent = item ? as_note_item(item->parent()) : nullptr;
        // A top-level or unlisted item has no NoteItem parent, and the empty id reloads the whole
        // tree.
        reload_folder(parent ? parent->note_id() : QString());
        return removed;
    }
    // Gone on disk but never listed: there is no row to remove.
    if (!item)
        return {};
    forget(item);
    // QStandardItem::parent() is null for top-level rows, which belong to the invisible root.
    QStandardItem *parent = item->parent() ? item->parent() : invisibleRootItem();
    parent->removeRow(item->row());
    return {};
}

Qt::ItemFlags NoteTreeModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags base = Qt::ItemIsDragEnabled | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!index.isValid())
        return base | Qt::ItemIsDropEnabled;
    const QStandardItem *item = itemFromIndex(index);
    const NoteItem *note = item && item->type() == NoteItem::Type ? static_cast<const NoteItem *>(item) : nullptr;
    // Folders, and any row with children, accept drops; notes do not.
    if ((note && note->is_folder()) || (item && item->hasChildren()))
        return base | Qt::ItemIsDropEnabled;
    return base;
}

Qt::DropActions NoteTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList NoteTreeModel::mimeTypes() const
{
    return {mime_type};
}

QByteArray NoteTreeModel::encode_note_ids(const QStringList &note_ids)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    // Ids are written in order; dropMimeData reads them back until the stream ends.
    for (const QString &id : note_ids)
        stream << id;
    return payload;
}

QMimeData *NoteTreeModel::mimeData(const QModelIndexList &indexes) const
{
    QStringList ids;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid())
            continue;
        // Rows that are not NoteItems, such as the placeholder, add no id.
        if (const NoteItem *item = as_note_item(itemFromIndex(index)))
            ids << item->note_id();
    }
    auto *data = new QMimeData;
    data->setData(mime_type, encode_note_ids(ids));
    return data;
}

bool NoteTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int, int, const QModelIndex &parent)
{
    // Following Qt's convention, an ignored drop counts as handled.
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !data->hasFormat(mime_type))
        return false;

    NoteItem *target = as_note_item(itemFromIndex(parent));
    // The row and column are ignored; a drop on a non-note row or on empty space targets the root.
    const QString new_parent_id = target ? target->note_id() : QString();

    QDataStream stream(data->data(mime_type));
    while (!stream.atEnd()) {
        QString id;
        stream >> id;
        // A short or corrupt payload ends the drop before anything is moved.
        if (stream.status() != QDataStream::Ok) {
            log_line(QStringLiteral("Error in dropMimeData: the note-id payload is malformed"));
            return false;
        }
        // Skips dropping an item onto itself and skips ids the tree does not list.
        if (id == new_parent_id || !m_note_items.contains(id))
            continue;
        bool into_itself = false;
        // Walks from the target up to the root, so a folder is never moved into one of its own
        // descendants.
        for (QStandardItem *ancestor = target; ancestor; ancestor = ancestor->parent()) {
            const NoteItem *note = as_note_item(ancestor);
            if (note && note->note_id() == id) {
                into_itself = true;
                break;
            }
        }
        if (into_itself)
            continue;

        const Result<QString> moved = m_fm->move_item(id, new_parent_id);
        if (!moved)
            continue;
        // After the first id the store moves, the tree is relisted and the method returns, so any
        // later ids in the payload are not read. For example, dropping a and b moves only a.
        relist(id, moved.value());
        // A move can leave the id unchanged, for example within the same parent; note_moved is
        // emitted only for a real change.
        if (moved.value() != id)
            Q_EMIT note_moved(id, moved.value());
        return true;
    }
    // No id in the payload was moved.
    return false;
}
