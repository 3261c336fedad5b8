#include "ui_mutex.hpp"

#include "core/open_context.hpp"

namespace vexoui {

namespace {

// How many times the calling thread holds the UI mutex.
thread_local int ui_mutex_depth = 0;

}  // namespace

void UiMutex::lock() {
    mutex_.lock();
    ++ui_mutex_depth;
}

void UiMutex::unlock() {
    --ui_mutex_depth;
    mutex_.unlock();
}

bool UiMutex::held_by_this_thread() { return ui_mutex_depth > 0; }

UiMutex& ui_mutex() {
    static UiMutex mutex;
    return mutex;
}

UiLock::UiLock() : paused_(UiMutex::held_by_this_thread() ? ContextId{} : pause_current_context()) {
    ui_mutex().lock();
}

UiLock::~UiLock() {
    ui_mutex().unlock();
    resume_context(paused_);
}

}  // namespace vexoui
