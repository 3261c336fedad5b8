/*
 * Starts the runtime by marking the calling thread as a game thread, then sets up events, timers,
 * audio and the thread cleaner.
 */
#include "ostrel/init.hpp"

#include "ostrel/audio.hpp"
#include "ostrel/gfx.hpp"
#include "ostrel/threads.hpp"
#include "ostrel/timers.hpp"

namespace ostrel {

void init(std::uint8_t* rdram, renderer::WindowHandle window) {
    mark_current_thread_as_game_thread();
    init_events(rdram, window);
    init_timers(rdram);
    init_audio();
    start_thread_cleaner();
}

}  // namespace ostrel
