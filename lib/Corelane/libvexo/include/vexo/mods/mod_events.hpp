#pragma once
// Mod events: every global event index (the base events, then each loaded mod's block in
// load order) has a list of callbacks, run by vexo_trigger_event. The lists change only
// while mods load or unload and are read without locks while the game runs.

#include <cstdint>

#include "vexo/mips_context.hpp"
#include "vexo/mods/code_handle.hpp"

namespace vexo::mods {

class ModContext;

struct EventCallback {
    std::uint64_t mod_index;
    FunctionHandle function;
};

void resize_event_callbacks(std::uint64_t count);
void register_event_callback(std::uint64_t event_index, std::uint64_t mod_index, FunctionHandle function);
// By the registering mods' places in the mod order, first place first.
void sort_event_callbacks(const ModContext& context);
void clear_event_callbacks();
std::uint64_t event_count();

}  // namespace vexo::mods

// Runs the event's callbacks in order, each on the register context the trigger had; an
// index past the events ends the program.
void vexo_trigger_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t event_index);
