#include "links/link_index.h"

#include "base/idle_pool.h"
#include "storage/file_name_codec.h"
#include "storage/text_codec.h"
#include "storage/vault_walker.h"
#include "storage/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <sys/stat.h>

#include <thread>
#include <vector>

namespace {

bool is_note_name(const std::string &name)
{
    return name.size() >= 3 && name.compare(name.size() - 3, 3, ".md") == 0;
}

QThreadPool &index_worker()
{
    static QThreadPool *const pool = make_idle_pool(1);
    return *pool;
}

// One note found by the walk.
struct Listed
{
    std::string path;
    QString id;
    qint64 modified_ns = 0;
    qint64 size = 0;
};

LinkIndex::Note read_note(const Listed &listed, std::string &bytes)
{
    LinkIndex::Note note;
    note.modified_ns = listed.modified_ns;
    note.size = listed.size;
    int error = 0;
    if (!read_whole_file(listed.path, bytes, error))
        return note;
    // Most notes hold no link: the bytes are looked at before any decoding.
    if (bytes.find("[[") == std::string::npos && bytes.find("](") == std::string::npos)
        return note;
    QString text = TextCodec::decode_utf8_lenient(bytes);
    TextCodec::normalize_newlines(text);
    note.links = NoteLinks::in_text(text);
    if (note.links.isEmpty())
        return note;
    // The lines holding links, found by counting line breaks once.
    int line = 0;
    qsizetype line_start = 0;
    for (const NoteLink &link : note.links) {
        while (line < link.line) {
            line_start = text.indexOf(QLatin1Char('\n'), line_start) + 1;
            ++line;
        }
        qsizetype line_end = text.indexOf(QLatin1Char('\n'), line_start);
        if (line_end < 0)
            line_end = text.size();
        const QString whole = text.mid(line_start, line_end - line_start);
        QString shown = whole.trimmed();
        const qsizetype lead = shown.isEmpty() ? 0 : whole.indexOf(shown.at(0));
        if (shown.size() > LinkIndex::line_text_limit)
            shown = shown.left(LinkIndex::line_text_limit) + QStringLiteral("…");
        note.link_lines.append(shown);
        const qsizetype mark_start = std::min(link.start - line_start - lead, shown.size());
        note.link_marks.append(QPoint(int(mark_start), int(std::min(link.length, shown.size() - mark_start))));
    }
    return note;
}

} // namespace

LinkIndex::LinkIndex(const QString &root_path, QObject *parent)
    : QObject(parent)
    , m_root_path(root_path)
    , m_snapshot(std::make_shared<Snapshot>())
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settle_ms);
    connect(&m_settle, &QTimer::timeout, this, &LinkIndex::run_scan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
}

LinkIndex::~LinkIndex()
{
    m_stop->store(true);
}

void LinkIndex::start()
{
    run_scan();
}

void LinkIndex::note_changed()
{
    m_settle.start();
}

void LinkIndex::run_scan()
{
    if (m_scanning) {
        m_again = true;
        return;
    }
    m_scanning = true;
    m_again = false;
    const QPointer<LinkIndex> guard(this);
    index_worker().start([guard, root = m_root_path, previous = m_snapshot, stop = m_stop] {
        std::shared_ptr<const Snapshot> next = scan(root, *previous, *stop, int(std::thread::hardware_concurrency()));
        if (!next)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, next] {
                if (guard)
                    guard->take(next);
            },
            Qt::QueuedConnection);
    });
}

void LinkIndex::take(std::shared_ptr<const Snapshot> snapshot)
{
    m_scanning = false;
    const std::shared_ptr<const Snapshot> previous = std::exchange(m_snapshot, std::move(snapshot));
    const bool first = !m_ready;
    m_ready = true;
    watch_folders();

    QStringList added;
    QStringList removed;
    if (!first) {
        auto listed = [](const Snapshot &s) {
            QSet<QString> items(s.catalog.note_ids().cbegin(), s.catalog.note_ids().cend());
            for (const QString &folder : s.folders)
                items.insert(folder);
            return items;
        };
        const QSet<QString> before = listed(*previous);
        const QSet<QString> after = listed(*m_snapshot);
        for (const QString &id : after) {
            if (!before.contains(id))
                added.append(id);
        }
        for (const QString &id : before) {
            if (!after.contains(id))
                removed.append(id);
        }
    }
    Q_EMIT updated(added, removed);
    if (m_again)
        m_settle.start();
}

void LinkIndex::watch_folders()
{
    const QStringList watched = m_watcher.directories();
    QSet<QString> wanted;
    for (const QString &folder : m_snapshot->folders)
        wanted.insert(folder.isEmpty() ? m_root_path : m_root_path + QLatin1Char('/') + folder);
    QStringList gone;
    for (const QString &path : watched) {
        if (!wanted.remove(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    if (!wanted.isEmpty())
        m_watcher.addPaths(QStringList(wanted.cbegin(), wanted.cend()));
}

QList<LinkIndex::Backlink> LinkIndex::backlinks(const QString &note_id) const
{
    QList<Backlink> found;
    const Snapshot &s = *m_snapshot;
    const QString key = NoteCatalog::loose_title_key(NoteCatalog::title_of(note_id));
    for (const auto &[source, index] : s.by_title.value(key)) {
        if (source == note_id)
            continue;
        const Note &note = s.notes[source];
        const NoteLink &link = note.links.at(index);
        if (s.catalog.resolve(link, source) == note_id)
            found.append({source, link.line, note.link_lines.value(index), note.link_marks.value(index)});
    }
    return found;
}

std::shared_ptr<const LinkIndex::Snapshot> LinkIndex::scan(const QString &root_path, const Snapshot &previous,
                                                           const std::atomic_bool &stop, int threads)
{
    const std::string root = FileNameCodec::encode(root_path) + '/';
    auto next = std::make_shared<Snapshot>();
    std::vector<Listed> listed;
    VaultWalker::walk(root, [&](const std::string &folder, const std::vector<std::string> &files) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        QString folder_id = FileNameCodec::decode(folder.substr(root.size()));
        if (folder_id.endsWith(QLatin1Char('/')))
            folder_id.chop(1);
        next->folders.append(folder_id);
        for (const std::string &name : files) {
            if (!is_note_name(name))
                continue;
            std::string path = folder + name;
            struct stat info;
            if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            listed.push_back({path, FileNameCodec::decode(path.substr(root.size())),
                              qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, qint64(info.st_size)});
        }
        return true;
    });
    if (stop.load())
        return nullptr;

    // Each worker takes the next note until none is left; unchanged notes
    // keep their entry.
    std::vector<Note> notes(listed.size());
    std::atomic<std::size_t> next_index{0};
    auto work = [&] {
        std::string bytes;
        for (;;) {
            const std::size_t i = next_index.fetch_add(1);
            if (i >= listed.size() || stop.load(std::memory_order_relaxed))
                return;
            const auto known = previous.notes.constFind(listed[i].id);
            if (known != previous.notes.constEnd() && known->modified_ns == listed[i].modified_ns
                && known->size == listed[i].size) {
                notes[i] = *known;
                continue;
            }
            notes[i] = read_note(listed[i], bytes);
        }
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < std::clamp(threads, 1, 8); ++i)
        workers.emplace_back(work);
    work();
    for (std::thread &worker : workers)
        worker.join();
    if (stop.load())
        return nullptr;

    QStringList ids;
    ids.reserve(qsizetype(listed.size()));
    next->notes.reserve(qsizetype(listed.size()));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        ids.append(listed[i].id);
        const QList<NoteLink> &links = notes[i].links;
        for (int l = 0; l < links.size(); ++l) {
            next->by_title[NoteCatalog::loose_title_key(NoteCatalog::title_of(links[l].target))].append(
                {listed[i].id, l});
        }
        next->notes.insert(listed[i].id, std::move(notes[i]));
    }
    next->catalog = NoteCatalog(ids);
    return next;
}
