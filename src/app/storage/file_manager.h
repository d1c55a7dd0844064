#pragma once

#include "base/result.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One entry of a folder listing.
struct ChildRecord
{
    QString id;
    QString title;
    bool is_folder = false;

    bool operator==(const ChildRecord &) const = default;
};

// One result of the content search.
struct SearchHit
{
    QString path;
    QString title;
    QString snippet;
};

// What reading a note found, so that callers can tell an empty note from a
// note that exists but could not be read (and must then not be saved over).
struct NoteReadResult
{
    enum class Status { Ok, Missing, Unreadable };

    Status status = Status::Missing;
    QString text;
    QString error;
};

// The program's only path to the vault on disk. Ids are paths relative to
// the vault root ("Proyectos/Plan.md"); the root itself has no id. A file
// name that is not UTF-8 maps to an id and back without loss
// (FileNameCodec). Ids and new names that NameRules refuses change nothing.
//
// Nothing is cached: every call sees the disk as it is now. Every operation
// that writes, renames, moves or deletes refuses targets that lie outside the
// vault once the path is normalised. Operations that change the vault return
// a Result whose failure message is ready to show (after "No se pudo ...: ");
// save_note, rewrite_note, create_note and move_item also print one line
// about it. The reads print one line and return a neutral result.
//
// resolve_file_path may be called from a worker thread: it touches nothing
// but the immutable root path and the file system.
class FileManager : public QObject
{
    Q_OBJECT

public:
    explicit FileManager(const QString &vault_path, QObject *parent = nullptr);

    const QString &root_path() const { return m_root_path; }
    const QString &images_path() const { return m_images_path; }

    QString get_abs_path(const QString &note_id) const;
    QString _get_rel_path(const QString &abs_path) const;
    bool file_exists(const QString &note_id) const;
    // Whether `note_id` names something inside the vault under the store's
    // name rules (an id read from a file may be anything).
    bool is_vault_id(const QString &note_id) const;

    QList<ChildRecord> get_children(const QString &parent_id = QString()) const;

    std::optional<QString> read_note(const QString &note_id) const;
    NoteReadResult read_note_result(const QString &note_id) const;
    // The note's first whole lines within `max_bytes`, as read_note_result
    // gives them (so a read of the whole note that finds the file unchanged
    // starts with them), or no value when there is no such line or the
    // note cannot be read. For showing a long note's top before the rest.
    std::optional<QString> read_note_head(const QString &note_id, qsizetype max_bytes) const;
    Result<void> save_note(const QString &note_id, const QString &text) const;
    // Changes part of a note's text on disk: `edit` gets the text exactly as
    // the file holds it (line ends and all) and returns the new text, or no
    // value to leave the file alone. Every character `edit` keeps is written
    // back as the same bytes, atomically. A file that is not UTF-8 text is
    // left alone (a failure), as are failures to read or write.
    Result<void> rewrite_note(const QString &note_id,
                              const std::function<std::optional<QString>(const QString &)> &edit) const;

    // Creates an empty note (".md" appended when missing) or a folder with
    // its parents; returns the new item's id. An existing folder counts as
    // created; an existing note is never touched.
    Result<QString> create_note(const QString &note_id, bool is_folder = false) const;
    Result<void> delete_item(const QString &note_id) const;
    // Whether trash_item can move the item to the desktop's trash (see Trash).
    bool can_trash(const QString &note_id) const;
    // Moves the item to the desktop's trash; fails, leaving it in place,
    // when there is no trash for it or the move fails.
    Result<void> trash_item(const QString &note_id) const;
    // Returns the item's new id.
    Result<QString> rename_item(const QString &note_id, const QString &new_name) const;
    // Returns the item's new id.
    Result<QString> move_item(const QString &note_id, const QString &new_parent_id = QString()) const;
    // Stores a picture under images/ by the first free name from
    // `file_name` on; returns its id.
    Result<QString> save_image(const QByteArray &data, const QString &file_name) const;

    QList<SearchHit> search_content(const QString &query) const;
    // The id of every note in the vault, in the order of the vault walk
    // (hidden folders left out, as the search does). Reads folders only.
    QStringList note_ids() const;
    // The first note of the vault walk (a folder's files before its
    // sub-folders, hidden folders skipped), for a window with nothing to show.
    std::optional<QString> find_first_note() const;
    std::optional<QString> resolve_file_path(const QString &reference) const;

    // Where to look for a referenced file once the reference itself is not
    // there: these folders under the root in order, then the root, then a
    // walk of the whole vault (hidden folders skipped).
    struct LookupOrder
    {
        QStringList folders;
        // Whether only a regular file counts as found, or any entry.
        bool regular_files_only = false;
    };
    // The exporters' order (resolve_file_path): images, assets, adjuntos,
    // Adjuntos; any entry counts.
    static const LookupOrder &export_lookup();
    // The editor's pictures: images, adjuntos, Adjuntos, assets; regular files only.
    static const LookupOrder &picture_lookup();
    // resolve_file_path for any vault root; touches nothing but the file
    // system, so any thread may call it.
    static std::optional<QString> resolve_in_vault(const QString &root_path, const QString &reference,
                                                   const LookupOrder &order);

    static constexpr int max_search_hits = 50;
    static constexpr int snippet_context = 40;

private:
    // The normalised absolute path of `note_id`, or no value when it lies
    // outside the vault (or is the vault root itself and `allow_root` is false).
    std::optional<QString> confined_path(const QString &note_id, bool allow_root = false) const;
    // The confined path of an item the store may change: inside the vault,
    // not its root, and an id the name rules accept.
    Result<QString> changeable_path(const QString &note_id) const;
    QString outside_vault_message(const QString &note_id) const;

    QString m_root_path;
    QString m_images_path;
};
