#pragma once

#include <QString>
#include <QStringView>

// The title a note shows everywhere (tree, tabs, title field, search
// results, links, exports): the last part of its id without the ".md" the
// store adds ("Plan" for "Proyectos/Plan.md"). One rule, so a note never
// goes by two names in two places of the window.
namespace NoteTitle {

// ".md" is dropped in any case, as a link may write it ("[[Plan.MD]]"), but
// only after a name: leading dots do not start an extension, so "..md"
// stays "..md", as the tree lists it.
QString of(QStringView id);

} // namespace NoteTitle
