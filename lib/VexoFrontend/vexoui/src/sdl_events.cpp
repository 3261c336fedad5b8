#include "vexoui/sdl_events.hpp"

#include <atomic>

#include <SDL.h>
#include <concurrentqueue/concurrentqueue.h>

#include "vexoui/shown_contexts.hpp"

namespace vexoui {

namespace {

constexpr std::size_t initial_event_capacity = 1024;

moodycamel::ConcurrentQueue<SDL_Event>& sdl_event_queue() {
    static moodycamel::ConcurrentQueue<SDL_Event> queue(initial_event_capacity);
    return queue;
}

std::atomic<bool> published_mouse_mode{true};

}  // namespace

void post_sdl_event(const SDL_Event& event) { sdl_event_queue().enqueue(event); }

bool take_sdl_event(SDL_Event& event) { return sdl_event_queue().try_dequeue(event); }

bool is_mouse_mode_active() { return published_mouse_mode.load(); }

void enter_mouse_mode() {
    set_ui_mouse_mode(true);
    published_mouse_mode.store(true);
}

}  // namespace vexoui
