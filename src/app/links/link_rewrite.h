#pragma once

#include "base/result.h"
#include "links/link_index.h"
#include "links/note_catalog.h"
#include "links/note_links.h"

#include <QList>
#include <QString>

class FileManager;

// Keeping links working when a note or folder is renamed or moved.
//
// A link needs rewriting when it named a note before the rename (or a note
// below a renamed folder) and would name another note, or none, after it:
// a link by title to a renamed note, a Markdown path into a moved folder, a
// relative path out of a note that moved. Title links that still find
// their note (a folder renamed around a note with a unique title) are left
// alone. Only the part naming the note changes; headings, aliases, labels
// and every other character stay as written.
namespace LinkRewrite {

// What a rename changes: `from` (a note or a folder) becomes `to`.
struct Rename
{
    QString from;
    QString to;

    // `id` after the rename (unchanged when not `from` itself or below it).
    QString map(const QString &id) const;
};

// The note ids after `rename`, in the same order.
QStringList renamed_ids(const QStringList &ids, const Rename &rename);

// Whether `link`, in the note `source` (its id before the rename), needs
// rewriting; `before` and `after` list the notes before and after it.
bool needs_rewrite(const NoteLink &link, const QString &source, const Rename &rename, const NoteCatalog &before,
                   const NoteCatalog &after);

// The new text of the target part of `link`, written in the note
// `source_after`, so that it names `target`.
QString target_text(const NoteLink &link, QStringView link_text, const QString &target, const QString &source_after,
                    const NoteCatalog &after);

// One replacement in a text.
struct Edit
{
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
};

// The edits that `text` (the note `source`'s text, its id before the
// rename) needs, in order; `links` are the links found in it.
QList<Edit> edits_for(QStringView text, const QList<NoteLink> &links, const QString &source, const Rename &rename,
                      const NoteCatalog &before, const NoteCatalog &after);

// `text` with `edits` (in order, not overlapping) applied.
QString applied(QString text, const QList<Edit> &edits);

// The notes whose links a rename breaks, as the index knows them.
struct Plan
{
    QStringList sources; // their ids before the rename, in the order of the walk
    int links = 0;
    NoteCatalog after; // the notes once renamed
};
Plan plan(const LinkIndex::Snapshot &snapshot, const Rename &rename);

// `snapshot` as it reads after `rename` (`after`: the plan's catalog), for a
// second rename made before the index has scanned the first.
LinkIndex::Snapshot renamed_snapshot(const LinkIndex::Snapshot &snapshot, const Rename &rename,
                                     const NoteCatalog &after);

// Rewrites, in its file (at its id after the rename), the links of the note
// `source` that the rename broke; the text is read again, so what changed
// since the index last read it is kept. Fails, with the store's reason,
// when the file cannot be read as UTF-8 or written.
Result<void> rewrite_file(const FileManager &store, const QString &source, const Rename &rename,
                          const NoteCatalog &before, const NoteCatalog &after);

} // namespace LinkRewrite
