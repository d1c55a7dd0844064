#pragma once

class QThreadPool;

// A pool of worker threads of our own that run below the window's thread
// (idle priority: on a machine with few cores the window keeps its
// processor, and the work uses what is left over). Kept apart from Qt's
// global pool, so a burst of such work cannot starve the tasks that use it.
// The pool lives until the application object is destroyed; then it drops
// the tasks not started and waits for those running, which would otherwise
// outlive the objects they report to.
QThreadPool *make_idle_pool(int max_threads);

// The same, at the window's own priority, for work whose answer the user
// waits on even while other programs keep the processors busy (an idle
// thread then never runs).
QThreadPool *make_background_pool(int max_threads);
