// Link records: finding an object's or key's records, matching them against an event,
// firing them (once, by group or deferred) and running their kind's handler pair.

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
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;

constexpr std::uint32_t current_area = world::record + world::current_area;

// Event masks of the two lookups: the events they answer and their special bits.
constexpr std::uint32_t object_events = 0x3BFC1FF;
constexpr std::uint32_t object_special = 0x400000;
constexpr std::uint32_t key_events = 0x7FF;
constexpr std::uint32_t key_special = 0x3800;

// HUD message of a fired record.
constexpr std::uint32_t hud_record = 0x801647C0;
constexpr std::uint32_t hud_group_multiplayer = 0x80164800;
constexpr std::uint32_t view_record = 0x801647E0;
constexpr std::uint32_t text_language = 0x800FFE00;
constexpr std::uint32_t hud_word = 0x80104E70;
constexpr std::uint32_t hud_time = 0x800FA610;  // f32
constexpr std::uint32_t first_selectable_entry = 2;

// The player-target action.
constexpr std::uint32_t target_id = 1642;
constexpr std::uint32_t target_kind = 15;
constexpr std::uint32_t world_rumble_header = 0x80131CB0;
constexpr std::uint32_t no_hit_scale = 0x800FA614;  // f32
constexpr std::uint32_t target_type_no_hit = 0x2C;  // f32 of the target's type record
constexpr std::uint32_t sync_frames_after_target = 4;

// Kind 10, entry 1: a touch that the player must make.
constexpr std::uint8_t touch_kind = 10;
constexpr std::uint8_t touch_entry = 1;

std::uint8_t flags_of(const std::uint8_t* rdram, std::uint32_t r) { return load_u8(rdram, r + lk::flags); }
void set_flags(std::uint8_t* rdram, std::uint32_t r, std::uint8_t bits) {
    vexo::store_u8(rdram, r + lk::flags, flags_of(rdram, r) | bits);
}

bool target_in_current_area(const std::uint8_t* rdram, std::uint32_t r) {
    return load_u16(rdram, r + lk::area) == load_u32(rdram, current_area);
}

std::uint32_t target_object(const std::uint8_t* rdram, std::uint32_t r) {
    return load_u32(rdram, world::record + world::object_array) + object::size * load_u16(rdram, r + lk::target);
}

float half_float(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint32_t field) {
    call(rdram, ctx, int_to_fixed_float, {load_u16(rdram, r + field)});
    return vexo::fpr_f32(ctx, 0);
}

// The first record and the count of a lookup, through words on the game stack.
struct Range {
    std::uint32_t first;
    std::uint32_t count;
};

Range lookup(std::uint8_t* rdram, MipsContext* ctx, MipsFunction find, std::uint32_t what) {
    abi::StackFrame frame(ctx, 8);
    vexo::store_u32(rdram, frame.at(4), 0);
    call(rdram, ctx, find, {world::record, what, frame.at(0), frame.at(4)});
    return {load_u32(rdram, frame.at(0)), load_u32(rdram, frame.at(4))};
}

struct RunMasks {
    std::uint32_t required;
    std::uint32_t events;
    std::uint32_t special_present;
    std::uint32_t special_tested;
};

// Step 2 of a run: an event of the record's mask marks it matched and may spend it or its group.
void match(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint32_t events) {
    const std::uint32_t mask = load_u32(rdram, r + lk::event_mask);
    if ((flags_of(rdram, r) & lk::spent) != 0 || events == 0 || (events & mask) == 0) return;
    set_flags(rdram, r, lk::matched);
    const std::uint8_t group = load_u8(rdram, r + lk::group);
    if (group == 0)
        call(rdram, ctx, objlink_disable, {r});
    else if (call(rdram, ctx, link_slot_all_met, {world::record, group}) == 1)
        call(rdram, ctx, link_slot_disable, {world::record, group});
}

bool fires(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, const RunMasks& m, std::uint32_t context) {
    const std::uint32_t mask = load_u32(rdram, r + lk::event_mask);
    bool yes = true;
    if (m.required != 0) yes = (m.required & mask) != 0;
    if (m.events != 0 && (m.events & mask) == 0) yes = false;
    const std::uint32_t special = m.special_tested & mask;
    if (special != 0 && (special & m.special_present) == 0) yes = false;
    if ((flags_of(rdram, r) & (lk::fired | lk::repeatable)) == lk::fired) yes = false;
    if (call(rdram, ctx, objlink_check_touch, {r, context}) == 0) yes = false;
    return yes;
}

// A group fires its records when its last member has fired.
void fire_in_group(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint8_t group) {
    if ((flags_of(rdram, r) & lk::group_fired) != 0) return;
    call(rdram, ctx, scene_flag2_set_link, {world::record, r, 1});
    set_flags(rdram, r, lk::group_fired);
    call(rdram, ctx, scene_counter_dec, {world::record, group});
    if (call(rdram, ctx, scene_counter_is_zero, {world::record, group}) == 1)
        call(rdram, ctx, link_slot_fire, {world::record, group});
}

void run(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first, std::uint32_t count, const RunMasks& m,
         std::uint32_t context) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t r = first + lk::size * i;
        if (!play_mode::in_play(rdram) && call(rdram, ctx, scene_flag2_test_link, {world::record, r}) == 1) continue;
        match(rdram, ctx, r, m.events);
        if (!fires(rdram, ctx, r, m, context)) continue;
        const std::uint8_t group = load_u8(rdram, r + lk::group);
        if (group != 0)
            fire_in_group(rdram, ctx, r, group);
        else
            call(rdram, ctx, objlink_attach_entry, {r});
    }
}

std::uint32_t hud_source(const std::uint8_t* rdram) {
    if (!play_mode::one_player(rdram)) return hud_group_multiplayer;
    const std::uint32_t view = load_u32(rdram, view_record);
    return view != 0 ? view : hud_group_multiplayer;
}

// In play mode: the record's HUD message and sound, and its current-record entry.
void announce(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    const std::uint8_t n = load_u8(rdram, r + lk::hud_entry);
    if (n != 0) {
        const std::uint32_t entry = lk::hud_sound_table + 8 * n;
        const std::uint32_t text = load_u32(rdram, load_u32(rdram, entry) + 4 * load_u32(rdram, text_language));
        call(rdram, ctx, hud_msg_post_keyed,
             {hud_record, hud_source(rdram), text, load_u32(rdram, hud_word), load_u32(rdram, hud_time)});
        const std::uint32_t sound = load_u32(rdram, entry + 4);
        if (sound != 0)
            call(rdram, ctx, snd_req_stream_start, {sound, std::bit_cast<std::uint32_t>(1.0f), 0xFFFFFFFFu});
    }
    const std::uint16_t entry_id = load_u16(rdram, r + lk::entry_id);
    if (entry_id >= first_selectable_entry) call(rdram, ctx, current_rec_select_entry, {entry_id});
}

void player_target_action(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    const std::uint32_t b = load_u32(rdram, bigrec::list_head);
    call(rdram, ctx, bigrec_create_attached, {b});
    const auto key = static_cast<std::uint32_t>(abi::truncate_to_s32(half_float(rdram, ctx, r, lk::player_key)));
    call(rdram, ctx, world_find_obj_by_id, {world::record, target_id, target_kind, key, b + bigrec::target_object, 1});
    if (load_u32(rdram, b + bigrec::link_flag) != 0 && load_u32(rdram, b + bigrec::link_flag_seen) == 0) {
        vexo::store_u32(rdram, b + bigrec::link_flag, 0);
        vexo::store_u32(rdram, b + bigrec::link_flag_seen, 1);
        call(rdram, ctx, rec_release_snd_1364, {b});
    }
    call(rdram, ctx, req_list_c, {world_rumble_header});
    call(rdram, ctx, input_rumble_pause, {});
    const std::uint32_t target_type = object::type_of(rdram, load_u32(rdram, b + bigrec::target_object));
    vexo::store_f32(rdram, b + bigrec::no_hit_time,
                    vexo::load_f32(rdram, no_hit_scale) * vexo::load_f32(rdram, target_type + target_type_no_hit));
    call(rdram, ctx, res_set_sync_frames, {sync_frames_after_target});
}

}  // namespace

// a0 object, a1 event mask, a2 context value. Pooled objects have no records.
GAME_FUNCTION(objlink_spawn) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t mask = vexo::arg_u32(ctx, 1);
    const std::uint32_t context = vexo::arg_u32(ctx, 2);
    if ((object::flags_of(rdram, obj) & object::flag_pooled) != 0) return;
    const Range range = lookup(rdram, ctx, link_range_by_obj, obj);
    if (range.count == 0) return;
    call(rdram, ctx, objlink_run,
         {range.first, range.count, 0, mask & object_events, mask & object_special, object_special, context});
}

// a0 address of a 16-bit key (0: nothing), a1 event mask, a2 context value.
GAME_FUNCTION(objlink_spawn_b) {
    const std::uint32_t key = vexo::arg_u32(ctx, 0);
    const std::uint32_t mask = vexo::arg_u32(ctx, 1);
    const std::uint32_t context = vexo::arg_u32(ctx, 2);
    if (key == 0) return;
    const Range range = lookup(rdram, ctx, link_range_by_id, key);
    if (range.count == 0) return;
    call(rdram, ctx, objlink_run,
         {range.first, range.count, 0, mask & key_events, mask & key_special, key_special, context});
}

// a0 first record, a1 count, a2 required mask, a3 event mask, sp+0x10 special bits present,
// sp+0x14 special bits tested, sp+0x18 context value.
GAME_FUNCTION(objlink_run) {
    const RunMasks masks{vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0),
                         vexo::stack_arg_u32(rdram, ctx, 1)};
    run(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), masks, vexo::stack_arg_u32(rdram, ctx, 2));
}

// a0 record: marked fired with its persistent bit, then run now or queued with its delay.
GAME_FUNCTION(objlink_attach_entry) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    set_flags(rdram, r, lk::fired);
    call(rdram, ctx, scene_flag2_set_link, {world::record, r, 1});
    if (play_mode::in_play(rdram) && (flags_of(rdram, r) & lk::deferred) != 0)
        call(rdram, ctx, link_timer_start, {world::record, r});
    else
        call(rdram, ctx, objlink_attach, {r, 1});
}

// a0 record, a1 non-zero to allow the player-target action.
GAME_FUNCTION(objlink_attach) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t allow_target = vexo::arg_u32(ctx, 1);
    const std::uint32_t handlers = load_u32(rdram, lk::kind_table + 4 * load_u8(rdram, r + lk::kind));
    if (handlers == 0) return;
    if (play_mode::in_play(rdram)) announce(rdram, ctx, r);

    const std::uint32_t pair = handlers + lk::handler_entry_size * load_u8(rdram, r + lk::entry);
    if (target_in_current_area(rdram, r)) {
        const std::uint32_t routine = load_u32(rdram, pair);
        const std::uint32_t x = target_object(rdram, r);
        if (routine != 0) abi::call_at(rdram, ctx, routine, {x, x + object::brain, r});
    } else {
        const std::uint32_t routine = load_u32(rdram, pair + 4);
        if (routine != 0) abi::call_at(rdram, ctx, routine, {r});
    }

    if (play_mode::one_player(rdram) && allow_target != 0 && (flags_of(rdram, r) & lk::player_target) != 0)
        player_target_action(rdram, ctx, r);
}

// a0 record: spent, no longer matched.
GAME_FUNCTION(objlink_disable) { set_flags(rdram, vexo::arg_u32(ctx, 0), lk::spent); }

// a0 record, a1 context value: v0 0 stops the record. Only a touch record of the current
// area with a context asks the target whether the player touches it.
GAME_FUNCTION(objlink_check_touch) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t context = vexo::arg_u32(ctx, 1);
    std::uint32_t result = 1;
    if (target_in_current_area(rdram, r) && context != 0 && load_u8(rdram, r + lk::kind) == touch_kind &&
        load_u8(rdram, r + lk::entry) == touch_entry) {
        const std::uint32_t x = target_object(rdram, r);
        result = call(rdram, ctx, actor_bigrec_interact, {x, x + object::brain});
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
