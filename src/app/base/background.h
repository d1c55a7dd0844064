#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <functional>
#include <type_traits>
#include <utility>

class QThreadPool;

// The one way work leaves the window's thread. A task runs on a pool; what
// it hands back reaches the window's thread as a queued call, dropped when
// its receiver has been destroyed meanwhile (a pane closed, a vault left),
// so no answer ever reaches a dead object and no worker touches a widget.
// The call is queued to the application object, not to the receiver: a
// worker must not look at an object the window's thread may be deleting.
// A job may still split itself across processors with threads it joins
// before it returns (the search's and the link index's vault walks, the
// colouring of long code): that is parallel work inside one job, not another
// way to leave the window's thread.
namespace Background {

// Qt's shared pool, for short reads whose answer the user waits on (a note,
// a search, the list of notes).
QThreadPool &shared_pool();

// A pool of our own, kept apart from the shared one so a burst of its work
// cannot starve the tasks there. `priority` says whom the work gives way to:
// IdlePriority runs only on what the window leaves over (on a machine with
// few cores the window keeps its processor), but never runs while other
// programs keep every processor busy; work the user waits on takes a higher
// one. The pool lives until the application object is destroyed; then it
// drops the tasks not started and waits for those running, which would
// otherwise outlive the objects they report to.
QThreadPool &make_pool(int max_threads, QThread::Priority priority);

// Runs `task` on `pool`, reporting nothing.
void run(QThreadPool &pool, std::function<void()> task);

// From any thread: `call(*receiver)` later on the window's thread, unless
// the receiver has been destroyed by then.
template <typename Receiver, typename Call> void deliver(const QPointer<Receiver> &receiver, Call call)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, call = std::move(call)]() mutable {
            if (receiver)
                call(*receiver);
        },
        Qt::QueuedConnection);
}

// `work()` on `pool`, then `answer(*receiver, result)` on the window's
// thread unless the receiver has gone (`answer(*receiver)` for work that
// returns nothing). Call from the window's thread.
template <typename Receiver, typename Work, typename Answer>
void run(QThreadPool &pool, Receiver *receiver, Work work, Answer answer)
{
    run(pool, [guard = QPointer<Receiver>(receiver), work = std::move(work), answer = std::move(answer)]() mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<Work &>>) {
            work();
            deliver(guard, [answer](Receiver &live) mutable { answer(live); });
        } else {
            deliver(guard, [result = work(), answer](Receiver &live) mutable { answer(live, std::move(result)); });
        }
    });
}

} // namespace Background
