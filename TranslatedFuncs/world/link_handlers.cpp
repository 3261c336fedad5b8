// The handler routines that link records' kind tables name. Object forms receive (object,
// its brain, record), record forms (record); the game reaches them only through the tables.

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "link_records.hpp"
#include "object_access.hpp"
#include "play_modes.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {

namespace {

namespace lk = link_record;
using abi::call;
using vexo::load_u32;
using vexo::store_u32;

// The handlers here change flag words on objects, on their type records and on their brains. They
// also request music, streams and ambient sound by the record's parameter, copy an object's
// position into a brain, remove objects, and pass a record's value to the first large record.
// Every change is a read-modify-write in rdram or a call into a game routine through abi::call,
// and none of the handlers sets a return value.
constexpr std::uint32_t shown_type_flag = type_record::flag_shown;  // type word +4
constexpr std::uint32_t entry_in_mode1 = 0x800000;                  // type word +4
constexpr std::uint32_t entry_in_modes23 = 0x1000000;
// Cleared from the object's flags when it is removed.
constexpr std::uint32_t removed_flags = 0x12100;
constexpr std::uint32_t brain_removed = 0x20;
constexpr std::uint32_t brain_flag_800000 = 0x800000;
// Doors get this bit in place of the animation update and the object's shown flag.
constexpr std::uint16_t kind8_shown = 2;  // in the object's u16 +0x1A4
constexpr std::int32_t kind_door = 8;

// Sound ids below this are music keys; ids between the two bounds have a second-player copy 100 up.
constexpr std::uint16_t music_ids = 256;
constexpr std::uint16_t player_sounds_low = 300;
constexpr std::uint16_t player_sounds_high = 400;
constexpr std::uint16_t player_sound_offset = 100;
constexpr std::uint8_t second_player = 2;

// Argument positions of the object form; the record forms read a0 directly.
std::uint32_t obj_arg(const MipsContext* ctx) { return vexo::arg_u32(ctx, 0); }
std::uint32_t brain_arg(const MipsContext* ctx) { return vexo::arg_u32(ctx, 1); }
std::uint32_t object_form_record(const MipsContext* ctx) { return vexo::arg_u32(ctx, 2); }

// Clear is applied before set, so a bit named in both ends up set.
void update_flags(std::uint8_t* rdram, std::uint32_t at, std::uint32_t set, std::uint32_t clear) {
    store_u32(rdram, at, (load_u32(rdram, at) & ~clear) | set);
}

std::uint16_t record_parameter(const std::uint8_t* rdram, std::uint32_t r) {
    return vexo::load_u16(rdram, r + lk::parameter);
}

// Sign-extends, so a stored 0xFFFF reaches the callee as 0xFFFFFFFF (-1), not 65535.
std::uint32_t signed_parameter(const std::uint8_t* rdram, std::uint32_t r) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, r + lk::parameter)));
}

// Passes the u16 to int_to_fixed_float, then truncates the f0 result to s32.
std::int32_t record_value(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    call(rdram, ctx, int_to_fixed_float, {vexo::load_u16(rdram, r + lk::value)});
    return abi::truncate_to_s32(vexo::fpr_f32(ctx, 0));
}

// The large record that both bigrec handlers and the second-player test read.
std::uint32_t first_large_record(std::uint8_t* rdram, MipsContext* ctx) {
    return call(rdram, ctx, obj_get_34, {bigrec::holder});
}

}  // namespace

GAME_FUNCTION(objlink_h_flags_off) {
    const std::uint32_t obj = obj_arg(ctx);
    // Clears what objlink_h_flags_on sets: the object's shown/active bits and its type's shown
    // bit.
    update_flags(rdram, obj + object::flags, 0, object::flag_shown_active);
    update_flags(rdram, object::type_of(rdram, obj) + type_record::flags, 0, shown_type_flag);
}

GAME_FUNCTION(objlink_h_flags_on) {
    const std::uint32_t obj = obj_arg(ctx);
    const std::uint32_t brain = brain_arg(ctx);
    // A door skips the animation update and keeps its object flags, but its type record is still
    // marked shown below.
    if (object::kind_of(rdram, obj) == kind_door) {
        vexo::store_u16(rdram, obj + object::brain_bits_1a4,
                        vexo::load_u16(rdram, obj + object::brain_bits_1a4) | kind8_shown);
    } else {
        call(rdram, ctx, obj_anim_update, {obj, brain});
        update_flags(rdram, obj + object::flags, object::flag_shown_active, 0);
    }
    update_flags(rdram, object::type_of(rdram, obj) + type_record::flags, shown_type_flag, 0);
}

// In play mode the record's second current-record entry, when the object's type allows it
// in the game mode.
GAME_FUNCTION(objlink_h_entry_obj) {
    const std::uint32_t obj = obj_arg(ctx);
    const std::uint32_t r = object_form_record(ctx);
    // Nothing happens outside play mode; outside one-player mode every type is allowed.
    if (!play_mode::in_play(rdram)) return;
    bool allowed = !play_mode::one_player(rdram);
    if (!allowed) {
        const std::uint8_t mode = vexo::load_u8(rdram, play_mode::single_player_kind);
        const std::uint32_t type_flags = load_u32(rdram, object::type_of(rdram, obj) + type_record::flags);
        // Single-player kind 1 needs the mode-1 type bit, and kinds 2 and 3 need the other bit;
        // any other kind never gets the entry.
        allowed = (mode == 1 && (type_flags & entry_in_mode1) != 0) ||
                  ((mode == 2 || mode == 3) && (type_flags & entry_in_modes23) != 0);
    }
    if (allowed) call(rdram, ctx, current_rec_find_entry2, {obj, r});
}

GAME_FUNCTION(objlink_h_entry_rec) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // The record form passes 0 where the object form passes its object.
    if (play_mode::in_play(rdram)) call(rdram, ctx, current_rec_find_entry2, {0, r});
}

// a1 any record taking the previous position at +0x48 and heading at +0x60.
GAME_FUNCTION(objlink_h_mark_pos) {
    // The object offsets are rebased to the brain, so the copy lands relative to whatever record
    // a1 names.
    constexpr std::uint32_t previous_position = object::previous_position - object::brain;
    constexpr std::uint32_t previous_heading = object::previous_heading - object::brain;
    const std::uint32_t obj = obj_arg(ctx);
    const std::uint32_t brain = brain_arg(ctx);
    update_flags(rdram, obj + object::flags, object::flag_link_marked, 0);
    // x, y and z are copied as raw words, so the float bits stay exact.
    for (std::uint32_t i = 0; i < 3; ++i)
        store_u32(rdram, brain + previous_position + 4 * i, load_u32(rdram, obj + object::position + 4 * i));
    store_u32(rdram, brain + previous_heading, load_u32(rdram, obj + object::heading));
}

// A player sound of the second player is raised by 100 in the record for good.
GAME_FUNCTION(objlink_h_sound_obj) {
    const std::uint32_t r = object_form_record(ctx);
    const std::uint16_t id = record_parameter(rdram, r);
    // Ids 0 to 255 only set the music and return before any stream starts.
    if (id < music_ids) {
        call(rdram, ctx, snd_req_music_set, {id});
        return;
    }
    // The bounds are exclusive, so 300 and 400 stay as they are. For the second player 350 becomes
    // 450 and the record keeps 450, so a later run finds it out of range and does not raise it
    // again.
    if (id > player_sounds_low && id < player_sounds_high) {
        const std::uint32_t large = first_large_record(rdram, ctx);
        if (vexo::load_u8(rdram, large + bigrec::char_type) == second_player)
            vexo::store_u16(rdram, r + lk::parameter, static_cast<std::uint16_t>(id + player_sound_offset));
    }
    // Re-reads the parameter so that a raised id is the one streamed; 1.0f is passed as its bit
    // pattern.
    call(rdram, ctx, snd_req_stream_start,
         {record_parameter(rdram, r), std::bit_cast<std::uint32_t>(1.0f), 0xFFFFFFFFu});
}

GAME_FUNCTION(objlink_h_remove) {
    const std::uint32_t obj = obj_arg(ctx);
    const std::uint32_t brain = brain_arg(ctx);
    // The object's own link records are run first, with event mask 1 and the object as context,
    // before its slot is released. objlink_spawn does nothing for a pooled object.
    call(rdram, ctx, objlink_spawn, {obj, 1, obj});
    call(rdram, ctx, obj_release_slot_10c, {obj, brain});
    update_flags(rdram, brain, brain_removed, 0);
    update_flags(rdram, obj + object::flags, 0, removed_flags);
    // Only pooled objects are freed; others stay allocated with the removed bits changed.
    if ((object::flags_of(rdram, obj) & object::flag_pooled) != 0) call(rdram, ctx, obj_free, {obj});
}

GAME_FUNCTION(objlink_h_sfx_obj) {
    // Because of the sign extension, negative ids reach the sound server as negative words.
    call(rdram, ctx, snd_req_server_a_ex, {signed_parameter(rdram, object_form_record(ctx))});
}

GAME_FUNCTION(objlink_h_sound_rec) {
    call(rdram, ctx, snd_req_music_set, {record_parameter(rdram, vexo::arg_u32(ctx, 0))});
}

GAME_FUNCTION(objlink_h_sfx_rec) {
    call(rdram, ctx, snd_req_server_a_ex, {signed_parameter(rdram, vexo::arg_u32(ctx, 0))});
}

GAME_FUNCTION(objlink_h_sndmode_obj) {
    call(rdram, ctx, snd_req_set_ambient, {record_parameter(rdram, object_form_record(ctx))});
}

GAME_FUNCTION(objlink_h_sndmode_rec) {
    call(rdram, ctx, snd_req_set_ambient, {record_parameter(rdram, vexo::arg_u32(ctx, 0))});
}

GAME_FUNCTION(objlink_h_clear_10000) {
    update_flags(rdram, obj_arg(ctx) + object::flags, 0, object::flag_rides_platforms);
}

GAME_FUNCTION(objlink_h_set_10000) {
    update_flags(rdram, obj_arg(ctx) + object::flags, object::flag_rides_platforms, 0);
}

GAME_FUNCTION(objlink_h_bigrec_value) {
    const std::uint32_t r = object_form_record(ctx);
    const std::uint32_t large = first_large_record(rdram, ctx);
    // The record's value, truncated to an integer, is added as pending on the large record.
    call(rdram, ctx, bigrec_pending_add, {large, static_cast<std::uint32_t>(record_value(rdram, ctx, r))});
}

GAME_FUNCTION(objlink_h_bigrec_notice) {
    const std::uint32_t r = object_form_record(ctx);
    const std::uint32_t large = first_large_record(rdram, ctx);
    // Same value as objlink_h_bigrec_value, queued as a notice instead.
    call(rdram, ctx, bigrec_queue_notice, {large, static_cast<std::uint32_t>(record_value(rdram, ctx, r))});
}

// This pair changes bit 0x800000 of the brain word, while the 10000 pair changes the object's
// flags.
GAME_FUNCTION(objlink_h_clear_800000) { update_flags(rdram, brain_arg(ctx), 0, brain_flag_800000); }

GAME_FUNCTION(objlink_h_set_800000) { update_flags(rdram, brain_arg(ctx), brain_flag_800000, 0); }

}  // namespace game
