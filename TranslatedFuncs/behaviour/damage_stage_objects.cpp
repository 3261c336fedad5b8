// The object with damage stages: hits lower its hit points, the remaining share chooses one
// of up to four stages (drawn parts and a second value), and at zero it is destroyed or
// broken, reports that to linked objects and keeps it in its persistent bit. Type 1613 refills
// instead of breaking. A wait routine holds its next state while the player's box keeps it.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/behaviour_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u32;

// Routine addresses that the set-up routine stores into the actor's table and routine slots. They
// are only stored as words here and are not called from this code.
constexpr std::uint32_t state_table = 0x801092B0;
constexpr std::uint32_t step_handler = 0x002AD3DC;
constexpr std::uint32_t draw_handler = 0x002AD6B4;
constexpr std::uint32_t hit_handler = 0x002ACE70;

// Sub-record parameters.
constexpr std::uint32_t sub_word_04 = 0x04;
// This bit in sub word +0x04 gates refilling. The step routine restores hit points only while it
// is set, and a refilling hit at zero clears it, so one hit-to-zero stops further step refills
// until something sets the bit again.
constexpr std::uint32_t sub_word_04_refill = 0x100;
constexpr std::uint32_t sub_plain_value = 0x16;  // s8
constexpr std::uint32_t sub_flags = 0x18;
constexpr std::uint32_t accepts_plain = 0x1;  // also lets the wait run with no second value
constexpr std::uint32_t accepts_kind = 0x2;   // also enables the box test of the wait
// The two home routines each pick one of these bits. When the chosen bit is set, that routine
// clears the switched-on flags. Otherwise it marks the object's position through the link helper.
constexpr std::uint32_t home_a_switches_off = 0x4;
constexpr std::uint32_t home_b_switches_off = 0x20;
// When this bit is set, a hit that brings a non-refilling object to zero starts state 2 instead of
// state 1.
constexpr std::uint32_t destroy_to_state_2 = 0x40;
// The wait routine is enabled when this word is nonzero, or when both half words at +0x2C and
// +0x2E differ from -1.
constexpr std::uint32_t sub_wait_enable = 0x1C;
// While the actor's stage value equals this signed half, the wait routine keeps resetting its
// timer, so the wait can only finish from some other stage.
constexpr std::uint32_t sub_hold_stage = 0x22;   // s16
constexpr std::uint32_t sub_wait_half_a = 0x2C;  // s16
constexpr std::uint32_t sub_wait_half_b = 0x2E;  // s16
// Zero here makes the destroyed routine clear the switched-on flags. Any nonzero value leaves them
// as they are. The broken routine reads its own word at +0x44 the same way.
constexpr std::uint32_t sub_destroy_keeps_on = 0x30;
constexpr std::uint32_t sub_effect = 0x34;
constexpr std::uint32_t sub_sound = 0x38;          // word -1: none; its low half the sound
constexpr std::uint32_t sub_trigger_masks = 0x3C;  // two words
constexpr std::uint32_t sub_broken_keeps_on = 0x44;
constexpr std::uint32_t sub_broken_effect = 0x48;
constexpr std::uint32_t sub_broken_sound = 0x4C;
constexpr std::uint32_t sub_broken_masks = 0x50;
// The three four-byte arrays are read by the same index. The hit routine picks an index from the
// thresholds, then takes the stage value and the second value at that index.
constexpr std::uint32_t sub_stage_values = 0x60;   // u8 x4
constexpr std::uint32_t sub_second_values = 0x64;  // u8 x4
constexpr std::uint32_t sub_thresholds = 0x68;     // u8 x4, percent
constexpr std::uint32_t stage_count = 4;
// Also the starting best threshold, so a threshold byte of 100 or more can never be chosen,
// because the choice needs a strictly smaller value.
constexpr std::uint32_t no_threshold = 100;
constexpr std::int32_t none = -1;

// Actor type area.
constexpr std::uint32_t stage_value = 0x160;
constexpr std::uint32_t second_value = 0x164;
// A one-shot flag. The hit routine sets it for type 1644, and the draw routine clears it after
// drawing one flashed frame.
constexpr std::uint32_t flash_next_draw = 0x168;
// The wait routine starts state 1 once the entry time reaches this value.
constexpr std::uint32_t deadline = brain::word_64;  // f32

// Hit records.
constexpr std::uint32_t hit_amount = 0x4;
constexpr std::uint32_t hit_class = 0xC;
// This bit in the hit's class word sorts hits into the kind sort or the plain sort, which the sub
// flags at +0x18 accept separately.
constexpr std::uint32_t hit_class_kind = 0x200;

// Set to 1 at the end of a hit that changed the stage, refilled or destroyed the object. It is not
// set when a non-fatal hit leaves the stage unchanged.
constexpr std::uint32_t object_changed = object::byte_06;
constexpr std::uint32_t object_stage = object::type_byte_12;  // byte +1
constexpr std::uint32_t flags_switched_on = object::flag_shown_active;
constexpr std::uint32_t flag_standing = object::flag_rides_platforms;  // 0x10000
constexpr std::uint32_t flag_held = object::flag_probe_obstacles;      // 0x200
constexpr std::uint32_t flag_done = object::flag_count_entries;        // 0x8000000
// OR-ed into the object flags at set-up.
constexpr std::uint32_t flag_visible_for_done = 0x2000000;

constexpr std::uint16_t type_refilling = 1613;
constexpr std::uint16_t type_flashing = 1644;

// Read as a float. While it is above zero, the step routine does no refill, and a refilling hit
// dispatches the destroyed event before spawning its links.
constexpr std::uint32_t refill_gate = 0x8015B088;  // f32
constexpr std::uint32_t draw_override = 0x80103A50;
// During one flashed draw, all five words get the float bits at the flash value address, and the
// override word holds 3. Both are restored to zero before the draw routine returns.
constexpr std::uint32_t draw_override_values = 0x80103A54;  // five words
// Selects which 24-byte block after the object's init blocks the batched draw uses. For example, a
// slot of 2 gives init_blocks + 48.
constexpr std::uint32_t frame_slot = 0x80104E6C;
constexpr std::uint32_t percent_scale = 0x800FC620;   // f32
constexpr std::uint32_t unsigned_bound = 0x800FC624;  // f32, 2^31
constexpr std::uint32_t flash_value = 0x800FC628;     // f32
constexpr std::uint32_t mode_word = game_state::state_mode;
constexpr std::uint32_t mark_lists = 0x8015B168;
// Sounds, effects, triggers and mark removal run only while the world play state equals this
// value.
constexpr std::int32_t world_mode_quiet = 4;

constexpr std::uint32_t event_refill = 41;
constexpr std::uint32_t event_destroyed = 42;
// Link codes passed to the link spawner: one when a refill happens, the other when the object is
// destroyed or broken.
constexpr std::uint32_t links_refilled = 1;
constexpr std::uint32_t links_destroyed = 0x40000;
constexpr std::uint32_t trigger_destroyed = 4;
constexpr std::uint32_t trigger_broken = 8;
constexpr std::uint32_t falloff_level = 3;

// The player's view record (word +0x6DC of the large record): planes and box.
constexpr std::uint32_t view_planes = 0x2F0;
constexpr std::uint32_t view_box_min = 0x350;
constexpr std::uint32_t view_box_max = 0x35C;

// Every sub_ offset above is relative to this word, read from the object's type-record field.
std::uint32_t sub_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + object::type_record);
}

bool quiet_world(const std::uint8_t* rdram) {
    return load_s32(rdram, world::record + world::play_state) == world_mode_quiet;
}

// Starts the behaviour entry with the given id. The states used here are 0, 1 and 2.
void start_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t state) {
    abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, state});
}

// Keeps only the flag bits in the mask, so callers pass the complement of the bits to drop.
void and_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t keep) {
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & keep);
}

// The sound of a word/half pair (word -1: none) and an effect (-1: none) at the object.
void sound_and_effect(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t sub,
                      std::uint32_t sound_at, std::uint32_t effect_at) {
    // The position words are passed to the sound and effect calls as raw float bits, without
    // conversion.
    const std::uint32_t x = load_u32(rdram, obj + object::position);
    const std::uint32_t y = load_u32(rdram, obj + object::position + 4);
    const std::uint32_t z = load_u32(rdram, obj + object::position + 8);
    // The full word at the sound offset decides whether a sound plays. Only the signed half at +2
    // is sign-extended and sent as the sound id.
    if (load_s32(rdram, sub + sound_at) != none) {
        const auto sound =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, sub + sound_at + 2)));
        abi::call(rdram, ctx, snd_req_server_a, {sound, x, y, z, math::bits(0.0f), 0xFFFFFFFFu});
    }
    const std::uint32_t effect = load_u32(rdram, sub + effect_at);
    if (static_cast<std::int32_t>(effect) != none) abi::call(rdram, ctx, obj_emit_fx, {obj, effect, x, y, z, 0});
}

// The event is sent with the object as both source and target, a -1 word and zero for the
// remaining five arguments.
void dispatch(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t event) {
    abi::call(rdram, ctx, evt_dispatch, {obj, obj, event, 0xFFFFFFFFu, 0, 0, 0, 0, 0});
}

// The share of hit points left, in percent, as the unsigned value the stage choice compares.
std::uint32_t percent_left(const std::uint8_t* rdram, std::int32_t left, std::int32_t maximum) {
    // The float share is converted to an unsigned whole number, so the fraction is cut off. For
    // example, a share of 39.9 becomes 39, and a threshold of 39 would then still be chosen.
    const float share = load_f32(rdram, percent_scale) * (static_cast<float>(left) / static_cast<float>(maximum));
    const float bound = load_f32(rdram, unsigned_bound);
    // A share at or above the 2^31 bound is reduced by the bound and gets its top bit set. This
    // gives the unsigned conversion that the unsigned threshold comparison expects.
    if (share >= bound) return static_cast<std::uint32_t>(abi::truncate_to_s32(share - bound)) | 0x80000000u;
    return static_cast<std::uint32_t>(abi::truncate_to_s32(share));
}

}  // namespace

GAME_FUNCTION(actor_dmg_hit) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t hit = vexo::arg_u32(ctx, 2);
    const std::uint32_t sub = sub_of(rdram, obj);
    const std::uint32_t accepts = load_u32(rdram, sub + sub_flags);
    const bool kind = (load_u32(rdram, hit + hit_class) & hit_class_kind) != 0;
    // A hit whose class has the kind bit needs accepts_kind. A hit without it needs accepts_plain.
    // Otherwise the hit changes nothing, not even hit points.
    if (!((accepts & accepts_kind) != 0 && kind) && !((accepts & accepts_plain) != 0 && !kind)) return;

    // The amount is subtracted as unsigned words and read back as signed, then clamped. For
    // example, 5 points hit for 8 gives -3, which is stored as 0.
    std::int32_t left = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(load_s32(rdram, actor + brain::hit_points)) - load_u32(rdram, hit + hit_amount));
    if (left < 0) left = 0;
    store_u32(rdram, actor + brain::hit_points, static_cast<std::uint32_t>(left));

    // The chosen stage is the one with the smallest threshold still at or above the percent left.
    // With thresholds 75, 50, 25, 100 and 40 percent left, 75 then 50 are taken in turn, 25 is too
    // low and 100 is not smaller, so index 1 wins. Equal thresholds keep the lowest index.
    const std::uint32_t percent = percent_left(rdram, left, load_s32(rdram, actor + brain::initial_hit_points));
    std::uint32_t best = no_threshold;
    std::int32_t chosen = none;
    for (std::uint32_t i = 0; i < stage_count; ++i) {
        const std::uint32_t threshold = load_u8(rdram, sub + sub_thresholds + i);
        if (threshold < best && threshold >= percent) {
            best = threshold;
            chosen = static_cast<std::int32_t>(i);
        }
    }

    const std::int32_t old_stage = vexo::load_s8(rdram, obj + object_stage);
    std::int32_t new_stage = 0;
    // With no threshold reached, the stage is 0 and the second value is the sign-extended plain
    // byte from +0x16.
    if (chosen == none) {
        store_u32(rdram, actor + stage_value, 0);
        store_u32(rdram, actor + second_value, static_cast<std::uint32_t>(vexo::load_s8(rdram, sub + sub_plain_value)));
    } else {
        const auto i = static_cast<std::uint32_t>(chosen);
        new_stage = load_u8(rdram, sub + sub_stage_values + i);
        store_u32(rdram, actor + stage_value, static_cast<std::uint32_t>(new_stage));
        store_u32(rdram, actor + second_value, load_u8(rdram, sub + sub_second_values + i));
    }
    vexo::store_u8(rdram, obj + object_stage, static_cast<std::uint8_t>(new_stage));
    const std::uint16_t type = vexo::load_u16(rdram, obj + object::type_id);
    // Type 1644 flashes on every accepted hit, whether or not the stage changed. Every other type
    // has the flag cleared here.
    store_u32(rdram, actor + flash_next_draw, type == type_flashing ? 1 : 0);

    if (left != 0) {
        // A surviving hit that keeps the same stage returns before the changed marker is set.
        if (new_stage == old_stage) return;
        if (quiet_world(rdram)) sound_and_effect(rdram, ctx, obj, sub, sub_sound, sub_effect);
        abi::call(rdram, ctx, res_set_sync_frames, {1});
    } else if (type == type_refilling) {
        store_u32(rdram, actor + stage_value, 0);
        store_u32(rdram, actor + brain::hit_points, load_u32(rdram, actor + brain::initial_hit_points));
        store_u32(rdram, actor + second_value, static_cast<std::uint32_t>(vexo::load_s8(rdram, sub + sub_plain_value)));
        vexo::store_u8(rdram, obj + object_stage, 0);
        and_flags(rdram, obj, ~flags_switched_on);
        store_u32(rdram, sub + sub_word_04, load_u32(rdram, sub + sub_word_04) & ~sub_word_04_refill);
        if (load_f32(rdram, refill_gate) > 0.0f) dispatch(rdram, ctx, obj, event_destroyed);
        abi::call(rdram, ctx, objlink_spawn, {obj, links_refilled, obj});
    } else {
        // Any other type at zero hands over to a destroy state. The choice between states 2 and 1
        // depends only on sub flag 0x40.
        start_state(rdram, ctx, obj, actor, (accepts & destroy_to_state_2) != 0 ? 2 : 1);
        abi::call(rdram, ctx, res_set_sync_frames, {1});
    }
    vexo::store_u8(rdram, obj + object_changed, 1);
}

GAME_FUNCTION(actor_dmg_destroyed) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    // Writes value 1 into the world's persistent bit for this object before telling linked
    // objects.
    abi::call(rdram, ctx, world_obj_bit_write, {world::record, obj, 1});
    abi::call(rdram, ctx, objlink_spawn, {obj, links_destroyed, obj});
    // The falloff call and the clearing of the standing flag happen only when hit points are zero.
    // Entering this state with points left skips them.
    if (load_u32(rdram, actor + brain::hit_points) == 0) {
        abi::call(rdram, ctx, obj_list_falloff_max, {world::record, falloff_level, obj + object::position});
        and_flags(rdram, obj, ~flag_standing);
    }
    if (load_u32(rdram, sub + sub_destroy_keeps_on) == 0) and_flags(rdram, obj, ~flags_switched_on);
    if (quiet_world(rdram)) {
        sound_and_effect(rdram, ctx, obj, sub, sub_sound, sub_effect);
        abi::call(rdram, ctx, obj_flag_trigger,
                  {obj, actor, trigger_destroyed, load_u32(rdram, sub + sub_trigger_masks),
                   load_u32(rdram, sub + sub_trigger_masks + 4)});
        abi::call(rdram, ctx, draw3d_mark_remove_owner, {mark_lists, obj});
        // The play state is read again after the calls above. If it is still the sound state, the
        // routine returns without setting the done flag. Otherwise it falls through.
        if (quiet_world(rdram)) return;
    }
    // Clears the entry-play flag and sets the done flag in one store. The done bit is cleared and
    // then set, so it ends up set whatever it held before.
    store_u32(rdram, obj + object::flags,
              (load_u32(rdram, obj + object::flags) & ~(flag_done | object::flag_entry_play)) | flag_done);
}

// Unlike the destroyed routine, this writes no persistent bit and requests no falloff. It clears
// the standing flag whatever the hit points are.
GAME_FUNCTION(actor_dmg_broken) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    and_flags(rdram, obj, ~flag_standing);
    abi::call(rdram, ctx, objlink_spawn, {obj, links_destroyed, obj});
    if (load_u32(rdram, sub + sub_broken_keeps_on) == 0) and_flags(rdram, obj, ~flags_switched_on);
    // Outside the sound play state, the broken routine ends after the flag and link work, with no
    // sound, effect or trigger.
    if (!quiet_world(rdram)) return;
    sound_and_effect(rdram, ctx, obj, sub, sub_broken_sound, sub_broken_effect);
    abi::call(rdram, ctx, obj_flag_trigger,
              {obj, actor, trigger_broken, load_u32(rdram, sub + sub_broken_masks),
               load_u32(rdram, sub + sub_broken_masks + 4)});
}

namespace {

void home(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t switches_off) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Does nothing until the actor's finished count is nonzero.
    if (load_u8(rdram, actor + brain::finished_count) == 0) return;
    if ((load_u32(rdram, sub_of(rdram, obj) + sub_flags) & switches_off) != 0)
        and_flags(rdram, obj, ~flags_switched_on);
    else
        abi::call(rdram, ctx, objlink_h_mark_pos, {obj, actor});
}

}  // namespace

GAME_FUNCTION(actor_dmg_home_a) { home(rdram, ctx, home_a_switches_off); }
GAME_FUNCTION(actor_dmg_home_b) { home(rdram, ctx, home_b_switches_off); }

GAME_FUNCTION(actor_dmg_setup) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    store_u32(rdram, actor + brain::behaviour_table, state_table);
    store_u32(rdram, actor + brain::frame_routine, step_handler);
    store_u32(rdram, actor + brain::draw_routine, draw_handler);
    store_u32(rdram, actor + brain::hook_routine, hit_handler);
    store_u32(rdram, actor + stage_value, 0);
    store_u32(rdram, actor + flash_next_draw, 0);
    // The starting second value comes from the object's own type byte at +16, not from the
    // sub-record's plain value.
    store_u32(rdram, actor + second_value,
              static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + object::type_byte_16)));
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) | flag_visible_for_done);
}

GAME_FUNCTION(actor_dmg_start) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    store_u32(rdram, actor + brain::draw_routine, draw_handler);
    // When the world query answers 1, the object starts in state 1 and the standing flag stays
    // unset. Any other answer starts state 0 and sets the standing flag.
    if (abi::call(rdram, ctx, world_obj_query_b, {world::record, obj}) == 1) {
        start_state(rdram, ctx, obj, actor, 1);
        return;
    }
    start_state(rdram, ctx, obj, actor, 0);
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) | flag_standing);
}

GAME_FUNCTION(actor_dmg_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t entry = load_u32(rdram, actor + brain::current_entry);
    if (entry != 0) {
        const std::uint32_t routine = load_u32(rdram, entry + behaviour::entry_routine);
        // The current entry's routine runs first, with the object and actor, so the refill check
        // below sees the state after it.
        if (routine != 0) abi::call_at(rdram, ctx, routine, {obj, actor});
    }
    // The refill runs only for type 1613, only while the gate is zero or below, only with every
    // switched-on bit set, and only with the sub refill bit set. When all four hold, hit points
    // return to full and the refill event is dispatched on each step.
    if (vexo::load_u16(rdram, obj + object::type_id) != type_refilling || load_f32(rdram, refill_gate) > 0.0f) return;
    if ((load_u32(rdram, obj + object::flags) & flags_switched_on) != flags_switched_on) return;
    if ((load_u32(rdram, sub_of(rdram, obj) + sub_word_04) & sub_word_04_refill) == 0) return;
    store_u32(rdram, actor + brain::hit_points, load_u32(rdram, actor + brain::initial_hit_points));
    dispatch(rdram, ctx, obj, event_refill);
}

GAME_FUNCTION(actor_dmg_draw) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t context = vexo::arg_u32(ctx, 2);
    // The part mask always gets exactly one bit. For example, stage value 3 gives 0x8, and stage
    // value 35 wraps to the same bit through & 31.
    store_u32(rdram, obj + object::part_mask, 1u << (load_u32(rdram, actor + stage_value) & 31));
    // With a zero first word in the draw context, only the part mask is updated and nothing is
    // drawn.
    if (load_u32(rdram, context) == 0) return;
    // A flashed frame draws through the other draw call with the override set, then clears both
    // the override and the flag, so only one frame is flashed per hit.
    if (load_u32(rdram, actor + flash_next_draw) != 0) {
        store_u32(rdram, draw_override, 3);
        for (std::uint32_t i = 0; i < 5; ++i)
            store_u32(rdram, draw_override_values + 4 * i, load_u32(rdram, flash_value));
        abi::call(rdram, ctx, s0_1311, {obj, actor, context, vexo::arg_u32(ctx, 3)});
        store_u32(rdram, draw_override, 0);
        store_u32(rdram, actor + flash_next_draw, 0);
        return;
    }
    abi::call(
        rdram, ctx, gfx_batch_add,
        {load_u32(rdram, context + 0xC), load_u32(rdram, context + 0x10), load_u32(rdram, obj + object::matrix_word), 1,
         obj + object::init_blocks + 24 * load_u32(rdram, frame_slot), 0, load_u32(rdram, actor + second_value)});
}

GAME_FUNCTION(actor_dmg_link_on) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Starts state 1 and then writes 1 into the persistent bit, the same world bit write the
    // destroyed routine makes.
    start_state(rdram, ctx, obj, vexo::arg_u32(ctx, 1), 1);
    abi::call(rdram, ctx, world_obj_bit_write, {world::record, obj, 1});
}

GAME_FUNCTION(actor_dmg_wait_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    const std::uint32_t time_at = actor + brain::entry_time;
    const bool enabled =
        load_u32(rdram, sub + sub_wait_enable) != 0 ||
        (vexo::load_s16(rdram, sub + sub_wait_half_a) != none && vexo::load_s16(rdram, sub + sub_wait_half_b) != none);
    // A disabled wait or a stage equal to the hold stage resets the entry time to zero, so the
    // deadline can only be reached through uninterrupted steps at another stage.
    if (!enabled || vexo::load_s16(rdram, sub + sub_hold_stage) == load_s32(rdram, actor + stage_value)) {
        store_f32(rdram, time_at, 0.0f);
        return;
    }
    const std::uint32_t flags = load_u32(rdram, sub + sub_flags);
    // Without accepts_plain, a second value of zero or below stops the routine without resetting
    // the timer, so the time reached so far is kept.
    if ((flags & accepts_plain) == 0 && load_s32(rdram, actor + second_value) <= 0) return;
    if ((flags & accepts_kind) != 0) {
        bool held = false;
        // A nonzero state mode uses the object's held flag. Mode zero instead tests the player's
        // view box and planes.
        if (load_u32(rdram, mode_word) != 0) {
            held = (load_u32(rdram, obj + object::flags) & flag_held) != 0;
        } else {
            const std::uint32_t player = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
            // A player without a view record (word +0x6DC of 0) holds nothing.
            const std::uint32_t view = player != 0 ? load_u32(rdram, player + bigrec::view) : 0;
            if (view != 0) {
                const auto f = [&](std::uint32_t at) { return load_f32(rdram, at); };
                const std::uint32_t omin = obj + object::box_min, omax = obj + object::box_max;
                const std::uint32_t vmin = view + view_box_min, vmax = view + view_box_max;
                // All six tests are strict, so boxes that only touch on a face do not count as
                // overlapping. The plane test after them runs only when the boxes overlap.
                const bool overlaps = f(vmax) > f(omin) && f(omax) > f(vmin) && f(vmax + 8) > f(omin + 8) &&
                                      f(omax + 8) > f(vmin + 8) && f(vmax + 4) > f(omin + 4) &&
                                      f(omax + 4) > f(vmin + 4);
                held = overlaps && abi::call(rdram, ctx, view_helper_a, {view + view_planes, omin}) != 0;
            }
        }
        // A held object resets the timer, so the deadline counts from the step on which it was
        // last held.
        if (held) {
            store_f32(rdram, time_at, 0.0f);
            return;
        }
    }
    // The timer is compared as floats against the deadline word. Reaching it starts state 1 and
    // does not reset the timer here.
    if (load_f32(rdram, time_at) >= load_f32(rdram, actor + deadline)) start_state(rdram, ctx, obj, actor, 1);
}

}  // namespace game
