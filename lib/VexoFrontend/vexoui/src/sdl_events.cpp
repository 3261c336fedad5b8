/*
 * Passes SDL events between threads through one lock-free concurrent queue, which is built on
 * first use with initial room for 1024 events; take_sdl_event returns false when the queue is
 * empty.
 */
#include "vexoui/sdl_events.hpp"

#include <SDL.h>
#include <concurrentqueue/concurrentqueue.h>

namespace vexoui {

namespace {

constexpr std::size_t initial_event_capacity = 1024;

moodycamel::ConcurrentQueue<SDL_Event>& sdl_event_queue() {
    static moodycamel::ConcurrentQueue<SDL_Event> queue(initial_event_capacity);
    return queue;
}

}  // namespace

void post_sdl_event(const SDL_Event& event) { sdl_event_queue().enqueue(event); }

bool take_sdl_event(SDL_Event& event) { return sdl_event_queue().try_dequeue(event); }

}  // namespace vexoui
