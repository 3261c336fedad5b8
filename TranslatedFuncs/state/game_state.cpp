// The game-state block's own routines: the code bits, mode selection with the limit and
// minutes each mode keeps while another is selected, a fresh set-up, and the snapshot of the
// set-up and the contestant records that a detour through other screens restores.

#include <cstdint>

#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace gs = game_state;
namespace ps = player_slot;

std::int32_t s32_at(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_s32(rdram, addr); }
void put_s32(std::uint8_t* rdram, std::uint32_t addr, std::int32_t value) {
    vexo::store_u32(rdram, addr, static_cast<std::uint32_t>(value));
}

// The saved-value slots exist for mode ids 1..8 only; an id read from the block is checked
// before it picks a slot.
bool has_slot(std::int32_t id) { return id >= 1 && id <= gs::mode_count; }

void return_bit_words(std::uint8_t* rdram, MipsContext* ctx) {
    vexo::return_u64(ctx, (std::uint64_t{vexo::load_u32(rdram, gs::state_granted_bits)} << 32) |
                              vexo::load_u32(rdram, gs::state_active_bits));
}

}  // namespace

// a0 mask; v0 the granted bits after the mask is added to them alone.
GAME_FUNCTION(state_or_bits_659c4) {
    const std::uint32_t granted = vexo::load_u32(rdram, gs::state_granted_bits) | vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, gs::state_granted_bits, granted);
    vexo::return_s32(ctx, static_cast<std::int32_t>(granted));
}

// a0 mask cleared from the granted and the active bits; v0, v1 the two words after.
GAME_FUNCTION(state_clear_bits) {
    const std::uint32_t mask = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, gs::state_granted_bits, vexo::load_u32(rdram, gs::state_granted_bits) & ~mask);
    vexo::store_u32(rdram, gs::state_active_bits, vexo::load_u32(rdram, gs::state_active_bits) & ~mask);
    return_bit_words(rdram, ctx);
}

// a0 mask set in the granted and the active bits; v0, v1 the two words after.
GAME_FUNCTION(state_set_bits) {
    const std::uint32_t mask = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, gs::state_granted_bits, vexo::load_u32(rdram, gs::state_granted_bits) | mask);
    vexo::store_u32(rdram, gs::state_active_bits, vexo::load_u32(rdram, gs::state_active_bits) | mask);
    return_bit_words(rdram, ctx);
}

// a0 mode id 1..8, a1 non-zero: bring back the limit and minutes the mode had when it was
// last left. The mode becomes the selected and the active one.
GAME_FUNCTION(s1_select_record48) {
    const auto id = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const bool restore = vexo::arg_u32(ctx, 1) != 0;
    const std::int32_t old = s32_at(rdram, gs::state_selected_mode);
    if (old != 0 && has_slot(old)) {
        const auto slot = static_cast<std::uint32_t>(old - 1);
        put_s32(rdram, gs::state_saved_limit + 4 * slot, s32_at(rdram, gs::state_mode_limit));
        put_s32(rdram, gs::state_saved_minutes + 4 * slot, s32_at(rdram, gs::state_mode_minutes));
    }
    const std::uint32_t data = abi::call(rdram, ctx, find_record48, {static_cast<std::uint32_t>(id)});
    put_s32(rdram, gs::state_selected_mode, id);
    put_s32(rdram, gs::state_mode_limit, vexo::load_s16(rdram, data + gs::mode_data::default_limit));
    put_s32(rdram, gs::state_mode_minutes, vexo::load_s8(rdram, data + gs::mode_data::default_minutes));
    if (restore && has_slot(id)) {
        const auto slot = static_cast<std::uint32_t>(id - 1);
        const std::int32_t limit = s32_at(rdram, gs::state_saved_limit + 4 * slot);
        const std::int32_t minutes = s32_at(rdram, gs::state_saved_minutes + 4 * slot);
        if (limit != 0 || minutes != 0) {
            put_s32(rdram, gs::state_mode_limit, limit);
            put_s32(rdram, gs::state_mode_minutes, minutes);
        }
    }
    put_s32(rdram, gs::state_mode, id);
}

GAME_FUNCTION(state_clear_mode) { put_s32(rdram, gs::state_mode, gs::mode_none); }

// v0 the selected mode, now the active one.
GAME_FUNCTION(state_restore_mode) {
    const std::int32_t selected = s32_at(rdram, gs::state_selected_mode);
    put_s32(rdram, gs::state_mode, selected);
    vexo::return_s32(ctx, selected);
}

// A fresh set-up: empty contestants, the kind-1 option defaults (kept as the saved copies
// too), a random entry, and mode 1 selected with nothing in play.
GAME_FUNCTION(state_new_setup) {
    abi::call(rdram, ctx, memset, {gs::setup, 0, gs::setup_bytes});
    for (std::uint32_t k = 1; k <= ps::count; ++k) {
        const std::uint32_t record = ps::record(k);
        abi::call(rdram, ctx, memset, {record + ps::header, 0, ps::header_bytes});
        vexo::store_u8(rdram, record + ps::player_index, static_cast<std::uint8_t>(k));
        vexo::store_u8(rdram, record + ps::control_entry, 0xFF);
    }
    abi::call(rdram, ctx, state_item_settings_defaults, {gs::state_item_settings, 1});
    abi::call(rdram, ctx, memcpy, {gs::state_item_settings_saved, gs::state_item_settings, gs::item_settings::size});
    abi::call(rdram, ctx, state_mode_options_defaults, {gs::state_mode_options, 1});
    abi::call(rdram, ctx, memcpy, {gs::state_mode_options_saved, gs::state_mode_options, gs::mode_options::size});
    put_s32(rdram, gs::state_percent_switch, 100);
    put_s32(rdram, gs::state_entry_current, 1);
    put_s32(rdram, gs::state_entry_chosen, 1);
    put_s32(rdram, gs::state_entry_pick_mode, 0);
    put_s32(rdram, gs::setup_word_b10, -1);
    abi::call(rdram, ctx, state_playlist_restart, {0});
    vexo::store_u8(rdram, gs::setup_byte_b14, 0);
    vexo::store_u8(rdram, gs::setup_byte_b15, 1);
    abi::call(rdram, ctx, s1_select_record48, {1, 0});
    abi::call(rdram, ctx, state_clear_mode, {});
}

// The set-up and the five contestant records into one heap block, reused while it exists.
// Without room for the block the game could not come back to the set-up it leaves, so an
// exhausted heap ends the program with the heap message rather than writing through 0.
GAME_FUNCTION(state_snapshot_take) {
    std::uint32_t block = vexo::load_u32(rdram, gs::state_snapshot);
    if (block == 0) {
        block = abi::call(rdram, ctx, mem_alloc, {gs::snapshot_bytes});
        if (block == 0) heap_exhausted("state_snapshot_take", "set-up snapshot", 1, "block", gs::snapshot_bytes);
        vexo::store_u32(rdram, gs::state_snapshot, block);
    }
    abi::call(rdram, ctx, memcpy, {block + gs::snapshot_setup, gs::setup, gs::setup_bytes});
    abi::call(rdram, ctx, memcpy, {block + gs::snapshot_contestants, ps::profile, ps::all_records_bytes});
}

// Puts the snapshot back, makes its selected mode the active one and drops the block.
GAME_FUNCTION(state_snapshot_restore) {
    const std::uint32_t block = vexo::load_u32(rdram, gs::state_snapshot);
    if (block == 0) return;
    const std::uint32_t id = vexo::load_u32(rdram, block + gs::snapshot_setup + (gs::state_selected_mode - gs::setup));
    abi::call(rdram, ctx, find_record48, {id});
    vexo::store_u32(rdram, gs::state_mode, id);
    abi::call(rdram, ctx, memcpy, {gs::setup, block + gs::snapshot_setup, gs::setup_bytes});
    abi::call(rdram, ctx, memcpy, {ps::profile, block + gs::snapshot_contestants, ps::all_records_bytes});
    abi::call(rdram, ctx, mem_free, {block});
    vexo::store_u32(rdram, gs::state_snapshot, 0);
}

}  // namespace game
