#pragma once
// Hooks of mods on game functions. The mod system numbers every hooked point (a slot),
// regenerates the hooked function so that it calls run_hook with that number, and fills
// the slot table when it loads mods. Hooks act through memory only: each one starts from
// the registers the hooked function held at the hook point, and the function continues
// with exactly those registers.

#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "vexo/mips_context.hpp"

namespace vexo::mods {
class ModContext;
}

namespace vexo::hooks {

// One translated function of a mod. Reading an empty holder throws
// std::bad_variant_access.
using HookFunction = std::variant<MipsFunction>;

struct HookEntry {
    std::uint64_t mod_index;  // the opened mod's index, as the mod system numbers them
    HookFunction function;
};

struct HookSlot {
    std::vector<HookEntry> hooks;  // in calling order once sorted
    std::uint8_t order_flag;       // 1: by descending load-order position, else ascending
};

// Filled while no mod code runs (loading and unloading of mods). Slot numbers passed to
// set_hook_slot_flag and add_hook are below the count set last.
void resize_hook_slots(std::uint64_t count);
void set_hook_slot_flag(std::uint64_t slot, std::uint8_t flag);
void add_hook(std::uint64_t slot, std::uint64_t mod_index, HookFunction function);
void clear_hooks();
std::uint64_t hook_slot_count();

// Orders every slot's hooks by the load-order position of their mods, as each slot's
// flag selects. Positions are unsigned; a mod without one has all bits set.
void sort_hooks(const mods::ModContext& context);
using ModPosition = std::function<std::uint64_t(std::uint64_t mod_index)>;
void sort_hooks_by_position(const ModPosition& position_of);

// The register context saved when the innermost running run_hook of the calling thread
// began; all zero while none runs.
const MipsContext& saved_hook_context();

}  // namespace vexo::hooks

namespace vexo {

// Registers the return-value exports ("vexohook_get_return_s32" ... "_double") as base
// exports.
void register_hook_exports();

// The return-value exports: they read the hooked function's return registers from the
// saved context and write them to the calling context.
void vexohook_get_return_s32(std::uint8_t* rdram, MipsContext* ctx);
void vexohook_get_return_u32(std::uint8_t* rdram, MipsContext* ctx);
void vexohook_get_return_ptr(std::uint8_t* rdram, MipsContext* ctx);
void vexohook_get_return_s16(std::uint8_t* rdram, MipsContext* ctx);
void vexohook_get_return_u16(std::uint8_t* rdram, MipsContext* ctx);
void vexohook_get_return_s8(std::uint8_t* rdram, MipsContext* ctx);
void vexohook_get_return_u8(std::uint8_t* rdram, MipsContext* ctx);
void vexohook_get_return_s64(std::uint8_t* rdram, MipsContext* ctx);
void vexohook_get_return_u64(std::uint8_t* rdram, MipsContext* ctx);
void vexohook_get_return_float(std::uint8_t* rdram, MipsContext* ctx);
void vexohook_get_return_double(std::uint8_t* rdram, MipsContext* ctx);

}  // namespace vexo

// Runs every hook of the slot in order on `ctx`, restoring the context after each. A slot
// past the table ends the program. Regenerated game functions call it at their hook points.
void run_hook(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t slot);
