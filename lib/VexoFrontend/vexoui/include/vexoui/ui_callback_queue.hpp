#pragma once
// Element events bound for callbacks that mods registered, queued from any thread and taken off
// by the game thread once per game frame (run_mod_ui_callbacks, mod_exports.hpp). While no game
// frame runs the queue keeps only the newest records: past its bound the oldest is dropped and
// counted.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vexoui/event.hpp"
#include "vexoui/ids.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

// A mod's callback: the context open when it was registered, the mod function's game address and
// the mod's user data.
struct ModCallback {
    ContextId context;
    std::uint32_t function = 0;
    std::uint32_t user_data = 0;
};

struct QueuedCallback {
    ResourceId element;
    Event event;
    ModCallback callback;
};

inline constexpr std::size_t kUiCallbackQueueBound = 1024;

void queue_ui_callback(ResourceId element, const Event& event, const ModCallback& callback);
// The oldest queued record, if any.
std::optional<QueuedCallback> take_ui_callback();
std::size_t queued_ui_callback_count();
// Records dropped because the queue was full, over the whole run.
std::size_t dropped_ui_callback_count();

}  // namespace vexoui
