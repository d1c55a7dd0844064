#pragma once

#include <QString>

class LinkController;
class Sidebar;
class TabbedEditorArea;

// Notes made by the user open at once, ready for typing. Plain functions
// over the window's parts, so the action and the tree share one path.

// "Nueva Nota" (Ctrl+N): asks the title, as the tree's sibling command does,
// and creates the note beside the current tab's note (at the root when the
// tab shows none). The tree announces it (Sidebar::note_created).
void new_note_beside(TabbedEditorArea &tabs, Sidebar &sidebar);

// Opens the note just created in the current tab the way a choice in the
// tree does (the tab's edits saved first; a new tab when they cannot be),
// with the keyboard in its editor.
void open_created_note(TabbedEditorArea &tabs, LinkController &links, const QString &note_id);
