#pragma once

#include "storage/recovery_store.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

// Writes and removes recovery files on a worker of its own, so that typing
// never waits for the disk. Requests for one note are coalesced: only the
// newest counts, and a removal asked after a write is never overtaken by it.
class RecoveryWriter
{
public:
    explicit RecoveryWriter(RecoveryStore store = RecoveryStore());
    // Carries out what is still queued, then stops.
    ~RecoveryWriter();
    RecoveryWriter(const RecoveryWriter &) = delete;
    RecoveryWriter &operator=(const RecoveryWriter &) = delete;

    void write(const QString &vault_path, const QString &note_id, const QString &text);
    void remove(const QString &vault_path, const QString &note_id);
    // Returns once everything asked so far is on disk (or has failed).
    void flush();

    const RecoveryStore &store() const { return m_store; }

private:
    struct Request
    {
        QString vault_path;
        QString note_id;
        std::optional<QString> text; // nothing: remove the file
        QDateTime time;
    };

    void enqueue(Request request);
    void drain();

    const RecoveryStore m_store;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QHash<QString, Request> m_pending; // by recovery file
    int m_busy = 0;
    bool m_draining = false; // a drain is queued or running on the worker
    // One thread: requests are carried out one at a time. Owned, so the
    // destructor can wait for what is queued.
    std::unique_ptr<QThreadPool> m_worker;
};
