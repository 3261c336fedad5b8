/*
 * A process-wide, bounded FIFO of UI callbacks, each with its element id and event, guarded by one
 * mutex. Producers append, a consumer takes the oldest record one at a time, and two counters
 * report the current size and the total discarded. The queue is a function-local static, made on
 * first use.
 */
#include "vexoui/ui_callback_queue.hpp"

#include <deque>
#include <mutex>

namespace vexoui {

namespace {

struct CallbackQueue {
    std::mutex lock;
    std::deque<QueuedCallback> records;
    std::size_t dropped = 0;
};

CallbackQueue& callback_queue() {
    static CallbackQueue queue;
    return queue;
}

}  // namespace

void queue_ui_callback(ResourceId element, const Event& event, const ModCallback& callback) {
    CallbackQueue& queue = callback_queue();
    std::lock_guard lock(queue.lock);
    // When the queue is full, the oldest record is discarded to make room, so the newest always
    // gets in. The dropped count only ever grows.
    if (queue.records.size() == kUiCallbackQueueBound) {
        queue.records.pop_front();
        ++queue.dropped;
    }
    queue.records.push_back({element, event, callback});
}

std::optional<QueuedCallback> take_ui_callback() {
    CallbackQueue& queue = callback_queue();
    std::lock_guard lock(queue.lock);
    if (queue.records.empty()) return std::nullopt;
    QueuedCallback oldest = std::move(queue.records.front());
    queue.records.pop_front();
    return oldest;
}

std::size_t queued_ui_callback_count() {
    CallbackQueue& queue = callback_queue();
    std::lock_guard lock(queue.lock);
    return queue.records.size();
}

std::size_t dropped_ui_callback_count() {
    CallbackQueue& queue = callback_queue();
    std::lock_guard lock(queue.lock);
    return queue.dropped;
}

}  // namespace vexoui
