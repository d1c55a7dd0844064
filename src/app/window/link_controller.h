#pragma once

#include "links/link_index.h"
#include "links/link_rewrite.h"

#include <QObject>
#include <QString>

#include <memory>

class BacklinksPanel;
class EditorArea;
class Sidebar;
class TabbedEditorArea;
class Workspace;
class QWidget;

// What the window does with links between notes: follows the one the user
// Ctrl+clicks (creating its note when asked), keeps the backlinks panel on
// the current tab's note, shows in the tree the notes other programs add or
// remove, and offers to rewrite the links a rename or move breaks.
class LinkController : public QObject
{
    Q_OBJECT

public:
    LinkController(QWidget &window, Workspace &workspace, TabbedEditorArea &tabs, Sidebar &sidebar,
                   BacklinksPanel &backlinks, QObject *parent = nullptr);

    // Opens the note `link` (in the current tab's note) names, at its heading.
    void follow(const NoteLink &link);
    // Opens `note_id` in the current tab (or brings its tab forward), then
    // runs `then` on its pane once the note is in.
    void open_note(const QString &note_id, const std::function<void(EditorArea &)> &then = {});
    void refresh_backlinks();
    // A note or folder was renamed or moved from `old_id` to `new_id`: asks
    // "¿Actualizar {n} enlaces en {m} notas?" when links break, and rewrites them.
    void on_renamed(const QString &old_id, const QString &new_id);

    // "¿Actualizar {n} enlaces en {m} notas?"
    static QString update_question(int links, int notes);

private:
    // Rewrites the note through its open document, as one undoable edit; false when it could not.
    bool rewrite_open(const QString &source, const LinkRewrite::Rename &rename, const NoteCatalog &before,
                      const NoteCatalog &after);

    QWidget &m_window;
    Workspace &m_workspace;
    TabbedEditorArea &m_tabs;
    Sidebar &m_sidebar;
    BacklinksPanel &m_backlinks;
    // Renames made since the index last scanned the vault.
    QList<LinkRewrite::Rename> m_renamed_since_scan;
};
