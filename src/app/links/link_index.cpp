#include "links/link_index.h"

#include "base/background.h"
#include "storage/file_name_codec.h"
#include "storage/note_title.h"
#include "storage/text_codec.h"
#include "storage/vault_walker.h"
#include "storage/whole_file.h"

#include <QDir>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace {

bool is_note_name(const std::string &name)
{
    return name.size() >= 3 && name.compare(name.size() - 3, 3, ".md") == 0;
}

// Not idle: on a busy machine an idle thread never runs, and the
// backlinks, the "[[" list and the plan of a rename would stay behind.
QThreadPool &index_worker()
{
    static QThreadPool &pool = Background::make_pool(1, QThread::NormalPriority);
    return pool;
}

// One note found by the walk.
struct Listed
{
    std::string path;
    QString id;
    qint64 modified_ns = 0;
    qint64 size = 0;
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Whether `line` holds ".md" in any case.
bool holds_md(std::string_view line)
{
    for (std::size_t at = line.find('.'); at != std::string_view::npos; at = line.find('.', at + 1)) {
        if (at + 2 < line.size() && (line[at + 1] | 0x20) == 'm' && (line[at + 2] | 0x20) == 'd')
            return true;
    }
    return false;
}

// The starts of the lines of `text` that hold `needle`, in order.
void lines_holding(std::string_view text, std::string_view needle, std::vector<std::size_t> &starts)
{
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        const std::size_t newline = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
        starts.push_back(newline == std::string_view::npos ? 0 : newline + 1);
    }
}

// The links of a note, read from its bytes: only the lines that may hold a
// link (a "[[" or a "](") are decoded and parsed, and a line is in a code
// block when an odd number of fence lines come before it, as
// NoteLinks::in_text has it. Link positions count from their line's start.
// What a worker keeps from one note to the next, so reading a note
// allocates nothing but what the note's entry holds.
struct Scratch
{
    std::string bytes;
    std::vector<std::size_t> candidates;
    std::vector<std::size_t> fences;
    std::vector<std::size_t> found;
    // Loose title keys by link target: the same titles come back often.
    QHash<QString, QString> keys;
};

bool read_note(const Listed &listed, Scratch &scratch, LinkIndex::Note &note)
{
    std::string &bytes = scratch.bytes;
    note = LinkIndex::Note();
    int error = 0;
    struct stat info;
    if (!read_whole_file(listed.path, bytes, error, std::string::npos, &info))
        return false;
    note.modified_ns = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    note.size = qint64(info.st_size);
    const std::string_view text(bytes);
    std::vector<std::size_t> &candidates = scratch.candidates;
    candidates.clear();
    lines_holding(text, "[[", candidates);
    lines_holding(text, "](", candidates);
    if (candidates.empty())
        return true;
    std::vector<std::size_t> &fences = scratch.fences;
    fences.clear();
    for (const std::string_view marker : {std::string_view("```"), std::string_view("~~~")}) {
        std::vector<std::size_t> &found = scratch.found;
        found.clear();
        lines_holding(text, marker, found);
        for (const std::size_t start : found) {
            std::size_t first = start;
            while (first < text.size() && is_blank(text[first]))
                ++first;
            if (text.compare(first, marker.size(), marker) == 0)
                fences.push_back(start);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::sort(fences.begin(), fences.end());
    fences.erase(std::unique(fences.begin(), fences.end()), fences.end());

    std::size_t next_fence = 0;
    bool in_code = false;
    int line = 0;
    std::size_t counted_to = 0; // line breaks before here are in `line`
    for (const std::size_t start : candidates) {
        while (next_fence < fences.size() && fences[next_fence] <= start) {
            if (fences[next_fence] < start)
                in_code = !in_code;
            ++next_fence;
        }
        const bool is_fence_line = next_fence > 0 && fences[next_fence - 1] == start;
        if (is_fence_line || in_code)
            continue;
        line += int(std::count(text.begin() + std::ptrdiff_t(counted_to), text.begin() + std::ptrdiff_t(start), '\n'));
        counted_to = start;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        // A Markdown link names a note only through a ".md" destination.
        if (raw.find("[[") == std::string_view::npos && !holds_md(raw))
            continue;
        const QString whole = TextCodec::decode_utf8_lenient(raw);
        const QList<NoteLink> links = NoteLinks::in_line(whole);
        if (links.isEmpty())
            continue;
        QString shown = whole.trimmed();
        const qsizetype lead = shown.isEmpty() ? 0 : whole.indexOf(shown.at(0));
        if (shown.size() > LinkIndex::line_text_limit)
            shown = shown.left(LinkIndex::line_text_limit) + QStringLiteral("…");
        for (NoteLink link : links) {
            link.line = line;
            auto key = scratch.keys.constFind(link.target);
            if (key == scratch.keys.constEnd())
                key = scratch.keys.insert(link.target, NoteCatalog::loose_title_key(NoteTitle::of(link.target)));
            note.link_keys.append(*key);
            note.links.append(link);
            note.link_lines.append(shown);
            const qsizetype mark_start = std::clamp<qsizetype>(link.start - lead, 0, shown.size());
            note.link_marks.append(QPoint(int(mark_start), int(std::min(link.length, shown.size() - mark_start))));
        }
    }
    return true;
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
    // Everything that grows with the vault happens on the worker: the
    // scan, the comparison with the last snapshot, and letting it go.
    Background::run(
        index_worker(), [guard, root = m_root_path, previous = m_snapshot, first = !m_ready, stop = m_stop] {
            std::shared_ptr<const Snapshot> next
                = scan(root, *previous, *stop, int(std::thread::hardware_concurrency()));
            if (!next)
                return;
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
                const QSet<QString> after = listed(*next);
                for (const QString &id : after) {
                    if (!before.contains(id))
                        added.append(id);
                }
                for (const QString &id : before) {
                    if (!after.contains(id))
                        removed.append(id);
                }
            }
            Background::deliver(guard, [next, added, removed](LinkIndex &index) { index.take(next, added, removed); });
        });
}

void LinkIndex::take(std::shared_ptr<const Snapshot> snapshot, const QStringList &added, const QStringList &removed)
{
    m_scanning = false;
    std::shared_ptr<const Snapshot> previous = std::exchange(m_snapshot, std::move(snapshot));
    // The old snapshot is freed on the worker too, unless a view still holds it.
    Background::run(index_worker(), [previous = std::move(previous)] {});
    m_ready = true;
    watch_folders();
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
    const QString key = NoteCatalog::loose_title_key(NoteTitle::of(note_id));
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
    // The walking thread lists notes while the workers read those listed;
    // the deques keep each entry in place as they grow.
    std::deque<Listed> listed;
    std::deque<Note> notes;
    std::deque<char> present; // the path was a regular file when looked at
    std::mutex mutex;
    std::condition_variable more;
    std::size_t next_index = 0;
    bool walked = false;

    // Each worker takes the next note until none is left and looks at its
    // size and time: unchanged notes keep their entry. A path that is no
    // regular file (any more) is left out.
    auto work = [&](bool wait) {
        Scratch scratch;
        for (;;) {
            Listed *item = nullptr;
            Note *note = nullptr;
            char *seen = nullptr;
            {
                std::unique_lock lock(mutex);
                if (wait)
                    more.wait(lock, [&] { return walked || next_index < listed.size(); });
                if (next_index >= listed.size() || stop.load(std::memory_order_relaxed))
                    return;
                item = &listed[next_index];
                note = &notes[next_index];
                seen = &present[next_index];
                ++next_index;
            }
            // A note seen before is looked at first; a new one is read at
            // once (the open file tells its size and time).
            const auto known = previous.notes.constFind(item->id);
            if (known != previous.notes.constEnd()) {
                struct stat info;
                if (::stat(item->path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                    continue;
                if (known->modified_ns == qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec
                    && known->size == qint64(info.st_size)) {
                    *note = *known;
                    *seen = 1;
                    continue;
                }
            }
            if (!read_note(*item, scratch, *note))
                continue;
            note->keys = NoteCatalog::keys_for(item->id);
            *seen = 1;
        }
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < std::clamp(threads, 1, 8); ++i)
        workers.emplace_back(work, true);

    VaultWalker::walk(root, [&](const std::string &folder, const std::vector<std::string> &files) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        QString folder_id = FileNameCodec::decode(folder.substr(root.size()));
        if (folder_id.endsWith(QLatin1Char('/')))
            folder_id.chop(1);
        next->folders.append(folder_id);
        std::vector<Listed> found;
        for (const std::string &name : files) {
            if (!is_note_name(name))
                continue;
            std::string path = folder + name;
            QString id = FileNameCodec::decode(path.substr(root.size()));
            found.push_back({std::move(path), std::move(id), 0, 0});
        }
        {
            std::lock_guard lock(mutex);
            for (Listed &item : found) {
                listed.push_back(std::move(item));
                notes.emplace_back();
                present.push_back(0);
            }
        }
        more.notify_all();
        return true;
    });
    {
        std::lock_guard lock(mutex);
        walked = true;
    }
    more.notify_all();
    work(false);
    for (std::thread &worker : workers)
        worker.join();
    if (stop.load())
        return nullptr;

    QStringList ids;
    QList<NoteCatalog::Keys> keys;
    ids.reserve(qsizetype(listed.size()));
    keys.reserve(qsizetype(listed.size()));
    next->notes.reserve(qsizetype(listed.size()));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (!present[i])
            continue;
        ids.append(listed[i].id);
        keys.append(notes[i].keys);
        const QStringList &link_keys = notes[i].link_keys;
        for (int l = 0; l < link_keys.size(); ++l)
            next->by_title[link_keys[l]].append({listed[i].id, l});
        next->notes.insert(listed[i].id, std::move(notes[i]));
    }
    next->catalog = NoteCatalog(ids, keys);
    return next;
}
