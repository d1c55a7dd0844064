/*
 * Works out which links a rename breaks and rewrites only their targets. plan draws candidate
 * links from the snapshot's by_title index and from the moved notes. It then resolves each one
 * against the catalog before the rename and against a patched copy after it. rewrite_file finds
 * the links in the note's current text again, turns each broken one into an Edit through
 * target_text, and applies the edits. renamed_snapshot carries an index through a rename that no
 * scan has seen yet.
 */
#include "links/link_rewrite.h"

#include "storage/file_manager.h"
#include "storage/note_title.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

namespace LinkRewrite {

namespace {

QString without_md(const QString &id)
{
    return id.endsWith(QLatin1String(".md"), Qt::CaseInsensitive) ? id.left(id.size() - 3) : id;
}

// A path as a Markdown destination: the characters that would end or
// break it escaped; other letters stay as they are unless the link wrote
// them escaped ("%C3%AD").
QString encode_destination(const QString &path, bool escape_non_ascii)
{
    QString out;
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '(' || u == ')' || u == '<' || u == '>' || u == '%' || u == '#' || u == '[' || u == ']'
            || u < 0x20) {
            // ASCII characters that would end the destination or start a heading become "%" and
            // two hex digits, so " " gives "%20". Non-ASCII letters are escaped byte by byte in
            // UTF-8 only when asked.
            out += QString::fromLatin1(QByteArray(1, char(u)).toPercentEncoding());
        } else if (u >= 0x80 && escape_non_ascii) {
            out += QString::fromLatin1(QString(c).toUtf8().toPercentEncoding());
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString Rename::map(const QString &id) const
{
    if (id == from)
        return to;
    // A prefix counts only when "/" follows it: with from "Notas", "Notas/a.md" maps under `to`,
    // while "Notas2/a.md" stays unchanged.
    if (id.startsWith(from) && id.size() > from.size() && id[from.size()] == QLatin1Char('/'))
        return to + id.mid(from.size());
    return id;
}

QStringList renamed_ids(const QStringList &ids, const Rename &rename)
{
    QStringList out;
    out.reserve(ids.size());
    for (const QString &id : ids)
        out.append(rename.map(id));
    return out;
}

bool needs_rewrite(const NoteLink &link, const QString &source, const Rename &rename, const NoteCatalog &before,
                   const NoteCatalog &after)
{
    // A link that found nothing before the rename cannot be broken by it.
    const std::optional<QString> was = before.resolve(link, source);
    if (!was)
        return false;
    // The link is resolved again from the source's new id, because a moved note's relative paths
    // now start elsewhere. It must still land on its old target's new id.
    return after.resolve(link, rename.map(source)) != rename.map(*was);
}

QString target_text(const NoteLink &link, QStringView link_text, const QString &target, const QString &source_after,
                    const NoteCatalog &after)
{
    if (link.kind == NoteLink::Kind::Wiki) {
        // A link written as a path stays one; a title stays a title unless
        // it would then find another note.
        NoteLink probe = link;
        probe.target = NoteTitle::of(target);
        if (!link.target.contains(QLatin1Char('/')) && after.resolve(probe, source_after) == target)
            return probe.target;
        const QString path = without_md(target);
        // A wiki target without "/" is read as a title, so a root note's path gets a leading "/".
        // For example "Plan.md" becomes "/Plan", which by_path still finds after stripping
        // slashes.
        return path.contains(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    }
    const QString folder = NoteCatalog::folder_of(source_after);
    // Both ids get a leading "/" so QDir works on absolute paths: from "Notas/a.md" to
    // "Proyectos/Plan.md" gives "../Proyectos/Plan.md".
    QString relative = QDir(QLatin1Char('/') + folder).relativeFilePath(QLatin1Char('/') + target);
    const QStringView written = link_text.mid(link.target_start - link.start, link.target_length);
    // Offsets into link_text count from link.start. A "<" just before the destination marks the
    // angle-bracket form, which may hold spaces and is returned unescaped.
    const bool bracketed
        = link.target_start > link.start && link_text[link.target_start - link.start - 1] == QLatin1Char('<');
    if (bracketed)
        return relative;
    // A "%" followed by a byte from 0x80 up is an escaped UTF-8 byte. When the written destination
    // has one, the new destination escapes its non-ASCII letters the same way.
    static const QRegularExpression escaped_letter(QStringLiteral("%[89A-Fa-f][0-9A-Fa-f]"));
    return encode_destination(relative, escaped_letter.match(written.toString()).hasMatch());
}

QList<Edit> edits_for(QStringView text, const QList<NoteLink> &links, const QString &source, const Rename &rename,
                      const NoteCatalog &before, const NoteCatalog &after)
{
    QList<Edit> edits;
    for (const NoteLink &link : links) {
        if (!needs_rewrite(link, source, rename, before, after))
            continue;
        const QString target = rename.map(*before.resolve(link, source));
        const QStringView whole = text.mid(link.start, link.length);
        edits.append(
            {link.target_start, link.target_length, target_text(link, whole, target, rename.map(source), after)});
    }
    return edits;
}

QString applied(QString text, const QList<Edit> &edits)
{
    // Edits are replaced from last to first, so each replacement shifts only the text after it.
    // The earlier starts, counted in the unedited text, stay valid.
    for (qsizetype i = edits.size() - 1; i >= 0; --i)
        text.replace(edits[i].start, edits[i].length, edits[i].text);
    return text;
}

Plan plan(const LinkIndex::Snapshot &snapshot, const Rename &rename)
{
    Plan result;
    const NoteCatalog &before = snapshot.catalog;
    // Only the renamed notes change in the catalog.
    QList<std::pair<qsizetype, QString>> changes;
    for (qsizetype i = 0; i < before.note_ids().size(); ++i) {
        const QString renamed = rename.map(before.note_ids().at(i));
        if (renamed != before.note_ids().at(i))
            changes.append({i, renamed});
    }
    result.after = before.with_renamed(changes);

    // Only links that name a renamed note's old or new title, or that are
    // written in a renamed note, can change what they find; the index
    // files every link under the title it names.
    QSet<QString> titles;
    QSet<QString> moved;
    for (const QString &id : before.note_ids()) {
        const QString renamed = rename.map(id);
        if (renamed == id)
            continue;
        // Every link is filed under the loose key of the title it names. Collecting both the old
        // and the new title therefore picks out every link whose answer could change.
        moved.insert(id);
        titles.insert(NoteCatalog::loose_title_key(NoteTitle::of(id)));
        titles.insert(NoteCatalog::loose_title_key(NoteTitle::of(renamed)));
    }
    QHash<QString, QSet<int>> candidates;
    for (const QString &key : titles) {
        for (const auto &[source, index] : snapshot.by_title.value(key))
            candidates[source].insert(index);
    }
    for (const QString &source : moved) {
        for (int i = 0; i < snapshot.notes.value(source).links.size(); ++i)
            candidates[source].insert(i);
    }

    // Walking note_ids() keeps sources in the order of the walk. The index sets merge a link
    // reached through two titles, so it is counted once.
    for (const QString &source : before.note_ids()) {
        const auto found = candidates.constFind(source);
        if (found == candidates.constEnd())
            continue;
        const QList<NoteLink> &links = snapshot.notes[source].links;
        int broken = 0;
        for (const int index : *found) {
            if (needs_rewrite(links.at(index), source, rename, before, result.after))
                ++broken;
        }
        if (broken > 0) {
            result.sources.append(source);
            result.links += broken;
        }
    }
    return result;
}

LinkIndex::Snapshot renamed_snapshot(const LinkIndex::Snapshot &snapshot, const Rename &rename,
                                     const NoteCatalog &after)
{
    LinkIndex::Snapshot renamed;
    renamed.catalog = after;
    for (auto it = snapshot.notes.cbegin(); it != snapshot.notes.cend(); ++it)
        renamed.notes.insert(rename.map(it.key()), it.value());
    for (const QString &folder : snapshot.folders)
        renamed.folders.append(rename.map(folder));
    for (auto it = snapshot.by_title.cbegin(); it != snapshot.by_title.cend(); ++it) {
        QList<std::pair<QString, int>> places = it.value();
        for (auto &place : places)
            place.first = rename.map(place.first);
        renamed.by_title.insert(it.key(), places);
    }
    return renamed;
}

Result<void> rewrite_file(const FileManager &store, const QString &source, const Rename &rename,
                          const NoteCatalog &before, const NoteCatalog &after)
{
    // The file is opened at its new id, while its links are resolved under the old id against
    // `before`. The callback returns no value when no link in the current text needs an edit.
    return store.rewrite_note(rename.map(source), [&](const QString &text) -> std::optional<QString> {
        const QList<Edit> edits = edits_for(text, NoteLinks::in_text(text), source, rename, before, after);
        if (edits.isEmpty())
            return std::nullopt;
        return applied(text, edits);
    });
}

} // namespace LinkRewrite
