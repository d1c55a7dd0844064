/*
 * Holds the spelling state every editor shares. A SpellChecker is loaded on a low-priority worker
 * thread, and answers are cached by word. Queued words are spelled on the window's thread in
 * time-bounded slices, driven by a single-shot timer with a zero interval. request queues a word,
 * and schedule starts the timer only when a checker exists, spelling is enabled and words are
 * waiting. Each slice drains urgent words before background ones and then reschedules itself.
 * Answers are announced through a queued words_checked signal.
 */
#include "spelling/spelling_service.h"

#include "base/app_settings.h"
#include "base/background.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>

SpellingService &SpellingService::shared()
{
    // Owned by the application object, so it goes before Qt does; a new
    // application object (one per test program) gets a new service.
    static QPointer<SpellingService> service;
    // The QPointer goes null once the application object deletes the service, so the next call
    // builds a new one.
    if (!service) {
        service = new SpellingService(SpellChecker::find_dictionary(), SpellChecker::default_personal_path(),
                                      AppSettings::spelling_enabled(), QCoreApplication::instance());
    }
    return *service;
}

SpellingService::SpellingService(const QString &dictionary, const QString &personal_path, bool enabled, QObject *parent)
    : QObject(parent)
    , m_dictionary(dictionary)
    , m_personal_path(personal_path)
    , m_enabled(enabled)
{
    m_slice_timer.setSingleShot(true);
    m_slice_timer.setInterval(0);
    connect(&m_slice_timer, &QTimer::timeout, this, &SpellingService::spell_slice);
    if (enabled)
        start_loading();
}

SpellingService::~SpellingService() = default;

void SpellingService::start_loading()
{
    // This prevents a second load while one is running or after one has finished. Without a
    // dictionary nothing is loaded.
    if (m_loading || m_checker || !available())
        return;
    m_loading = true;
    // Below the window's thread: on a machine with few cores, start-up and
    // typing keep their processor.
    static QThreadPool &loader = Background::make_pool(1, QThread::LowPriority);
    Background::run(
        loader, this,
        [dictionary = m_dictionary, personal = m_personal_path] {
            return std::make_shared<SpellChecker>(dictionary, personal);
        },
        [](SpellingService &service, const std::shared_ptr<SpellChecker> &checker) { service.take_loaded(checker); });
}

void SpellingService::take_loaded(const std::shared_ptr<SpellChecker> &checker)
{
    m_checker = checker;
    m_loading = false;
    // Words requested while the dictionary was loading start being spelled now.
    schedule();
}

void SpellingService::set_enabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        start_loading();
    // Turning spelling off keeps the queues. spell_slice returns early while spelling is off, and
    // turning it back on resumes where it left off.
    schedule();
    // enabled() is sent rather than the argument, so without a dictionary listeners hear false.
    Q_EMIT enabled_changed(this->enabled());
}

void SpellingService::request(const QString &word, bool urgent)
{
    if (m_answers.contains(word))
        return;
    if (urgent) {
        if (m_queued_urgent.contains(word))
            return;
        m_queued_urgent.insert(word);
        m_urgent.push_back(word);
    } else {
        // A word already queued as urgent is not queued again as background. A background word
        // later requested as urgent goes into both queues; its second copy is skipped once it has
        // an answer.
        if (m_queued_background.contains(word) || m_queued_urgent.contains(word))
            return;
        m_queued_background.insert(word);
        m_background.push_back(word);
    }
    schedule();
}

void SpellingService::schedule()
{
    if (m_checker && enabled() && has_queued() && !m_slice_timer.isActive())
        m_slice_timer.start();
}

void SpellingService::spell_slice()
{
    if (!m_checker || !enabled())
        return;
    QElapsedTimer clock;
    clock.start();
    bool answered = false;
    // The budget is checked before each word, so a slice can run over by the time of one word.
    while (has_queued() && clock.nsecsElapsed() < slice_budget_ns) {
        std::deque<QString> &queue = m_urgent.empty() ? m_background : m_urgent;
        const QString word = std::move(queue.front());
        queue.pop_front();
        (&queue == &m_urgent ? m_queued_urgent : m_queued_background).remove(word);
        if (m_answers.contains(word))
            continue;
        m_answers.insert(word, m_checker->spell(word) ? Answer::Correct : Answer::Misspelt);
        answered = true;
    }
    m_longest_slice_ns = std::max(m_longest_slice_ns, clock.nsecsElapsed());
    // The editors restyle their lines on screen in a pass of their own, so
    // a slice and the restyling it causes never add up in one event.
    if (answered)
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT words_checked(); }, Qt::QueuedConnection);
    // If words remain, the timer fires again after the other pending events have been handled.
    schedule();
}

QStringList SpellingService::suggest(const QString &word, int max_count)
{
    return m_checker ? m_checker->suggest(word, max_count) : QStringList();
}

void SpellingService::add_to_dictionary(const QString &word)
{
    if (m_checker) {
        QString error;
        m_checker->add_word(word, error);
    }
    // The word is marked Correct even when no checker is loaded yet or the save failed.
    m_answers.insert(word, Answer::Correct);
    Q_EMIT dictionary_changed();
}

void SpellingService::ignore(const QString &word)
{
    // Only the cache changes, so the word stays correct for as long as this service exists.
    m_answers.insert(word, Answer::Correct);
    Q_EMIT dictionary_changed();
}
