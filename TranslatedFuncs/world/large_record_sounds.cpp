// A large record's three looping sound slots and its one-shot sounds.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_record_modes.hpp"
#include "large_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t sound_list = 0x80138A80;
constexpr std::uint32_t node_sound_id = 0x0C;
constexpr std::uint32_t slot_a = bigrec::sound_nodes;
constexpr std::uint32_t slot_b = bigrec::sound_nodes + 4;
constexpr std::uint32_t slot_c = bigrec::sound_nodes + 8;
constexpr std::uint32_t slot_c_sound = 3650;
constexpr std::uint32_t attached_position = 0x128;  // in the attached object

// One-shot sounds: 20 bytes per 28-byte record id, a base id and four multi-player overrides.
constexpr std::uint32_t one_shot_table = 0x800FF724;
constexpr std::uint32_t one_shot_entry = 20;

// Slot sounds follow the attached object when there is one.
std::uint32_t slot_position(const std::uint8_t* rdram, std::uint32_t record) {
    const std::uint32_t attached = load_u32(rdram, record + bigrec::view);
    return attached != 0 ? attached + attached_position : record + bigrec::pos;
}

void start_slot(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t slot, std::uint32_t id) {
    if (bigrec_mode::sounds_blocked(rdram)) return;
    call(rdram, ctx, snd_list_remove, {sound_list, load_u32(rdram, record + slot)});
    const std::uint32_t at = slot_position(rdram, record);
    store_u32(rdram, record + slot, call(rdram, ctx, snd_list_add, {sound_list, id, at, at, record}));
}

void stop_slot(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t slot, bool fixed_id) {
    const std::uint32_t node = load_u32(rdram, record + slot);
    if (node != 0) {
        const std::uint32_t id = fixed_id ? slot_c_sound : load_u32(rdram, node + node_sound_id);
        call(rdram, ctx, snd_req_stop_id, {id});
    }
    call(rdram, ctx, snd_list_remove, {sound_list, node});
    store_u32(rdram, record + slot, 0);
}

// The override word of a multi-player sound index, or 0 when the index has none.
std::uint32_t override_offset(std::uint32_t index) {
    switch (index) {
        case 4: case 5: case 6: return 0xC;
        case 10: return 0x4;
        case 11: case 12: case 13: return 0x8;
        case 15: return 0x10;
        default: return 0;
    }
}

std::int32_t one_shot_id(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t index) {
    const std::uint32_t entry = one_shot_table + one_shot_entry * bigrec_mode::record28_id(rdram, record);
    std::int32_t id = -1;
    const std::uint32_t offset = bigrec_mode::mode(rdram) != 0 ? override_offset(index) : 0;
    if (offset != 0) {
        const std::int32_t chosen = load_s32(rdram, entry + offset);
        if (chosen > 0) return chosen;
        id = chosen;
    }
    const std::int32_t base = load_s32(rdram, entry);
    if (base != 0) id = base + static_cast<std::int32_t>(index);
    return id;
}

}  // namespace

// a0 large record, a1 sound id: kept when slot A already plays it.
GAME_FUNCTION(bigrec_snd_loop_a) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t node = load_u32(rdram, record + slot_a);
    if (node != 0 && load_u32(rdram, node + node_sound_id) == id) return;
    start_slot(rdram, ctx, record, slot_a, id);
}

GAME_FUNCTION(bigrec_snd_stop_a) { stop_slot(rdram, ctx, vexo::arg_u32(ctx, 0), slot_a, false); }

// a0 large record, a1 sound id: restarted even when slot B plays the same id.
GAME_FUNCTION(bigrec_snd_loop_b) { start_slot(rdram, ctx, vexo::arg_u32(ctx, 0), slot_b, vexo::arg_u32(ctx, 1)); }

GAME_FUNCTION(bigrec_snd_stop_b) { stop_slot(rdram, ctx, vexo::arg_u32(ctx, 0), slot_b, false); }

// Slot C starts its fixed sound only when empty and outside a running camera sequence.
GAME_FUNCTION(bigrec_snd_loop_c) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (load_u32(rdram, record + slot_c) != 0) return;
    if (call(rdram, ctx, float_helper_1257, {}) != 0) return;
    if (call(rdram, ctx, current_rec_field38, {}) != 0) return;
    if (bigrec_mode::sounds_blocked(rdram)) return;
    const std::uint32_t at = slot_position(rdram, record);
    store_u32(rdram, record + slot_c, call(rdram, ctx, snd_list_add, {sound_list, slot_c_sound, at, at, record}));
}

GAME_FUNCTION(rec_release_snd_1364) { stop_slot(rdram, ctx, vexo::arg_u32(ctx, 0), slot_c, true); }

// a0 large record, a1 sound index: a one-shot sound at the record's position, none while
// the record is linked with a value.
GAME_FUNCTION(bigrec_play_sound) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (load_u32(rdram, record + bigrec::link_saved_record) != 0 &&
        load_u32(rdram, record + bigrec::link_saved_value) != 0)
        return;
    const auto id = static_cast<std::int16_t>(one_shot_id(rdram, record, vexo::arg_u32(ctx, 1)));
    const std::uint32_t position = record + bigrec::pos;
    call(rdram, ctx, snd_req_server_a,
         {static_cast<std::uint32_t>(static_cast<std::int32_t>(id)), load_u32(rdram, position),
          load_u32(rdram, position + 4), load_u32(rdram, position + 8), 0, 0xFFFFFFFFu});
}

}  // namespace game
