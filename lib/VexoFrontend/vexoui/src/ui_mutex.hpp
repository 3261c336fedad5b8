#pragma once
// The UI's one lock. Recursive: the per-frame work holds it while it calls the context
// queries, which take it again. It comes before any context's own lock: the frame opens
// contexts while it holds it, so no thread may wait for it while it has a context open.

#include <mutex>

#include "vexoui/ui_context.hpp"

namespace vexoui {

class UiMutex {
public:
    void lock();
    void unlock();
    // Whether the calling thread holds it.
    static bool held_by_this_thread();

private:
    std::recursive_mutex mutex_;
};

UiMutex& ui_mutex();

// The UI mutex for entry points that any thread reaches, a mod's game thread working in its open
// context included: a thread that does not hold the mutex yet closes its open context before it
// waits, keeping it as its own (teardown leaves it alone), and opens it again once it has let go.
// A thread that holds it already (the frame, with the context it is working on open) only takes
// it again.
class UiLock {
public:
    UiLock();
    ~UiLock();
    UiLock(const UiLock&) = delete;
    UiLock& operator=(const UiLock&) = delete;

private:
    ContextId paused_;
};

}  // namespace vexoui
