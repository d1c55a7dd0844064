#include "switcher/switcher_ranking.h"

#include "storage/text_fold.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace SwitcherRanking {

namespace {

constexpr int no_match = std::numeric_limits<int>::max();

bool word_start(const QString &text, qsizetype at)
{
    return at == 0 || !text.at(at - 1).isLetterOrNumber();
}

// How well `query` (folded) appears in `text` (folded): lower is better,
// no_match when its characters are not all there in order.
int score_in(const QString &text, const QString &query)
{
    if (text.startsWith(query))
        return 0;
    const qsizetype whole = text.indexOf(query);
    if (whole >= 0)
        return word_start(text, whole) ? 1 : 2;
    // In order, each as early as it can be: the spread and the characters
    // that do not start a word count against it.
    qsizetype at = -1;
    qsizetype first = -1;
    int off_word = 0;
    for (const QChar c : query) {
        at = text.indexOf(c, at + 1);
        if (at < 0)
            return no_match;
        if (first < 0)
            first = at;
        off_word += word_start(text, at) ? 0 : 4; // a word's start weighs more than closeness
    }
    return 3 + off_word + int(at - first + 1 - query.size());
}

} // namespace

Note note_for(const QString &id, const QString &title)
{
    return {id, title, TextFold::fold(id), TextFold::fold(title)};
}

QList<int> rank(const QList<Note> &notes, const QString &typed, const QStringList &recent, int limit)
{
    QHash<QString, int> recency;
    for (qsizetype i = 0; i < recent.size(); ++i)
        recency.insert(recent.at(i), int(i));
    const auto recent_rank = [&](const Note &note) { return recency.value(note.id, int(recent.size())); };

    const QString query = TextFold::fold(typed.trimmed());
    struct Scored
    {
        int index;
        int score;
    };
    std::vector<QString> folded_ids(std::size_t(notes.size()));
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const Note &note = notes.at(i);
        folded_ids[std::size_t(i)] = note.folded_id.isEmpty() ? TextFold::fold(note.id) : note.folded_id;
    }
    std::vector<Scored> scored;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const Note &note = notes.at(i);
        int score = 0;
        if (!query.isEmpty()) {
            score = score_in(note.folded_title.isEmpty() ? TextFold::fold(note.title) : note.folded_title, query);
            if (score == no_match) {
                // The path is worth less than the title: after every title.
                const int in_path = score_in(folded_ids[std::size_t(i)], query);
                if (in_path == no_match)
                    continue;
                score = 1'000'000 + in_path;
            }
        }
        scored.push_back({int(i), score});
    }
    std::stable_sort(scored.begin(), scored.end(), [&](const Scored &a, const Scored &b) {
        const Note &x = notes.at(a.index);
        const Note &y = notes.at(b.index);
        if (a.score != b.score)
            return a.score < b.score;
        if (recent_rank(x) != recent_rank(y))
            return recent_rank(x) < recent_rank(y);
        if (!query.isEmpty() && x.title.size() != y.title.size())
            return x.title.size() < y.title.size();
        return folded_ids[std::size_t(a.index)] < folded_ids[std::size_t(b.index)];
    });
    QList<int> ranked;
    for (const Scored &entry : scored) {
        if (ranked.size() >= limit)
            break;
        ranked.append(entry.index);
    }
    return ranked;
}

} // namespace SwitcherRanking
