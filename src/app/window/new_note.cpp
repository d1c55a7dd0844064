#include "window/new_note.h"

#include "editor/note_editor.h"
#include "links/note_catalog.h"
#include "sidebar/sidebar.h"
#include "tabs/tabbed_editor_area.h"
#include "window/link_controller.h"

void new_note_beside(TabbedEditorArea &tabs, Sidebar &sidebar)
{
    // The pane's own note: a tab showing a folder page has none.
    const EditorArea *pane = tabs.get_current_editor();
    const std::optional<QString> current = pane ? pane->current_note_id() : std::nullopt;
    sidebar.add_note_in(current ? NoteCatalog::folder_of(*current) : QString());
}

void open_created_note(TabbedEditorArea &tabs, LinkController &links, const QString &note_id)
{
    const auto type_here = [](EditorArea &area) {
        NoteEditor *editor = area.text_editor();
        editor->moveCursor(QTextCursor::Start);
        editor->setFocus(Qt::OtherFocusReason);
    };
    links.open_note(note_id, type_here);
    // Typing may start before the empty note is read: the editor takes it
    // (the load completes first).
    if (EditorArea *area = tabs.get_current_editor(); area && area->current_note_id() == note_id)
        area->text_editor()->setFocus(Qt::OtherFocusReason);
}
