#pragma once

#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class BacklinksPanel;
class FileManager;
class NoteItem;
class NoteTreeModel;
class QMenu;
class QTreeView;
class SelectionMarkerDelegate;

// The left panel: the vault's tree (or, during a search, the results list
// in the same view) and the commands that create, rename and delete notes
// and folders. It turns the user's choices into signals for the main window.
class Sidebar : public QWidget
{
    Q_OBJECT

public:
    explicit Sidebar(FileManager *file_manager, QWidget *parent = nullptr);

    // Lists the tree of `new_fm`'s vault in place of the one shown.
    void set_file_manager(FileManager *new_fm);
    // Styles the tree for `theme`, with the user's own background and text
    // colours when they are not empty.
    void apply_theme(const QString &theme, const QString &sidebar_bg = QString(),
                     const QString &text_color = QString());
    void on_selection_changed(const QModelIndex &current, const QModelIndex &previous);
    void select_note(const QString &note_id);
    QList<QPair<QString, QString>> get_selected_notes() const;

    // Where a new note or folder goes: the vault's root, the current row's
    // level, or inside the current row.
    enum class Place { Root, Beside, Inside };
    enum class Kind { Note, Folder };
    // Asks the name and creates the item at `place`. Without a current row,
    // Beside is the root and Inside tells the user to choose one first.
    void add_item(Place place, Kind kind);
    // Asks a title, as a note beside the current row does, and creates the
    // note in `folder_id` (empty: the root).
    void add_note_in(const QString &folder_id);
    void rename_note_dialog();
    void delete_note();
    void open_note_in_new_tab(NoteItem *item);

    // The context menu for a viewport position, built but not run.
    QMenu *build_context_menu(const QPoint &pos);
    void show_context_menu(const QPoint &pos);

    // Creates the note `title` in `folder_id` (empty: the root) without
    // asking; its id, or no value with `reason`.
    std::optional<QString> create_note_in(const QString &folder_id, const QString &title, QString *reason);
    // Puts `panel` under the tree, the two parted by a handle the user can drag.
    void add_bottom_panel(BacklinksPanel *panel);
    // Other programs added or removed these notes and folders (ids): the
    // folders of the tree that list them are read again, keeping the
    // folders that were open open.
    void sync_with_disk(const QStringList &added, const QStringList &removed);

    // The item behind a view index, for the tree and the results list alike.
    NoteItem *item_at(const QModelIndex &view_index) const;
    bool showing_tree() const;

    // Whether the desktop has a trash for the item: the store's prediction
    // unless replaced (tests take the trash away).
    void set_has_trash(std::function<bool(const QString &note_id)> has_trash) { m_has_trash = std::move(has_trash); }

    // The vault's tree, for the sidebar's lifetime; the view shows it but
    // during a search.
    NoteTreeModel *model() const { return m_model; }
    QTreeView *tree_view() const { return m_tree_view; }

Q_SIGNALS:
    void note_selected(const QString &note_id, bool is_folder, const QString &title);
    void open_in_new_tab(const QString &note_id, bool is_folder, const QString &title);
    // The user created this note from the tree's commands; its row is
    // current, quietly, so opening it is the window's to do.
    void note_created(const QString &note_id);
    // A note or folder was deleted (after the store deleted it).
    void note_deleted(const QString &note_id);
    // "Exportar a PDF" on a note of the tree.
    void export_pdf_requested(const QString &note_id);
    // A rename or a drop gave a note or folder a new id (for a folder, every
    // id below it changed the same way), so open tabs can follow.
    void note_id_changed(const QString &old_id, const QString &new_id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Asks the name with the wording for `place` and `kind` and creates the
    // item in `parent_id` (empty: the root).
    void ask_and_create(Place place, Kind kind, const QString &parent_id);
    void on_clicked(const QModelIndex &index);
    void on_expanded(const QModelIndex &index);
    NoteItem *current_item() const;
    // Lists the folders down to `note_id` and makes its row current without
    // choosing it.
    void show_created(const QString &note_id);
    // The folders expanded in the tree, parents before their children.
    QStringList expanded_folders() const;
    // Expands again the folders noted before the tree was listed anew, those
    // below `old_id` under `new_id` now.
    void expand_again(const QString &old_id, const QString &new_id);

    FileManager *m_fm = nullptr;
    std::function<bool(const QString &note_id)> m_has_trash;
    NoteTreeModel *m_model = nullptr;
    QTreeView *m_tree_view = nullptr;
    SelectionMarkerDelegate *m_marker = nullptr;
    BacklinksPanel *m_bottom_panel = nullptr; // styled as the tree
    QStringList m_expanded; // noted while the tree is listed again
};
