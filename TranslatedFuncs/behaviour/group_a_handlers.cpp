// The small handler families shared by the toggle, damage-stage, dispenser, random-animation
// and mover objects: their own persistent bit, the out-of-level link handlers that only set
// or clear a target's bit, the step handlers that forward to the current state, flag setters,
// getters and predicates. The game's data names each of them by its address.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/behaviour_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/link_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

#define PADDED __attribute__((patchable_function_entry(16)))

namespace game {
namespace {

constexpr std::uint32_t flags_switched_on = object::flag_shown_active;  // 0x2100
constexpr std::uint32_t brain_flag_held = 0x10000;
constexpr std::uint32_t brain_flag_taken = 0x20000;

// Sub-record parameters read by the getters.
constexpr std::uint32_t sub_delay = 0x28;
constexpr std::uint32_t sub_word_30 = 0x30;
constexpr std::uint32_t sub_word_44 = 0x44;
constexpr std::int32_t default_delay = 21300;

// Hit records: word +0xC, the hit class.
constexpr std::uint32_t hit_class = 0xC;
constexpr std::uint32_t hit_class_kind = 0x200;

// Words of the shared mode state that 0x002ACC28 sets.
constexpr std::uint32_t mode_word_f74 = 0x80104F74;
constexpr std::uint32_t mode_word_f7c = 0x80104F7C;

std::uint32_t own_bit(std::uint8_t* rdram, MipsContext* ctx) {
    return abi::call(rdram, ctx, world_obj_query_b, {world::record, vexo::arg_u32(ctx, 0)});
}

void write_own_bit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t value) {
    abi::call(rdram, ctx, world_obj_bit_write, {world::record, vexo::arg_u32(ctx, 0), value});
}

// a0 link record: the persistent bit of the link's target in the target's level.
void write_target_bit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t value) {
    const std::uint32_t link = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, scene_flag0_set,
              {world::record, vexo::load_u16(rdram, link + link_record::area),
               vexo::load_u16(rdram, link + link_record::target), value});
}

// The current state's step routine, when there is a state and it has one.
void forward_to_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    const std::uint32_t entry = vexo::load_u32(rdram, actor + brain::current_entry);
    if (entry == 0) return;
    const std::uint32_t routine = vexo::load_u32(rdram, entry + behaviour::entry_routine);
    if (routine != 0) abi::call_at(rdram, ctx, routine, {obj, actor});
}

void or_word(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bits) {
    vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) | bits);
}

std::uint32_t sub_word(const std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    return vexo::load_u32(rdram, vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + object::type_record) + field);
}

}  // namespace

// Own persistent bit (a0 object).
GAME_FUNCTION(func_002ACC44) { vexo::return_s32(ctx, own_bit(rdram, ctx) == 1 ? 1 : 0); }
GAME_FUNCTION(func_002AE948) { vexo::return_s32(ctx, own_bit(rdram, ctx) == 1 ? 1 : 0); }
GAME_FUNCTION(func_002B02E0) { vexo::return_s32(ctx, static_cast<std::int32_t>(own_bit(rdram, ctx))); }
GAME_FUNCTION(func_002AE978) { write_own_bit(rdram, ctx, 1); }
GAME_FUNCTION(func_002AE9D0) { write_own_bit(rdram, ctx, 0); }

// Out-of-level link handlers (a0 link record): set the target's bit ...
GAME_FUNCTION(func_002ACB98) { write_target_bit(rdram, ctx, 1); }
GAME_FUNCTION(func_002AD7BC) { write_target_bit(rdram, ctx, 1); }
GAME_FUNCTION(func_002AE9A0) { write_target_bit(rdram, ctx, 1); }
GAME_FUNCTION(func_002AF114) { write_target_bit(rdram, ctx, 1); }
GAME_FUNCTION(func_002B0B08) { write_target_bit(rdram, ctx, 1); }
// ... or clear it.
GAME_FUNCTION(func_002ACBF8) { write_target_bit(rdram, ctx, 0); }
GAME_FUNCTION(func_002AE9F8) { write_target_bit(rdram, ctx, 0); }
GAME_FUNCTION(func_002AF1B0) { write_target_bit(rdram, ctx, 0); }
GAME_FUNCTION(func_002B0BCC) { write_target_bit(rdram, ctx, 0); }

// Step handlers (a0 object, a1 actor) that run the current state's step routine; the
// dispenser's only while its own bit is set.
GAME_FUNCTION(func_002AC9BC) { forward_to_state(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }
GAME_FUNCTION(func_002AF044) { forward_to_state(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }
GAME_FUNCTION(func_002AE7D4) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (own_bit(rdram, ctx) == 1) forward_to_state(rdram, ctx, obj, actor);
}

// Flag setters (a0 object, a1 actor).
PADDED GAME_FUNCTION(func_002B0BFC) { or_word(rdram, vexo::arg_u32(ctx, 0) + object::flags, flags_switched_on); }
PADDED GAME_FUNCTION(func_002B0C50) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0) + object::flags;
    vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) & ~object::flag_shown);
}
GAME_FUNCTION(func_002B0C0C) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    or_word(rdram, actor + brain::flags, brain_flag_held);
    or_word(rdram, vexo::arg_u32(ctx, 0) + object::flags, flags_switched_on);
    vexo::store_u32(rdram, actor + brain::word_190, 0);
}
GAME_FUNCTION(func_002B0C30) {
    or_word(rdram, vexo::arg_u32(ctx, 1) + brain::flags, brain_flag_taken);
    or_word(rdram, vexo::arg_u32(ctx, 0) + object::flags, flags_switched_on);
}

// Getters and predicates.
PADDED GAME_FUNCTION(func_002AD4C4) {
    const std::uint32_t delay = sub_word(rdram, ctx, sub_delay);
    vexo::return_s32(ctx, delay != 0 ? static_cast<std::int32_t>(delay) : default_delay);
}
PADDED GAME_FUNCTION(func_002AD4E0) { vexo::return_s32(ctx, static_cast<std::int32_t>(sub_word(rdram, ctx, sub_word_30))); }
PADDED GAME_FUNCTION(func_002AD544) { vexo::return_s32(ctx, static_cast<std::int32_t>(sub_word(rdram, ctx, sub_word_44))); }
PADDED GAME_FUNCTION(func_002AF078) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(vexo::load_u32(rdram, vexo::arg_u32(ctx, 1) + brain::type_area)));
}
PADDED GAME_FUNCTION(func_002AD7EC) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + hit_class) & hit_class_kind));
}
PADDED GAME_FUNCTION(func_002AD7F8) {
    vexo::return_s32(ctx, (vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + hit_class) & hit_class_kind) == 0 ? 1 : 0);
}

PADDED GAME_FUNCTION(func_002ACC28) {
    vexo::store_u32(rdram, mode_word_f74, 1);
    vexo::store_u32(rdram, mode_word_f7c, 0);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
