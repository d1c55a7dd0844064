#pragma once

#include "links/note_catalog.h"
#include "links/note_links.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

// The vault's notes and the links between them, kept off the GUI thread.
//
// A scan walks the vault (as the search does: hidden folders skipped),
// looks at each note's size and modification time and reads again only the
// notes that changed since the last scan (all of them the first time), on
// worker threads; the GUI thread only swaps the finished snapshot in. Scans
// run when the vault opens, after this program writes, renames, moves or
// deletes (note_changed), and when a folder of the vault changes on disk
// (every folder is watched, so notes added, removed or renamed by other
// programs are seen too). Between scans the snapshot answers at once.
class LinkIndex : public QObject
{
    Q_OBJECT

public:
    // One note's entry in the index.
    struct Note
    {
        qint64 modified_ns = -1;
        qint64 size = -1;
        QList<NoteLink> links; // positions count from the start of their line
        QStringList link_lines; // for each link, the line holding it (trimmed, shortened)
        QList<QPoint> link_marks; // for each link, its start and length in that line
        // For each link, the loose key of the title it names (see by_title).
        QStringList link_keys;
        NoteCatalog::Keys keys; // the note's own
    };

    struct Snapshot
    {
        QHash<QString, Note> notes; // by id
        NoteCatalog catalog; // the ids in the order of the walk
        QStringList folders; // every folder's id, the root as ""
        // For each link, its place (note id, index in the note's links) under
        // the loose key of the title it names (NoteCatalog::loose_title_key).
        QHash<QString, QList<std::pair<QString, int>>> by_title;
    };

    // A link into a note, for the backlinks panel.
    struct Backlink
    {
        QString source_id;
        int line = 0;
        QString line_text;
        QPoint mark; // the link's start and length in line_text
    };

    static constexpr int settle_ms = 300;
    static constexpr int line_text_limit = 160;

    explicit LinkIndex(const QString &root_path, QObject *parent = nullptr);
    ~LinkIndex() override;

    // Starts the first scan.
    void start();
    // A note or folder was written, renamed, moved or deleted by this
    // program: a scan follows shortly.
    void note_changed();
    bool is_ready() const { return m_ready; }

    const Snapshot &snapshot() const { return *m_snapshot; }
    std::shared_ptr<const Snapshot> shared_snapshot() const { return m_snapshot; }
    // The notes that link to `note_id`, in the order of the walk, then of
    // their lines.
    QList<Backlink> backlinks(const QString &note_id) const;

    // Scans `root_path` (file-system path, any thread), reading again only
    // the notes whose size or time differ from `previous`. Stops early and
    // returns null once `stop` is set.
    static std::shared_ptr<const Snapshot> scan(const QString &root_path, const Snapshot &previous,
                                                const std::atomic_bool &stop, int threads);

Q_SIGNALS:
    // A new snapshot is in; `added` and `removed` are the notes and folders
    // (ids) that appeared or vanished since the last one.
    void updated(const QStringList &added, const QStringList &removed);

private:
    void run_scan();
    void take(std::shared_ptr<const Snapshot> snapshot, const QStringList &added, const QStringList &removed);
    void watch_folders();

    QString m_root_path;
    std::shared_ptr<const Snapshot> m_snapshot;
    bool m_ready = false;
    bool m_scanning = false;
    bool m_again = false; // something changed while a scan ran
    QTimer m_settle;
    QFileSystemWatcher m_watcher;
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
};
