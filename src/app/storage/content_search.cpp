#include "storage/content_search.h"

#include "base/log_line.h"
#include "storage/file_name_codec.h"
#include "storage/note_title.h"
#include "storage/search_prefilter.h"
#include "storage/system_error_text.h"
#include "storage/text_codec.h"
#include "storage/text_fold.h"
#include "storage/vault_walker.h"
#include "storage/whole_file.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

bool is_note_name(const std::string &name)
{
    return name.size() >= 3 && name.compare(name.size() - 3, 3, ".md") == 0;
}

} // namespace

// What the walking thread and the workers share, under one lock.
struct ContentSearch::Run
{
    static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

    std::mutex mutex;
    std::condition_variable listed;
    std::vector<std::string> paths; // every note listed so far, in walk order
    std::size_t next = 0; // the next note to take
    bool walk_done = false;
    std::vector<std::pair<std::size_t, SearchHit>> hits; // ordered by walk position, at most max_hits
    // Notes past this position cannot be among the first max_hits hits.
    std::size_t last_useful = unbounded;
};

ContentSearch::ContentSearch(const QString &root_path, const QString &query, int max_hits, int snippet_context)
    : m_root(FileNameCodec::encode(root_path) + '/')
    , m_folded_query(TextFold::fold(query))
    , m_max_hits(max_hits)
    , m_snippet_context(snippet_context)
{
}

int ContentSearch::default_threads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

QList<SearchHit> ContentSearch::run(int threads) const
{
    if (m_max_hits <= 0)
        return {};
    Run shared;
    const std::size_t max_hits = std::size_t(m_max_hits);

    // Takes listed notes until none is left; `wait` also waits for the walk
    // to list more. Each worker folds bytes in a prefilter of its own.
    auto work = [&](bool wait) {
        const SearchPrefilter prefilter(m_folded_query);
        std::string bytes;
        for (;;) {
            std::size_t position = 0;
            std::string path;
            {
                std::unique_lock lock(shared.mutex);
                if (wait) {
                    shared.listed.wait(lock, [&] { return shared.walk_done || shared.next < shared.paths.size(); });
                }
                if (shared.next >= shared.paths.size() || shared.next > shared.last_useful)
                    return;
                position = shared.next++;
                path = shared.paths[position];
            }
            int error = 0;
            if (!read_whole_file(path, bytes, error)) {
                log_line(QStringLiteral("Error searching %1: %2")
                             .arg(FileNameCodec::decode(path.substr(m_root.size())), system_error_text(error)));
                continue;
            }
            if (!prefilter.may_match(bytes))
                continue;
            std::optional<SearchHit> hit = match(bytes, path);
            if (!hit)
                continue;

            std::lock_guard lock(shared.mutex);
            auto at = std::lower_bound(shared.hits.begin(), shared.hits.end(), position,
                                       [](const auto &entry, std::size_t value) { return entry.first < value; });
            shared.hits.insert(at, {position, std::move(*hit)});
            if (shared.hits.size() > max_hits)
                shared.hits.pop_back();
            if (shared.hits.size() == max_hits)
                shared.last_useful = shared.hits.back().first;
        }
    };

    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i)
        workers.emplace_back(work, true);

    VaultWalker::walk(m_root, [&](const std::string &folder, const std::vector<std::string> &files) {
        {
            std::lock_guard lock(shared.mutex);
            if (shared.last_useful != Run::unbounded && shared.paths.size() > shared.last_useful)
                return false;
            for (const std::string &name : files) {
                if (is_note_name(name))
                    shared.paths.push_back(folder + name);
            }
        }
        shared.listed.notify_all();
        // Alone, the walking thread searches each folder before listing the next,
        // so that a search with enough hits early stops walking early.
        if (workers.empty())
            work(false);
        return true;
    });
    {
        std::lock_guard lock(shared.mutex);
        shared.walk_done = true;
    }
    shared.listed.notify_all();
    work(false);
    for (std::thread &worker : workers)
        worker.join();

    QList<SearchHit> hits;
    hits.reserve(qsizetype(shared.hits.size()));
    for (auto &entry : shared.hits)
        hits.append(std::move(entry.second));
    return hits;
}

std::optional<SearchHit> ContentSearch::match(const std::string &bytes, const std::string &path) const
{
    QString text = TextCodec::decode_utf8_lenient(bytes);
    TextCodec::normalize_newlines(text);
    const TextFold::Folded folded = TextFold::fold_with_origin(text);
    const qsizetype found = folded.text.indexOf(m_folded_query);
    if (found < 0)
        return std::nullopt;

    // The match is found in the folded text and shown in the original, as
    // the note is written: its place there, then the context around it
    // counted in characters.
    const qsizetype match_from = folded.origin[std::size_t(found)];
    // Marks folded away right after the match belong to it: its end is
    // where the next folded character starts.
    const qsizetype match_to = folded.origin[std::size_t(found + m_folded_query.size())];
    const qsizetype text_length = TextCodec::code_points_before(text, text.size());
    const qsizetype start = std::max<qsizetype>(0, TextCodec::code_points_before(text, match_from) - m_snippet_context);
    const qsizetype end = std::min(text_length, TextCodec::code_points_before(text, match_to) + m_snippet_context);
    const qsizetype from = TextCodec::utf16_index_of_code_point(text, start);
    const qsizetype to = TextCodec::utf16_index_of_code_point(text, end);
    QString snippet = text.mid(from, to - from);
    snippet.replace(QLatin1Char('\n'), QLatin1Char(' '));

    const QString id = FileNameCodec::decode(path.substr(m_root.size()));
    return SearchHit{id, NoteTitle::of(id), QStringLiteral("...") + snippet + QStringLiteral("...")};
}
