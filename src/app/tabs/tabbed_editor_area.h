#pragma once

#include "tabs/editor_area.h"

#include <QWidget>

#include <optional>

class FindBar;
class NoteEditor;
struct NoteLink;
class QAction;
class QPushButton;
class QTabWidget;
class Workspace;

// The note tabs: one EditorArea per tab, at least one tab, the tab bar shown
// only with two or more. A note is shown in at most one tab: opening it
// again brings its tab forward. Passes the current pane's editor, title and
// signals on, so the window can treat the tabs as one editor. Tabs follow
// their notes when they are renamed, moved or deleted.
class TabbedEditorArea : public QWidget
{
    Q_OBJECT

public:
    explicit TabbedEditorArea(Workspace &workspace, QWidget *parent = nullptr);

    // "Proyectos / Ideas / Plan" for the id "Proyectos/Ideas/Plan.md"; "Sin nota" without an id.
    static QString tooltip_for(const QString &note_id);
    // "Cambios externos": whether a save may write over the change another
    // program made to the note named `title` (a pane's confirm_replace).
    static bool ask_replace_outside_change(QWidget *parent, const QString &title);

    // A new empty pane in a tab at `index` (out of range: after the last);
    // a current tab stays current.
    EditorArea *create_new_tab(const QString &text, const QString &note_id = QString(), int index = -1);
    // The tab showing note `note_id`, or -1.
    int index_of_note(const QString &note_id) const;
    // Brings the tab showing `note_id` forward; false when no tab shows it.
    bool bring_forward(const QString &note_id);
    void open_note_in_new_tab(const QString &note_id, bool is_folder = false,
                              const std::optional<QString> &title = std::nullopt);
    void open_note_in_current_tab(const QString &note_id, bool is_folder = false,
                                  const std::optional<QString> &title = std::nullopt);
    void load_note(const QString &note_id, bool is_folder = false, const std::optional<QString> &title = std::nullopt);
    // The note chosen in the tree: its tab comes forward when it is open;
    // otherwise the current tab's note is saved and the chosen one takes its
    // place, or a new tab when the current one's edits could not be saved.
    void open_from_tree(const QString &note_id, bool is_folder, const QString &title);
    // Saves the tab's note first; a tab whose edits could not be saved stays open.
    void close_tab(int index);
    // Ctrl+W: the current tab closes; the last one stays, emptied, once its
    // note is saved.
    void close_current_tab();
    // Ctrl+Tab and Ctrl+Shift+Tab: the next or previous tab, round the ends.
    void cycle_tabs(int step);
    void update_tab_visibility();

    std::optional<QString> save_current_note();
    // Saves every tab; false when some tab still holds edits that are not on disk.
    bool save_all();
    EditorArea *get_current_editor() const;
    EditorArea *editor_at(int index) const;
    int count() const;
    // The note id recorded for the current tab; empty without one.
    QString current_note_id() const;
    QString note_id_at(int index) const;
    NoteEditor *text_editor() const;
    void clear();
    void attach_file();
    void switch_theme(const QString &theme, const std::optional<QString> &text_color = std::nullopt,
                      const std::optional<QString> &global_bg = std::nullopt);

    // A note or folder got a new id (for a folder, every id below it too).
    void follow_note_id(const QString &old_id, const QString &new_id);
    // A note or folder was deleted: the tabs showing it or a note below it
    // are emptied, without saving.
    void forget_note(const QString &note_id);

    QTabWidget *tab_widget() const { return m_tab_widget; }
    // Find (Ctrl+F) and replace (Ctrl+H) in the current tab's note, in a
    // bar between the tab strip and the editor.
    FindBar *find_bar() const { return m_find_bar; }
    QAction *find_action() const { return m_find_action; }
    QAction *replace_action() const { return m_replace_action; }

Q_SIGNALS:
    void status_message(const QString &text, int timeout);
    // The editor of some tab went into or out of read-only mode.
    void read_only_changed();
    // The current tab shows another note: another tab came forward, or the
    // current one loaded, renamed or lost its note.
    void current_note_changed();
    // The current tab's editor followed a link to another note.
    void note_link_activated(const NoteLink &link);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void install_close_button(int index);
    void on_close_button();
    void set_tab(int index, const QString &text, const QString &note_id);
    // Moves the find bar to the top of the current pane, on its editor.
    void place_find_bar();

    Workspace &m_workspace;
    QTabWidget *m_tab_widget = nullptr;
    FindBar *m_find_bar = nullptr;
    QAction *m_find_action = nullptr;
    QAction *m_replace_action = nullptr;
    std::optional<QString> m_theme_text_color;
    std::optional<QString> m_theme_global_bg;
    QString m_theme;
};
