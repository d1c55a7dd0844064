/*
 * Runs work through the background helper's pools and checks where, in what order and whether its
 * answers arrive. The tests wait on the Qt event loop for queued deliveries, because an answer
 * reaches its receiver only when the receiving thread processes events.
 */
#include "base/background.h"

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <mutex>

// Work handed to a pool must run off the window's thread, and its answer
// must come back on it, in order, and never to a receiver that is gone.
class TestBackground : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answerComesBackOnTheWindowThread();
    void answersKeepTheirOrder();
    void answerToADestroyedReceiverIsDropped();
    void ownPoolKeepsItsSettings();
};

void TestBackground::answerComesBackOnTheWindowThread()
{
    QObject receiver;
    // Atomic because the worker writes it while the test thread reads it afterwards.
    std::atomic<QThread *> worked_on{nullptr};
    QThread *answered_on = nullptr;
    int answer = 0;
    Background::run(
        Background::shared_pool(), &receiver,
        [&worked_on] {
            worked_on = QThread::currentThread();
            return 42;
        },
        [&](QObject &live, int result) {
            QCOMPARE(&live, &receiver);
            answered_on = QThread::currentThread();
            answer = result;
        });
    // QTRY_COMPARE keeps processing events until the queued answer lands or the macro's timeout
    // passes, so the worker thread and the answering thread are only checked after that.
    QTRY_COMPARE(answer, 42);
    QVERIFY(worked_on.load() != nullptr);
    QVERIFY(worked_on.load() != QThread::currentThread());
    QCOMPARE(answered_on, QThread::currentThread());
}

void TestBackground::answersKeepTheirOrder()
{
    QObject receiver;
    QPointer<QObject> guard(&receiver);
    QList<int> seen;
    // With one worker thread, all fifty deliveries are queued from one thread in loop order, so
    // the answers must come back as 0, 1, ... 49.
    QThreadPool &pool = Background::make_pool(1, QThread::NormalPriority);
    Background::run(pool, [guard, &seen] {
        for (int i = 0; i < 50; ++i)
            Background::deliver(guard, [i, &seen](QObject &) { seen << i; });
    });
    QTRY_COMPARE(seen.size(), 50);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(seen.at(i), i);
}

void TestBackground::answerToADestroyedReceiverIsDropped()
{
    auto receiver = std::make_unique<QObject>();
    QThreadPool &pool = Background::make_pool(1, QThread::NormalPriority);
    std::mutex gate;
    // Locked before the work is queued, so the worker blocks inside its task until the receiver
    // has been reset, and its answer can only be posted once the receiver is gone.
    gate.lock();
    bool answered = false;
    Background::run(
        pool, receiver.get(),
        [&gate] {
            // Held until the receiver is gone.
            const std::lock_guard<std::mutex> wait(gate);
            return 1;
        },
        [&answered](QObject &, int) { answered = true; });
    receiver.reset();
    gate.unlock();
    // Once the pool is idle, any answer the worker posted is already queued, and the events
    // processed below decide whether it reached the callback.
    QVERIFY(pool.waitForDone(30000));
    // Whatever was queued has been delivered by now, or dropped.
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QVERIFY(!answered);
}

void TestBackground::ownPoolKeepsItsSettings()
{
    QThreadPool &idle = Background::make_pool(3, QThread::IdlePriority);
    QVERIFY(&idle != &Background::shared_pool());
    QCOMPARE(idle.maxThreadCount(), 3);
    QCOMPARE(idle.threadPriority(), QThread::IdlePriority);
    // Each make_pool call gives a separate pool, even when asked for the same priority.
    QVERIFY(&Background::make_pool(1, QThread::IdlePriority) != &idle);
}

QTEST_GUILESS_MAIN(TestBackground)
#include "test_background.moc"
