#pragma once

#include <QHash>
#include <QString>

#include <list>
#include <mutex>
#include <optional>

// Coloured HTML of code blocks already done, so that exporting a note again,
// or a ZIP of notes that share snippets, colours each distinct block once.
// Entries are keyed by the lexer's definition file and the block's exact
// code: two names of one language ("py", "python") share an entry, the same
// text in two languages never does. Bounded: the keys and HTML held add up
// to at most chars_limit characters, the least recently used going first; an
// entry larger than the whole limit is not kept. Safe to use from several
// threads at once (exports run on worker threads).
class ColouredCodeCache
{
public:
    explicit ColouredCodeCache(qsizetype chars_limit);

    // The cache the exports share.
    static ColouredCodeCache &shared();

    std::optional<QString> find(const QString &definition_file, const QString &code);
    void insert(const QString &definition_file, const QString &code, const QString &html);
    void clear();

    // Characters held now: keys and HTML.
    qsizetype chars() const;

private:
    struct Entry
    {
        QString key;
        QString html;
    };
    static QString key_of(const QString &definition_file, const QString &code);
    void evict_down_to(qsizetype limit);

    const qsizetype m_chars_limit;
    mutable std::mutex m_mutex;
    std::list<Entry> m_recent; // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    qsizetype m_chars = 0;
};
