#pragma once

#include "storage/file_manager.h"

#include <QString>

#include <string>

// The vault's content search: the notes whose text contains the query,
// ignoring case and accents (TextFold), in the order of the vault walk (VaultWalker), at most
// `max_hits` of them, each with a snippet around its first match.
//
// One thread walks the folders while every core reads and matches the notes
// already listed. The result does not depend on the number of threads: each
// note keeps its position in the walk, hits are ordered by it, and a note is
// passed over only once `max_hits` hits lie before it, when it can no longer
// be among the first `max_hits`.
class ContentSearch
{
public:
    ContentSearch(const QString &root_path, const QString &query, int max_hits, int snippet_context);

    QList<SearchHit> run(int threads = default_threads()) const;

    // One per core, within reason.
    static int default_threads();

private:
    struct Run;

    std::optional<SearchHit> match(const std::string &bytes, const std::string &path) const;

    std::string m_root; // file-system form, ending in "/"
    QString m_folded_query; // see TextFold
    int m_max_hits = 0;
    int m_snippet_context = 0;
};
