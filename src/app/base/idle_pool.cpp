/*
 * Creates worker pools with a chosen thread limit and priority and keeps each one in a single
 * static list, so that one routine, run when the application object is destroyed, can stop them
 * all.
 */
#include "base/idle_pool.h"

#include <QCoreApplication>
#include <QList>
#include <QThreadPool>

namespace {

QList<QThreadPool *> &pools()
{
    static QList<QThreadPool *> made;
    return made;
}

void stop_pools()
{
    for (QThreadPool *pool : std::as_const(pools())) {
        // Queued tasks are dropped first, so deleting the pool waits only for the tasks already
        // running.
        pool->clear();
        delete pool;
    }
    pools().clear();
}

QThreadPool *make_pool(int max_threads, QThread::Priority priority)
{
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(max_threads);
    pool->setThreadPriority(priority);
    // The teardown is registered once, with the first pool; later pools only join the list it
    // walks.
    if (pools().isEmpty())
        qAddPostRoutine(stop_pools);
    pools().append(pool);
    return pool;
}

} // namespace

QThreadPool *make_idle_pool(int max_threads)
{
    return make_pool(max_threads, QThread::IdlePriority);
}

QThreadPool *make_background_pool(int max_threads)
{
    return make_pool(max_threads, QThread::NormalPriority);
}
