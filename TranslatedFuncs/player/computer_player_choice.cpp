// Which of the two engage states, 5 or 6, a computer player with a target runs: 6 for the
// weapon kinds marked for it and for a target steep above or below, 5 otherwise. The choice
// also keeps the weapon kind's near and far ranges in the record.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// Cartridge data.
constexpr std::uint32_t kind_engage_words = 0x800F34D0;  // word per weapon kind
constexpr std::uint32_t steepness = 0x800FCA60;          // f64
constexpr std::uint32_t kind_entry_near = 0x08;          // f32 of a 20-byte per-kind entry
constexpr std::uint32_t kind_entry_far = 0x0C;           // f32

// The game's weapon kinds are 0 to 26; the tables hold one entry for each.
constexpr std::int32_t kind_count = 27;
constexpr std::int32_t no_kind = -1;

constexpr std::int32_t state_engage = 5;
constexpr std::int32_t state_engage_steep = 6;
constexpr std::int32_t first_engage_state = 4;
constexpr std::int32_t last_engage_state = 6;
constexpr std::uint32_t one_in = 4;  // in an engage state, one call in four chooses again

std::uint32_t squared_range(const std::uint8_t* rdram, std::uint32_t at) {
    const float range = load_f32(rdram, at);
    return static_cast<std::uint32_t>(abi::truncate_to_s32(range * range));
}

}  // namespace

// a0 record: while it has a target, the engage state chosen again (now and then while it
// already engages, at once otherwise). v0 = 1.
GAME_FUNCTION(objb_state56_update) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    if (load_u32(rdram, r + objb::target) != 0) {
        const std::int32_t state = load_s32(rdram, r + objb::state_id);
        if (state >= first_engage_state && state <= last_engage_state)
            abi::call(rdram, ctx, objb_state56_maybe, {r});
        else
            abi::call(rdram, ctx, objb_state56_set, {r});
    }
    vexo::return_s32(ctx, 1);
}

// a0 record: with chance one in four, the engage state chosen and entered.
GAME_FUNCTION(objb_state56_maybe) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    if (abi::call(rdram, ctx, math_rand, {}) % one_in == 1) abi::call(rdram, ctx, objb_state56_set, {r});
}

// a0 record: the engage state chosen, kept to return to, and entered.
GAME_FUNCTION(objb_state56_set) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t state = abi::call(rdram, ctx, objb_state56_choose, {r});
    store_u32(rdram, r + objb::resume_state, state);
    abi::call(rdram, ctx, objb_find_entry, {r, state});
}

// a0 record: v0 5 or 6; the weapon kind's ranges stored when its table word is set.
GAME_FUNCTION(objb_state56_choose) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = load_u32(rdram, r + objb::owner);
    std::int32_t kind = load_s32(rdram, owner + bigrec::restored_type);
    if (kind == no_kind) kind = load_s32(rdram, owner + bigrec::cur_kind);
    std::int32_t result = state_engage;

    // A player without a weapon kind (-1) has no entry in the kind tables: it is chosen for
    // by the target's height alone, its ranges kept.
    const bool kind_known = kind >= 0 && kind < kind_count;
    const std::uint32_t word =
        kind_known ? load_u32(rdram, kind_engage_words + 4 * static_cast<std::uint32_t>(kind)) : 0;
    if (word != 0) {
        const std::uint32_t entry = abi::call(rdram, ctx, table20c_entry, {static_cast<std::uint32_t>(kind)});
        store_u32(rdram, r + objb::near_range_sq, squared_range(rdram, entry + kind_entry_near));
        store_u32(rdram, r + objb::far_range_sq, squared_range(rdram, entry + kind_entry_far));
        if (word == 1 || word == 2) result = state_engage_steep;
    }

    if (const std::uint32_t target = load_u32(rdram, r + objb::target); target != 0) {
        const std::uint32_t p = abi::call(rdram, ctx, objb_data_ptr, {r});
        const float dx = load_f32(rdram, target + bigrec::pos) - load_f32(rdram, p);
        const float dy = load_f32(rdram, target + bigrec::pos + 4) - load_f32(rdram, p + 4);
        const float dz = load_f32(rdram, target + bigrec::pos + 8) - load_f32(rdram, p + 8);
        const float horizontal = dx * dx + dz * dz;
        const float vertical = dy * dy;
        if (static_cast<double>(vertical) > static_cast<double>(horizontal) * vexo::load_f64(rdram, steepness))
            result = state_engage_steep;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
