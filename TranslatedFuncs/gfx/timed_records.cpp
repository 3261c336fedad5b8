// Timed control records of the front end (set up, retargeted, linked and released), the
// rectangle grow, and the game-state slot check.

#include <bit>
#include <cstdint>

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "front_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::load_u32;
using vexo::store_u32;
using vexo::store_u8;
namespace timed = front_records::timed;
namespace target = front_records::target;

// Addresses of constants in the game's data: two f64 bases for limits, and f32 fade and grow
// factors.
constexpr std::uint32_t init_limit_base = 0x800F2010;      // f64
constexpr std::uint32_t retarget_limit_base = 0x800F2020;  // f64
constexpr std::uint32_t released_fade = 0x800F2018;        // f32
constexpr std::uint32_t driven_fade_factor = 0x800F201C;   // f32
constexpr std::uint32_t grow_factor = 0x800F2054;          // f32
// Type kinds looked up through scene_find_entry7c: driven while a record steers the target, plain
// once it is linked back.
constexpr std::uint32_t driven_kind = 8;
constexpr std::uint32_t plain_kind = 0;
// Passed as the id to scene_find_entry7c.
constexpr std::uint32_t any_id = 0xFFFFFFFF;

// The match-record tables are read with 1-based indices, so their bases sit one byte before the
// first entry.
constexpr std::uint32_t state_slot = match_rec::at(match_rec::rank_order);
constexpr std::uint32_t state_groups = match_rec::at(match_rec::side_rank) - 1;  // indexed from 1
constexpr std::uint32_t state_counts = match_rec::at(match_rec::rank_sizes) - 1;  // indexed from 1
// A slot is reported only while its group's count is below this.
constexpr std::int8_t free_count_limit = 2;

// Float arguments arrive as raw bits in integer registers or stack words.
float f32_of(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// A limit counts from the record's own base time when there is one.
float based_limit(const std::uint8_t* rdram, std::uint32_t base, float limit) {
    // A zero limit stays 0 and is never rebased. Otherwise the limit is added to the base in
    // double precision, so base 2.0 with limit 1.5 gives 3.5.
    if (limit == 0.0f) return limit;
    return static_cast<float>(vexo::load_f64(rdram, base) + static_cast<double>(limit));
}

// Puts a record into the running state with elapsed 0, done 0 and prev_mode 0.
void start(std::uint8_t* rdram, std::uint32_t r, std::uint32_t tgt, std::uint32_t param, std::uint8_t mode, float limit) {
    store_u32(rdram, r + timed::key, timed::running);
    store_u32(rdram, r + timed::param, param);
    store_u8(rdram, r + timed::done, 0);
    store_u32(rdram, r + timed::target, tgt);
    vexo::store_f32(rdram, r + timed::elapsed, 0.0f);
    store_u8(rdram, r + timed::mode, mode);
    store_u8(rdram, r + timed::prev_mode, 0);
    vexo::store_f32(rdram, r + timed::limit, limit);
}

void set_type_of_kind(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t kind) {
    // Replaces the object's type with the world entry of the given kind.
    store_u32(rdram, obj + target::type, abi::call(rdram, ctx, scene_find_entry7c, {world::record, kind, any_id}));
}

// Setting adds flag_driven and leaves bits alone; clearing removes both flag_driven and
// bit_swapped_type.
void change_flags(std::uint8_t* rdram, std::uint32_t obj, bool set) {
    const std::uint16_t flags = vexo::load_u16(rdram, obj + target::flags);
    const std::uint32_t bits = load_u32(rdram, obj + target::bits);
    vexo::store_u16(rdram, obj + target::flags,
                    static_cast<std::uint16_t>(set ? flags | target::flag_driven : flags & ~target::flag_driven));
    store_u32(rdram, obj + target::bits, set ? bits : bits & ~target::bit_swapped_type);
}

}  // namespace

// a0 record, a1 target, a2 param, a3 mode byte; stack: limit (float).
GAME_FUNCTION(rec18_init) {
    const std::uint32_t r = arg_u32(ctx, 0);
    const std::uint32_t tgt = arg_u32(ctx, 1);
    const float limit = f32_of(vexo::stack_arg_u32(rdram, ctx, 0));
    start(rdram, r, tgt, arg_u32(ctx, 2), static_cast<std::uint8_t>(arg_u32(ctx, 3)), limit);
    // Without a target, the raw limit written by start stays in place.
    if (tgt != 0) vexo::store_f32(rdram, r + timed::limit, based_limit(rdram, init_limit_base, limit));
}

// a0 record, a1 key, a2 new target, a3 limit (float); v0 1 when the key matched.
GAME_FUNCTION(rec18_retarget) {
    const std::uint32_t r = arg_u32(ctx, 0);
    const std::uint32_t key = arg_u32(ctx, 1);
    const std::uint32_t tgt = arg_u32(ctx, 2);
    const float limit = f32_of(arg_u32(ctx, 3));
    // A key mismatch leaves the record untouched and returns 0.
    if (load_u32(rdram, r + timed::key) != key) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t old = load_u32(rdram, r + timed::target);
    // done stays 1 only when the new target is 0, because start below resets it to 0 otherwise.
    store_u8(rdram, r + timed::done, 1);
    store_u32(rdram, r + timed::key, timed::running);
    store_u8(rdram, r + timed::mode, 0);
    store_u32(rdram, r + timed::target, tgt);
    // The previous target gets the released fade when it is being replaced by a different one.
    if (old != 0 && old != tgt) vexo::store_f32(rdram, old + target::fade, vexo::load_f32(rdram, released_fade));
    if (tgt != 0) {
        const std::uint32_t type = load_u32(rdram, tgt + target::type);
        // A target not already of the driven kind is marked swapped and given a driven type;
        // rec18_init_linked later gives it a plain type and clears the mark.
        if (load_u32(rdram, type + target::type_kind) != driven_kind) {
            store_u32(rdram, tgt + target::bits, load_u32(rdram, tgt + target::bits) | target::bit_swapped_type);
            set_type_of_kind(rdram, ctx, tgt, driven_kind);
        }
        change_flags(rdram, tgt, true);
        // The fade is the limit times the factor, so it scales with the length of the run.
        vexo::store_f32(rdram, tgt + target::fade, limit * vexo::load_f32(rdram, driven_fade_factor));
        // The key becomes the record's param, and the limit is rebased on the retarget base.
        start(rdram, r, tgt, key, 0, based_limit(rdram, retarget_limit_base, limit));
    }
    vexo::return_s32(ctx, 1);
}

// a0 record, a1 key, a2 target.
GAME_FUNCTION(rec18_init_linked) {
    const std::uint32_t r = arg_u32(ctx, 0);
    const std::uint32_t tgt = arg_u32(ctx, 2);
    // The current mode is saved before it is cleared below.
    store_u8(rdram, r + timed::prev_mode, vexo::load_u8(rdram, r + timed::mode));
    store_u32(rdram, r + timed::key, arg_u32(ctx, 1));
    store_u32(rdram, r + timed::param, timed::none);
    store_u8(rdram, r + timed::done, 0);
    store_u8(rdram, r + timed::mode, 0);
    store_u32(rdram, r + timed::target, tgt);
    if (tgt == 0) return;
    // Reverses what retargeting did to the target: zero fade, a plain type, and the driven flag
    // and swapped bit cleared.
    vexo::store_f32(rdram, tgt + target::fade, 0.0f);
    set_type_of_kind(rdram, ctx, tgt, plain_kind);
    change_flags(rdram, tgt, false);
}

// a0 record; v0 1, or -1 when it had no target.
GAME_FUNCTION(rec18_release) {
    const std::uint32_t r = arg_u32(ctx, 0);
    // A record that already has no target is left as it is.
    if (load_u32(rdram, r + timed::target) == 0) {
        vexo::return_s32(ctx, -1);
        return;
    }
    store_u32(rdram, r + timed::key, timed::running);
    store_u32(rdram, r + timed::param, timed::none);
    store_u8(rdram, r + timed::done, 1);
    store_u32(rdram, r + timed::target, 0);
    store_u8(rdram, r + timed::mode, 0);
    vexo::return_s32(ctx, 1);
}

// a0 rectangle {x0, y0, x1, y1}, a1 dx, a2 dy (floats).
GAME_FUNCTION(rec_rect_grow) {
    const std::uint32_t rect = arg_u32(ctx, 0);
    const float dx = f32_of(arg_u32(ctx, 1));
    const float dy = f32_of(arg_u32(ctx, 2));
    const float k = vexo::load_f32(rdram, grow_factor);
    // The start corner moves out by k times the delta and the end corner by the full delta. With k
    // = 0.5, {0, 0, 10, 10} with dx 2 and dy 4 becomes {−1, −2, 12, 14}.
    vexo::store_f32(rdram, rect + 0, vexo::load_f32(rdram, rect + 0) - k * dx);
    vexo::store_f32(rdram, rect + 4, vexo::load_f32(rdram, rect + 4) - k * dy);
    vexo::store_f32(rdram, rect + 8, vexo::load_f32(rdram, rect + 8) + dx);
    vexo::store_f32(rdram, rect + 12, vexo::load_f32(rdram, rect + 12) + dy);
}

// a0 passed to the reset; v0 the slot index when its group has fewer than two, else 0.
GAME_FUNCTION(state_reset_get_slot) {
    // The ranking is updated first, so the slot and tables read below are current.
    abi::call(rdram, ctx, match_update_ranking, {arg_u32(ctx, 0)});
    const auto n = vexo::load_s32(rdram, state_slot);
    // Slot 0 returns 0, the same value as a full group.
    if (n == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    // Example: slot 3 in group 2 whose count is 1 returns 3; a count of 2 returns 0.
    const std::int8_t group = vexo::load_s8(rdram, state_groups + static_cast<std::uint32_t>(n));
    const std::int8_t count = vexo::load_s8(rdram, state_counts + static_cast<std::uint32_t>(static_cast<std::int32_t>(group)));
    vexo::return_s32(ctx, count < free_count_limit ? n : 0);
}

}  // namespace game
