#pragma once

#include "links/note_links.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The vault's notes by name, for finding the note a link means.
//
// A wiki link's title names the note whose file name without ".md" equals
// it, compared without case (and in one Unicode form, so "é" typed either
// way is one letter); when no title is equal so, one that differs only in
// accents counts ("jardin" finds "Jardín.md"). Several such notes: the one
// in the linking note's folder, else the shortest path (then the first in
// alphabetical order, so the answer never depends on the order of a walk).
// A title with "/" is a path from the vault's root. A Markdown link's
// destination is a path from the linking note's folder ("/" first: from the
// root); one that leaves the vault names nothing.
class NoteCatalog
{
public:
    // The forms under which a note is found, worked out once per note.
    struct Keys
    {
        QString id_key; // the id, case folded, one Unicode form
        QString title_key; // see title_key()
        QString loose_title_key; // see loose_title_key()
    };
    static Keys keys_for(const QString &note_id);

    NoteCatalog() = default;
    explicit NoteCatalog(const QStringList &note_ids);
    // With each note's keys already worked out (`keys` in the order of `note_ids`).
    NoteCatalog(const QStringList &note_ids, const QList<Keys> &keys);

    // This catalog with some notes under new ids: (position in note_ids(),
    // new id). Cheaper than a catalog made anew when few notes change.
    NoteCatalog with_renamed(const QList<std::pair<qsizetype, QString>> &changes) const;

    const QStringList &note_ids() const { return m_ids; }
    const QList<Keys> &keys() const { return m_keys; }
    bool contains(const QString &note_id) const { return m_by_id.contains(note_id); }

    // The id of the note `link` (in note `from_id`) names, or no value.
    std::optional<QString> resolve(const NoteLink &link, const QString &from_id) const;

    // "Proyectos" for "Proyectos/Plan.md", empty at the root.
    static QString folder_of(const QString &note_id);
    // The key under which a title is compared: case folded, one Unicode form.
    static QString title_key(QStringView title);
    // The looser key: accents dropped too (TextFold).
    static QString loose_title_key(QStringView title);

private:
    std::optional<QString> by_title(const QString &title, const QString &from_id) const;
    std::optional<QString> by_path(QString path) const;

    QStringList m_ids;
    QList<Keys> m_keys; // in the order of m_ids
    QHash<QString, bool> m_by_id;
    QHash<QString, QString> m_by_folded_id; // case-folded id -> id
    QHash<QString, QStringList> m_by_title;
    QHash<QString, QStringList> m_by_loose_title;
};
