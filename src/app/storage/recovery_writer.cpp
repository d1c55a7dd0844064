#include "storage/recovery_writer.h"

#include "base/log_line.h"

RecoveryWriter::RecoveryWriter(RecoveryStore store)
    : m_store(std::move(store))
    , m_thread([this] { run(); })
{
}

RecoveryWriter::~RecoveryWriter()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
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
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.insert(file, std::move(request));
    }
    m_changed.notify_all();
}

void RecoveryWriter::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.isEmpty() && m_busy == 0; });
}

void RecoveryWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_pending.isEmpty(); });
        if (m_pending.isEmpty())
            return; // stopping, and nothing left to do
        const auto next = m_pending.begin();
        const Request request = next.value();
        m_pending.erase(next);
        ++m_busy;
        lock.unlock();
        if (request.text) {
            QString error;
            if (!m_store.write(request.vault_path, request.note_id, *request.text, request.time, error))
                log_line(QStringLiteral("No se pudo guardar la copia de recuperación de %1: %2")
                             .arg(request.note_id, error));
        } else {
            m_store.remove(request.vault_path, request.note_id);
        }
        lock.lock();
        --m_busy;
        m_changed.notify_all();
    }
}
