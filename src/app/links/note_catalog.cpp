/*
 * Builds and queries the lookup tables that turn a link into a note id. Each note's keys are
 * worked out once by keys_for and filed in four hashes (exact id, case-folded id, title key, loose
 * title key), all kept in step with m_ids. with_renamed patches a copy of those hashes for a few
 * renamed notes instead of rebuilding them. resolve sends wiki titles to by_title and every path
 * to by_path.
 */
#include "links/note_catalog.h"

#include "storage/note_title.h"
#include "storage/text_fold.h"

#include <QDir>

namespace {

QString without_md(const QString &name)
{
    return name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive) ? name.left(name.size() - 3) : name;
}

QString id_key(const QString &id)
{
    // NFC comes first, then case folding, so an accented capital typed precomposed or as letter
    // plus accent gives one key.
    return id.normalized(QString::NormalizationForm_C).toCaseFolded();
}

} // namespace

NoteCatalog::Keys NoteCatalog::keys_for(const QString &note_id)
{
    const QString title = NoteTitle::of(note_id);
    return {id_key(note_id), title_key(title), loose_title_key(title)};
}

NoteCatalog::NoteCatalog(const QStringList &note_ids)
    : NoteCatalog(note_ids, [&] {
        QList<Keys> keys;
        keys.reserve(note_ids.size());
        for (const QString &id : note_ids)
            keys.append(keys_for(id));
        return keys;
    }())
{
}

NoteCatalog::NoteCatalog(const QStringList &note_ids, const QList<Keys> &keys)
    : m_ids(note_ids)
    , m_keys(keys)
{
    m_by_id.reserve(note_ids.size());
    m_by_folded_id.reserve(note_ids.size());
    m_by_title.reserve(note_ids.size());
    m_by_loose_title.reserve(note_ids.size());
    for (qsizetype i = 0; i < note_ids.size(); ++i) {
        const QString &id = note_ids.at(i);
        m_by_id.insert(id, true);
        // Ids that fold to the same key, such as "a.md" and "A.md", share one entry, and the later
        // one in note_ids holds it.
        m_by_folded_id.insert(keys.at(i).id_key, id);
        m_by_title[keys.at(i).title_key].append(id);
        m_by_loose_title[keys.at(i).loose_title_key].append(id);
    }
}

NoteCatalog NoteCatalog::with_renamed(const QList<std::pair<qsizetype, QString>> &changes) const
{
    NoteCatalog renamed = *this;
    for (const auto &[position, new_id] : changes) {
        const QString old_id = m_ids.at(position);
        const Keys &old_keys = m_keys.at(position);
        const Keys new_keys = keys_for(new_id);
        renamed.m_ids[position] = new_id;
        renamed.m_keys[position] = new_keys;
        renamed.m_by_id.remove(old_id);
        renamed.m_by_id.insert(new_id, true);
        // The folded entry is removed only while it still points at old_id, so a note sharing that
        // key that holds the entry keeps it. A title list emptied here stays in its hash, and
        // by_title treats it as no match.
        if (renamed.m_by_folded_id.value(old_keys.id_key) == old_id)
            renamed.m_by_folded_id.remove(old_keys.id_key);
        renamed.m_by_folded_id.insert(new_keys.id_key, new_id);
        renamed.m_by_title[old_keys.title_key].removeOne(old_id);
        renamed.m_by_title[new_keys.title_key].append(new_id);
        renamed.m_by_loose_title[old_keys.loose_title_key].removeOne(old_id);
        renamed.m_by_loose_title[new_keys.loose_title_key].append(new_id);
    }
    return renamed;
}

QString NoteCatalog::folder_of(const QString &note_id)
{
    const qsizetype slash = note_id.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : note_id.left(slash);
}

QString NoteCatalog::title_key(QStringView title)
{
    return title.toString().normalized(QString::NormalizationForm_C).toCaseFolded();
}

QString NoteCatalog::loose_title_key(QStringView title)
{
    return TextFold::fold(title);
}

std::optional<QString> NoteCatalog::resolve(const NoteLink &link, const QString &from_id) const
{
    if (link.kind == NoteLink::Kind::Wiki) {
        if (link.target.contains(QLatin1Char('/')))
            return by_path(without_md(link.target) + QStringLiteral(".md"));
        return by_title(without_md(link.target), from_id);
    }
    if (link.target.startsWith(QLatin1Char('/')))
        return by_path(link.target);
    const QString folder = folder_of(from_id);
    // A relative destination is joined to the linking note's folder, and by_path then clears out
    // "." and "..".
    return by_path(folder.isEmpty() ? link.target : folder + QLatin1Char('/') + link.target);
}

std::optional<QString> NoteCatalog::by_title(const QString &title, const QString &from_id) const
{
    QStringList candidates = m_by_title.value(title_key(title));
    if (candidates.isEmpty())
        candidates = m_by_loose_title.value(loose_title_key(title));
    if (candidates.isEmpty())
        return std::nullopt;
    const QString folder = folder_of(from_id);
    std::optional<QString> best;
    for (const QString &id : candidates) {
        // A match in the linking note's folder returns at once. Otherwise the shortest id wins,
        // ties going to the smaller string, so from "Otros/x.md" the id "B.md" beats
        // "Archivo/B.md".
        if (folder_of(id) == folder)
            return id;
        if (!best || id.size() < best->size() || (id.size() == best->size() && id < *best))
            best = id;
    }
    return best;
}

std::optional<QString> NoteCatalog::by_path(QString path) const
{
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    path = QDir::cleanPath(path);
    // cleanPath collapses "a/../b.md" to "b.md"; a path still starting with ".." climbs above the
    // root and names nothing. The exact id is tried before the case-folded one.
    if (path.isEmpty() || path == QLatin1String("..") || path.startsWith(QLatin1String("../")))
        return std::nullopt;
    if (m_by_id.contains(path))
        return path;
    const auto found = m_by_folded_id.constFind(id_key(path));
    if (found == m_by_folded_id.constEnd())
        return std::nullopt;
    return *found;
}
