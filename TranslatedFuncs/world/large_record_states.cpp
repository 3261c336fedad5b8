// A large record's state machine (switches through the state table), its two fixed states,
// the reaction to special hits and the message of a player put out of the match.

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_records.hpp"
#include "rdram_copies.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// The state table: 24 bytes per state.
constexpr std::uint32_t state_table = 0x8010A65C;
constexpr std::uint32_t state_entry = 24;
constexpr std::uint32_t entry_enter_routine = 0x0;
constexpr std::uint32_t entry_state_word = 0xC;
constexpr std::uint32_t entry_model_word_on_leave = 0x10;

constexpr std::uint32_t flag_cleared_on_switch = 0x800000;
constexpr std::uint32_t state_with_argument = 16;
constexpr std::uint32_t state_at_position = 17;
constexpr std::uint32_t state_position_drop = 0x800FE168;  // f64
constexpr std::uint32_t state_after_pending_hit = 33;

// Slot record bytes.
constexpr std::uint32_t slot_out_of_match = 2;
constexpr std::uint32_t slot_name = 10;

constexpr std::uint32_t message_template = 0x800F3C14;
constexpr std::uint32_t message_buffer = 256;
constexpr std::uint32_t out_marker = 0xEDC;     // u8, inside the cleared message block
constexpr std::uint32_t message_block_bytes = 16;

// The hit record and the special hits.
constexpr std::uint32_t hit_kind = 0x4;         // u16
constexpr std::uint32_t hit_source = 0x134;
constexpr std::uint32_t last_ordinary_kind = 61;
constexpr std::uint32_t last_area_kind = 64;
constexpr std::uint32_t pending_hit_kind = 4004;
constexpr std::uint32_t pending_hit_sound = 3960;
constexpr std::uint32_t area_amount = 10240;
constexpr std::uint32_t area_reach = 0x4123D70A;  // 10.24f
constexpr std::uint32_t area_falloff = 128;
constexpr std::uint32_t heal_factor = 0x800FE158;  // f32
constexpr std::uint32_t player_flags = 0x300000;

std::uint32_t state_word(const std::uint8_t* rdram, std::uint32_t state, std::uint32_t word) {
    return load_u32(rdram, state_table + state_entry * state + word);
}

// The switch; the enter routine may switch again, so the result tells whether the record
// is still in `state` afterwards.
bool switch_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t argument,
                  std::uint32_t state) {
    const std::uint32_t old = load_u32(rdram, record + bigrec::player_state);
    const std::uint32_t old_word = load_u32(rdram, record + bigrec::state_flags);
    store_u32(rdram, record + bigrec::player_state, state);
    store_u32(rdram, record + object::flags, load_u32(rdram, record + object::flags) & ~flag_cleared_on_switch);
    store_u32(rdram, record + bigrec::prev_state, old);
    store_u32(rdram, record + bigrec::previous_state_word, old_word);
    const std::uint32_t enter = state_word(rdram, state, entry_enter_routine);
    if (enter != 0) abi::call_at(rdram, ctx, enter, {record, argument});
    const std::uint32_t now = load_u32(rdram, record + bigrec::player_state);
    store_u32(rdram, record + bigrec::state_flags, state_word(rdram, now, entry_state_word));
    const std::uint32_t model_word = state_word(rdram, old, entry_model_word_on_leave);
    if (model_word != 0) store_u32(rdram, record + bigrec::sub_mode, model_word);
    if (now != state) return false;
    store_u32(rdram, record + bigrec::state_time, 0);
    return true;
}

// The hitting player gains half the target's heal value, when it is a living player still
// in the match.
void heal_source(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t hit) {
    const std::int32_t value = load_s32(rdram, record + bigrec::heal_value);
    if (value < 2) return;
    const std::uint32_t source = load_u32(rdram, hit + hit_source);
    if (source == 0 || vexo::load_u8(rdram, source + object::record_class) != object::class_actor) return;
    if ((load_u32(rdram, source + object::flags) & player_flags) == 0) return;
    if (vexo::load_u8(rdram, load_u32(rdram, source + bigrec::sel) + slot_out_of_match) != 0) return;
    if (load_s32(rdram, source + bigrec::value) <= 0) return;
    const float amount = static_cast<float>(value >> 1) * vexo::load_f32(rdram, heal_factor);
    const std::uint32_t maximum = call(rdram, ctx, obj_scaled_value, {source});
    call(rdram, ctx, bigrec_raise_6e8, {source, std::bit_cast<std::uint32_t>(amount), maximum, 0});
}

}  // namespace

// a0 large record, a1 argument of the enter routine, a2 new state: v0 1 when the record is
// still in that state afterwards.
GAME_FUNCTION(bigrec_set_state) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t argument = vexo::arg_u32(ctx, 1);
    const std::uint32_t state = vexo::arg_u32(ctx, 2);
    vexo::return_s32(ctx, switch_state(rdram, ctx, record, argument, state) ? 1 : 0);
}

GAME_FUNCTION(bigrec_enter_state16) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    store_u32(rdram, record + bigrec::state16_arg, vexo::arg_u32(ctx, 1));
    switch_state(rdram, ctx, record, record, state_with_argument);
}

// a0 large record, a1 position: kept, a little lower, for the state.
GAME_FUNCTION(bigrec_enter_state17) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t position = vexo::arg_u32(ctx, 1);
    rdram_copy::words(rdram, record + bigrec::state17_position, position, 12);
    const std::uint32_t y = record + bigrec::state17_position + 4;
    vexo::store_f32(rdram, y, static_cast<float>(static_cast<double>(vexo::load_f32(rdram, y)) -
                                                 vexo::load_f64(rdram, state_position_drop)));
    switch_state(rdram, ctx, record, record, state_at_position);
}

// a0 large record, a1 non-zero: the player also dies. Puts the player out of the match once
// and shows the message with the player's name.
GAME_FUNCTION(bigrec_compose_text) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t dies = vexo::arg_u32(ctx, 1);
    const std::uint32_t slot = load_u32(rdram, record + bigrec::sel);
    if (vexo::load_u8(rdram, slot + slot_out_of_match) != 0) return;
    for (std::uint32_t i = 0; i < message_block_bytes; i += 4) store_u32(rdram, record + bigrec::message_block + i, 0);
    vexo::store_u16(rdram, record + bigrec::lives, 0);
    vexo::store_u8(rdram, slot + slot_out_of_match, 1);
    store_u32(rdram, record + bigrec::value, 0);
    vexo::store_u8(rdram, record + out_marker, 1);

    abi::StackFrame frame(ctx, message_buffer);
    const std::uint32_t text = call(rdram, ctx, ptr_or_default, {message_template});
    rdram_copy::text_cut(rdram, frame.at(0), text, message_buffer);
    call(rdram, ctx, text_compose, {frame.at(0), slot + slot_name, 0});
    call(rdram, ctx, hud_show_message, {record, frame.at(0), 0});
    if (dies != 0) call(rdram, ctx, bigrec_die, {record, record, 0, 0xFFFFFFFFu});
}

// a0 large record, a1 and a2 passed to the area intake, a3 hit record: v0 1 for the
// ordinary kinds, which the caller handles itself.
GAME_FUNCTION(bigrec_hit_special) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t intake_a = vexo::arg_u32(ctx, 1);
    const std::uint32_t intake_b = vexo::arg_u32(ctx, 2);
    const std::uint32_t hit = vexo::arg_u32(ctx, 3);
    const std::uint32_t kind = vexo::load_u16(rdram, hit + hit_kind);
    if (load_s32(rdram, record + bigrec::value) <= 0 || kind <= last_ordinary_kind) {
        vexo::return_s32(ctx, load_s32(rdram, record + bigrec::value) > 0 ? 1 : 0);
        return;
    }
    if (kind <= last_area_kind) {
        abi::StackFrame frame(ctx, 20);
        call(rdram, ctx, obj_store_record5, {frame.at(0), hit, area_amount, area_reach, area_falloff, 0});
        call(rdram, ctx, bigrec_hit_intake, {intake_a, intake_b, frame.at(0)});
        heal_source(rdram, ctx, record, hit);
    } else if (kind == pending_hit_kind) {
        store_u32(rdram, record + bigrec::word_139c, 0);
        if (load_u32(rdram, record + bigrec::last_hit_source) == 0) {
            const std::uint32_t source = load_u32(rdram, hit + hit_source);
            store_u32(rdram, record + bigrec::last_hit_record, hit);
            store_u32(rdram, record + bigrec::last_hit_source, source);
            call(rdram, ctx, snd_req_server_a,
                 {pending_hit_sound, load_u32(rdram, record + 8), load_u32(rdram, record + 12),
                  load_u32(rdram, record + 16), 0, source});
        }
        call(rdram, ctx, bigrec_set_state, {record, record, state_after_pending_hit});
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
