// A large record's item counters (two 4-bit counters per item id), its two short lists,
// remembered values and effect entries, and a few flag routines.

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_record_modes.hpp"
#include "large_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t first_item = 1800;
constexpr std::uint32_t item_count = 200;
constexpr std::uint8_t counters_frozen = 0x8;  // in the low byte of the state flags
constexpr std::uint32_t list_capacity = 5;
constexpr std::uint32_t remembered_count = 8;
constexpr std::uint32_t effect_entry = 20;
constexpr std::uint32_t spawner = 0x8014FCA8;
constexpr std::uint32_t embedded_word_67c = 0x67C;

// Words of a small marked record.
constexpr std::uint32_t marked_value = 0x4;
constexpr std::uint32_t mark = 0xB4;
constexpr std::uint32_t mark_repeat = 1;
constexpr std::uint32_t mark_done = 3;

constexpr std::uint32_t silenced = match_rec::at(match_rec::match_flag_2d);
constexpr std::uint32_t allowed = match_rec::at(match_rec::flag_2e);
constexpr std::uint32_t held = match_rec::at(match_rec::flag_2f);

bool frozen(const std::uint8_t* rdram) {
    return (vexo::load_u8(rdram, bigrec_mode::state_flags + 3) & counters_frozen) != 0;
}

std::uint32_t counter_at(std::uint32_t record, std::uint32_t id) { return record + bigrec::id_counters + id - first_item; }

void counter_nibble(std::uint8_t* rdram, MipsContext* ctx, unsigned shift) {
    const std::uint8_t byte = vexo::load_u8(rdram, counter_at(vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)));
    vexo::return_s32(ctx, frozen(rdram) ? 1 : (byte >> shift) & 0xF);
}

// Index of the first entry equal to value in a list of `count` words, or -1.
std::int32_t find_in(const std::uint8_t* rdram, std::uint32_t list, std::int32_t count, std::uint32_t value) {
    for (std::int32_t i = 0; i < count; ++i)
        if (load_u32(rdram, list + 4 * static_cast<std::uint32_t>(i)) == value) return i;
    return -1;
}

void close_gap(std::uint8_t* rdram, std::uint32_t list, std::uint32_t index, std::uint32_t count) {
    for (std::uint32_t i = index; i + 1 < count; ++i) store_u32(rdram, list + 4 * i, load_u32(rdram, list + 4 * (i + 1)));
}

}  // namespace

// a1 item id: v0 1 for an id the counters hold while they are not frozen.
GAME_FUNCTION(bigrec_counter_id_valid) {
    vexo::return_s32(ctx, !frozen(rdram) && vexo::arg_u32(ctx, 1) - first_item < item_count ? 1 : 0);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(bigrec_counter_index) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1) - first_item));
}

// The whole byte goes down by one, so the low counter borrows from the high one.
GAME_FUNCTION(bigrec_counter_dec) {
    if (frozen(rdram)) return;
    const std::uint32_t at = counter_at(vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    vexo::store_u8(rdram, at, static_cast<std::uint8_t>(vexo::load_u8(rdram, at) - 1));
}

GAME_FUNCTION(bigrec_counter_nibble) { counter_nibble(rdram, ctx, 0); }
GAME_FUNCTION(bigrec_counter_nibble_hi) { counter_nibble(rdram, ctx, 4); }

// a1 moves from list A to the end of list B; a full list B drops its oldest entry.
GAME_FUNCTION(bigrec_list_a_to_b) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    const std::int32_t count_a = load_s32(rdram, record + bigrec::list_a_count);
    const std::int32_t index = find_in(rdram, record + bigrec::list_a, count_a, value);
    if (index < 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    close_gap(rdram, record + bigrec::list_a, static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(count_a));
    store_u32(rdram, record + bigrec::list_a_count, static_cast<std::uint32_t>(count_a - 1));
    std::int32_t count_b = load_s32(rdram, record + bigrec::list_b_count);
    if (count_b > static_cast<std::int32_t>(list_capacity) - 1) {
        close_gap(rdram, record + bigrec::list_b, 0, static_cast<std::uint32_t>(count_b));
        count_b = list_capacity - 1;
    }
    store_u32(rdram, record + bigrec::list_b + 4 * static_cast<std::uint32_t>(count_b), value);
    store_u32(rdram, record + bigrec::list_b_count, static_cast<std::uint32_t>(count_b + 1));
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(bigrec_list_b_remove) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t count = load_s32(rdram, record + bigrec::list_b_count);
    const std::int32_t index = find_in(rdram, record + bigrec::list_b, count, vexo::arg_u32(ctx, 1));
    if (index >= 0) {
        close_gap(rdram, record + bigrec::list_b, static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(count));
        store_u32(rdram, record + bigrec::list_b_count, static_cast<std::uint32_t>(count - 1));
    }
    vexo::return_s32(ctx, index >= 0 ? 1 : 0);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(bigrec_get_e90) {
    vexo::return_s32(ctx, load_s32(rdram, vexo::arg_u32(ctx, 0) + bigrec::heal_value));
}

// a1 compared with the eight remembered signed bytes: v0 the first index, or -1.
GAME_FUNCTION(bigrec_find_b0c) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const auto value = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    for (std::uint32_t i = 0; i < remembered_count; ++i) {
        if (static_cast<std::int8_t>(vexo::load_u8(rdram, record + bigrec::pending_ids + i)) == value) {
            vexo::return_s32(ctx, static_cast<std::int32_t>(i));
            return;
        }
    }
    vexo::return_s32(ctx, -1);
}

// a1 key: one spawn at every effect entry of that key, in order.
GAME_FUNCTION(bigrec_spawn_entries) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = vexo::arg_u32(ctx, 1);
    for (std::int32_t i = 0; i < vexo::load_s16(rdram, record + bigrec::point_entry_count); ++i) {
        const std::uint32_t e = record + bigrec::point_entries + effect_entry * static_cast<std::uint32_t>(i);
        if (load_u32(rdram, e + 4) != key) continue;
        abi::call(rdram, ctx, objpool_spawn,
                  {spawner, 0, load_u32(rdram, e), 0, 0, 0, load_u32(rdram, e + 8), load_u32(rdram, e + 0xC),
                   load_u32(rdram, e + 0x10), 0, 0});
    }
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(bigrec_clear_ccc) {
    vexo::store_u16(rdram, vexo::arg_u32(ctx, 0) + bigrec::point_entry_count, 0);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(obj_set_67c) {
    store_u32(rdram, vexo::arg_u32(ctx, 0) + embedded_word_67c, vexo::arg_u32(ctx, 1));
}

// a0 record, a1 value: marks a repeat of the same value; v0 1.
GAME_FUNCTION(rec_set_word4_mark) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    if (load_u32(rdram, record + marked_value) == value) store_u32(rdram, record + mark, mark_repeat);
    store_u32(rdram, record + marked_value, value);
    vexo::return_s32(ctx, 1);
}

// v0 the old mark; a mark other than 0 and 3 becomes 3.
GAME_FUNCTION(rec_word_b4_to_3) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t old = load_u32(rdram, record + mark);
    if (old != 0 && old != mark_done) store_u32(rdram, record + mark, mark_done);
    vexo::return_s32(ctx, static_cast<std::int32_t>(old));
}

GAME_FUNCTION(flags_124ecd_test) {
    const bool set = vexo::load_u8(rdram, silenced) != 0 || vexo::load_u8(rdram, allowed) == 0 ||
                     vexo::load_u8(rdram, held) != 0;
    vexo::return_s32(ctx, set ? 1 : 0);
}

}  // namespace game
