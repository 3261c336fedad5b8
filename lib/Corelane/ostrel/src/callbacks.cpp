/*
 * Holds one copy of each callback table for the whole runtime: preinit fills them all at once,
 * each setter replaces one table, and the getters hand out references to the stored copies.
 */
#include "ostrel/callbacks.hpp"

#include "ostrel/threads.hpp"

namespace ostrel {

namespace {
RspCallbacks stored_rsp{};
renderer::RendererCallbacks stored_renderer{};
AudioCallbacks stored_audio{};
InputCallbacks stored_input{};
EventCallbacks stored_events{};
ErrorCallbacks stored_errors{};
ThreadCallbacks stored_threads{};
}  // namespace

// The GfxCallbacks argument is not stored, and the renderer table can be set only here because it
// has no setter of its own.
void preinit(const RspCallbacks& rsp, const renderer::RendererCallbacks& renderer, const AudioCallbacks& audio,
             const InputCallbacks& input, const GfxCallbacks&, const EventCallbacks& events,
             const ErrorCallbacks& errors, const ThreadCallbacks& threads) {
    stored_rsp = rsp;
    stored_renderer = renderer;
    stored_audio = audio;
    stored_input = input;
    stored_events = events;
    stored_errors = errors;
    stored_threads = threads;
}

void set_rsp_callbacks(const RspCallbacks& callbacks) { stored_rsp = callbacks; }
void set_audio_callbacks(const AudioCallbacks& callbacks) { stored_audio = callbacks; }
void input::set_callbacks(const InputCallbacks& callbacks) { stored_input = callbacks; }
void set_event_callbacks(const EventCallbacks& callbacks) { stored_events = callbacks; }
void set_error_callbacks(const ErrorCallbacks& callbacks) { stored_errors = callbacks; }
void set_thread_callbacks(const ThreadCallbacks& callbacks) { stored_threads = callbacks; }

// A reference sees any later setter's table, but a caller that copies out one function pointer, as
// the audio code does, keeps calling the pointer it copied.
const RspCallbacks& rsp_callbacks() { return stored_rsp; }
const renderer::RendererCallbacks& renderer_callbacks() { return stored_renderer; }
const AudioCallbacks& audio_callbacks() { return stored_audio; }
const InputCallbacks& input_callbacks() { return stored_input; }
const EventCallbacks& event_callbacks() { return stored_events; }
const ErrorCallbacks& error_callbacks() { return stored_errors; }
const ThreadCallbacks& thread_callbacks() { return stored_threads; }

}  // namespace ostrel
