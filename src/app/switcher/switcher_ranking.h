#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Which notes the quick switcher offers for what is typed, best first. A
// note matches when the typed characters appear in order in its title, or
// else in its path, compared folded (TextFold: case and accents forgiven).
// Better: the title starts with the text, holds it whole, holds it from the
// starts of its words, holds its characters closer together; then the path
// holding it; ties go to recently opened notes, then shorter titles, then
// the path's order. With nothing typed, the recent notes come first, in the
// order they were opened (latest first), then the rest by path.
namespace SwitcherRanking {

struct Note
{
    QString id; // the path in the vault, "carpeta/Nota.md"
    QString title; // the file name without ".md"
    // Their folded forms (TextFold), when the caller keeps them from one
    // ranking to the next; computed when left empty.
    QString folded_id;
    QString folded_title;
};

// A note with its folded forms filled in, for lists ranked at each keystroke.
Note note_for(const QString &id, const QString &title);

// Indexes into `notes`, at most `limit` of them.
QList<int> rank(const QList<Note> &notes, const QString &typed, const QStringList &recent, int limit);

} // namespace SwitcherRanking
