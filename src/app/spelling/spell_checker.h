#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class Hunspell;

// Hunspell, wrapped once: the only file that includes its headers. Words go
// in and out as QString; the dictionary's own encoding (the SET line of its
// .aff file, UTF-8 or ISO-8859-1) is dealt with here. The personal word list
// (one word per line, UTF-8) is read at construction and rewritten
// atomically by every add_word, so a word added survives a restart.
//
// Like Hunspell itself, a checker is used by one thread at a time.
class SpellChecker
{
public:
    // The Spanish dictionary under `folders` (the system's dictionary
    // folders when empty): es_ES first, then any other es_*. Its path
    // without the extension, or an empty string when none is installed.
    static QString find_dictionary(const QStringList &folders = {});
    // "diccionario_personal.txt" in the application's data folder.
    static QString default_personal_path();

    // Loads the dictionary at `dictionary` (a path without extension, as
    // find_dictionary gives) and the personal list at `personal_path`. An
    // empty or missing dictionary leaves the checker unloaded.
    SpellChecker(const QString &dictionary, const QString &personal_path);
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    bool is_loaded() const { return m_hunspell != nullptr; }
    // Whether the dictionary or the personal list knows `word`; an unloaded
    // checker knows every word (nothing is to be underlined).
    bool spell(const QString &word);
    // Up to `max_count` replacements for `word`, best first. Slow (tens of
    // milliseconds): for a menu the user opened, never while styling.
    QStringList suggest(const QString &word, int max_count = 5);
    // Adds `word` to the personal list and saves the list; false with the
    // reason in `error` when it could not be saved (the word is still known
    // for this session).
    bool add_word(const QString &word, QString &error);
    const QStringList &personal_words() const { return m_personal_words; }
    const QString &personal_path() const { return m_personal_path; }

private:
    // `word` in the dictionary's encoding; false when it has characters the
    // encoding cannot hold (then no word of the dictionary can match it).
    bool encode(const QString &word, std::string &out) const;
    QString decode(const std::string &word) const;

    std::unique_ptr<Hunspell> m_hunspell;
    bool m_utf8 = true;
    QString m_personal_path;
    QStringList m_personal_words;
};
