/*
 * Keeps a per-event list of mod callbacks in a file-level table and runs them when game code
 * triggers an event. The table is sized by resize_event_callbacks before anything registers,
 * filled by register_event_callback, put in mod order by sort_event_callbacks, and emptied by
 * clear_event_callbacks. vexo_trigger_event then calls every callback for one event index in that
 * order.
 */
#include "vexo/mods/mod_events.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ostrel/errors.hpp"
#include "vexo/mods/mod_context.hpp"

namespace vexo::mods {

namespace {

// The outer index is the event index. The inner order is the order in which callbacks are called.
std::vector<std::vector<EventCallback>> event_callbacks;

}  // namespace

void resize_event_callbacks(std::uint64_t count) { event_callbacks.resize(count); }

void register_event_callback(std::uint64_t event_index, std::uint64_t mod_index, FunctionHandle function) {
    // There is no bounds check here: resize_event_callbacks must already cover event_index.
    event_callbacks[event_index].push_back({mod_index, function});
}

void sort_event_callbacks(const ModContext& context) {
    for (std::vector<EventCallback>& callbacks : event_callbacks) {
        // Stable sorting keeps the registration order among callbacks from the same mod.
        std::stable_sort(callbacks.begin(), callbacks.end(), [&](const EventCallback& a, const EventCallback& b) {
            return context.get_mod_order_position(a.mod_index) < context.get_mod_order_position(b.mod_index);
        });
    }
}

void clear_event_callbacks() {
    event_callbacks.clear();
    event_callbacks.shrink_to_fit();
}

std::uint64_t event_count() { return event_callbacks.size(); }

}  // namespace vexo::mods

void vexo_trigger_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t event_index) {
    using vexo::mods::event_callbacks;
    if (event_index >= event_callbacks.size()) {
        std::printf("Event %u triggered, but only %zu events have been registered!\n", event_index,
                    event_callbacks.size());
        std::fflush(stdout);
        ostrel::show_error("Encountered an error with loaded mods: event index out of bounds");
        ostrel::fatal_exit("lib/Corelane/libvexo/src/mod_events", __LINE__, "vexo_trigger_event", 1);
    }
    // Each callback starts from the context as it was at trigger time. Restoring it after every
    // call stops one callback's register changes from reaching the next callback or the caller.
    const MipsContext saved = *ctx;
    for (const vexo::mods::EventCallback& callback : event_callbacks[event_index]) {
        // std::get throws if the handle holds a different alternative.
        std::get<MipsFunction>(callback.function)(rdram, ctx);
        *ctx = saved;
    }
}
