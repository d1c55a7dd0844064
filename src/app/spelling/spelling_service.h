#pragma once

#include "spelling/spell_checker.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>

// The spelling every open editor shares: one SpellChecker, loaded on a
// thread of its own (the dictionary takes a good part of a second); the
// answers found so far (word → correct?), which is all an editor looks at
// while styling; the words still to spell, spelt on the window's thread in
// slices of at most `slice_budget_ns` (words on screen first); the words
// ignored for the session; and whether spelling is on. Without a
// dictionary spelling is simply off.
class SpellingService : public QObject
{
    Q_OBJECT

public:
    enum class Answer { Unknown, Correct, Misspelt };

    // A slice stops taking words once this much time has gone, which leaves
    // the rest of an 8 ms slice to the one word under way and to the editors
    // that hear of the answers.
    static constexpr qint64 slice_budget_ns = 3'000'000;

    // The program's service: the system's Spanish dictionary, the personal
    // list in the application's data folder, on or off as the settings say.
    // Made at first use, owned by the application object.
    static SpellingService &shared();

    // `dictionary` as SpellChecker::find_dictionary gives it (empty: none).
    SpellingService(const QString &dictionary, const QString &personal_path, bool enabled, QObject *parent = nullptr);
    ~SpellingService() override;

    // Whether a dictionary was found (else spelling stays off).
    bool available() const { return !m_dictionary.isEmpty(); }
    // Whether the dictionary has been loaded.
    bool is_ready() const { return m_checker != nullptr; }
    // Whether misspelt words are to be underlined: available and turned on.
    bool enabled() const { return available() && m_enabled; }
    void set_enabled(bool enabled);

    // What is known about `word`, without spelling it.
    Answer answer(const QString &word) const { return m_answers.value(word, Answer::Unknown); }
    // Queues `word` for spelling unless its answer is known; urgent words
    // (on screen) go before the others, also when queued before as others.
    void request(const QString &word, bool urgent);
    bool has_queued() const { return !m_urgent.empty() || !m_background.empty(); }

    // Replacements for `word`, best first; slow (see SpellChecker::suggest).
    QStringList suggest(const QString &word, int max_count = 5);
    // `word` is correct from now on, and in later sessions.
    void add_to_dictionary(const QString &word);
    // `word` is correct until the program ends.
    void ignore(const QString &word);

    // The longest slice so far, the editors' handling of its answers
    // included, in nanoseconds (for benches).
    qint64 longest_slice_ns() const { return m_longest_slice_ns; }
    void reset_longest_slice() { m_longest_slice_ns = 0; }

Q_SIGNALS:
    // Answers have arrived for queued words.
    void words_checked();
    // A word was added to the dictionary or ignored.
    void dictionary_changed();
    void enabled_changed(bool enabled);

private:
    void start_loading();
    void take_loaded(const std::shared_ptr<SpellChecker> &checker);
    void spell_slice();
    void schedule();

    QString m_dictionary;
    QString m_personal_path;
    bool m_enabled = false;
    std::shared_ptr<SpellChecker> m_checker;
    bool m_loading = false; // the dictionary is being read on a worker
    QHash<QString, Answer> m_answers;
    std::deque<QString> m_urgent;
    std::deque<QString> m_background;
    QSet<QString> m_queued_urgent;
    QSet<QString> m_queued_background;
    QTimer m_slice_timer;
    qint64 m_longest_slice_ns = 0;
};
