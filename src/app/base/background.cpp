/*
 * Keeps a list of the pools it creates so they can be torn down with the application. shared_pool
 * hands out Qt's global pool, which never joins that list.
 */
#include "base/background.h"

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
        pool->clear();
        delete pool;
    }
    pools().clear();
}

} // namespace

QThreadPool &Background::shared_pool()
{
    return *QThreadPool::globalInstance();
}

QThreadPool &Background::make_pool(int max_threads, QThread::Priority priority)
{
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(max_threads);
    pool->setThreadPriority(priority);
    // The post routine is registered once, with the first pool. At application shutdown it drops
    // the queued tasks and deletes every pool.
    if (pools().isEmpty())
        qAddPostRoutine(stop_pools);
    pools().append(pool);
    return *pool;
}

void Background::run(QThreadPool &pool, std::function<void()> task)
{
    pool.start(std::move(task));
}
