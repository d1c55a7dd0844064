/*
 * Queues writes and removals in a hash keyed by recovery file, so a newer request for a note
 * replaces an older one. They are carried out on a one-thread pool. m_draining keeps at most one
 * drain queued, and m_busy counts the request in progress, so flush also waits for that request.
 */
#include "storage/recovery_writer.h"

#include "base/background.h"
#include "base/log_line.h"

#include <QThreadPool>

RecoveryWriter::RecoveryWriter(RecoveryStore store)
    : m_store(std::move(store))
    , m_worker(std::make_unique<QThreadPool>())
{
    m_worker->setMaxThreadCount(1);
}

RecoveryWriter::~RecoveryWriter()
{
    // drain loops until the map is empty, so this also covers requests queued while it ran.
    m_worker->waitForDone();
}

void RecoveryWriter::write(const QString &vault_path, const QString &note_id, const QString &text)
{
    enqueue({vault_path, note_id, text, QDateTime::currentDateTimeUtc()});
}

void RecoveryWriter::remove(const QString &vault_path, const QString &note_id)
{
    enqueue({vault_path, note_id, std::nullopt, QDateTime::currentDateTimeUtc()});
}

void RecoveryWriter::enqueue(Request request)
{
    const QString file = m_store.file_for(request.vault_path, request.note_id);
    bool start = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.insert(file, std::move(request));
        // Only the call that turns m_draining from false to true schedules a drain. Later calls
        // just add to the map the running drain will empty.
        start = !std::exchange(m_draining, true);
    }
    if (start)
        Background::run(*m_worker, [this] { drain(); });
}

void RecoveryWriter::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.isEmpty() && m_busy == 0; });
}

void RecoveryWriter::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_pending.isEmpty()) {
            m_draining = false;
            return;
        }
        const auto next = m_pending.begin();
        const Request request = next.value();
        m_pending.erase(next);
        ++m_busy;
        // The lock is released for the disk work, so enqueue and flush never wait on I/O.
        lock.unlock();
        if (request.text) {
            const Result<void> written
                = m_store.write(request.vault_path, request.note_id, *request.text, request.time);
            if (!written)
                log_line(QStringLiteral("No se pudo guardar la copia de recuperación de %1: %2")
                             .arg(request.note_id, written.message()));
        } else {
            m_store.remove(request.vault_path, request.note_id);
        }
        lock.lock();
        --m_busy;
        // Wakes flush so it can check again that the queue is empty and nothing is busy.
        m_changed.notify_all();
    }
}
