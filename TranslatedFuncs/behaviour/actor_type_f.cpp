// Type F: a staged object whose health falls through five bands, tied to sixteen objects of
// its level (three groups of four markers and four slots) that it finds by their type ids,
// moving between six positions taken from the waypoint graph. Its set-up, third hook,
// drawing, the controller state routine that drives the linked objects, and its clock.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "type_f_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u16;
using vexo::store_u32;
using vexo::store_u8;

// Drives one staged object and the sixteen objects it is tied to. Set-up fills the shared type_f
// words: stage 1, full health, the per-stage floors and tops, and six positions copied from
// waypoints whose bit mask names them. Each control step advances the clock, retries linking until
// every marker and slot word is filled, updates the meter, plays the hurt script when health
// drops, then runs the signal routine that lights markers. The third hook decodes two ids from the
// hook record and, once linked, moves the object to a slot or the last slot. The clock is one
// shared float: zero means stopped, and the run routine only advances it once the start routine
// has made it non-zero.
constexpr std::uint32_t draw_handler = 0x002AA560;
constexpr std::uint32_t third_hook = 0x002A8350;

// 2500 << 8. This is the same scale the hook uses when it stores a band top shifted left by 8 as
// the object's health.
constexpr std::int32_t full_health = 640000;
// 1250 << 8. It is stored when the last slot is chosen, and the stage routines pin stage 5 health
// to the same value.
constexpr std::int32_t last_slot_health = 320000;
// These are the values for stages 1 to 4, which set-up copies into stage_floors and stage_tops.
// Relocation compares the health units with the current stage's floor, and the hook stores the
// current stage's top, shifted by 8, as health when the object moves to a slot.
constexpr std::int32_t floors[] = {2000, 1500, 1000, 500};
constexpr std::int32_t tops[] = {2500, 2000, 1500, 1000};

// These are byte counts handed to memset in set-up. The 8 bytes cover two of a marker group's four
// words, and the 4 bytes cover one slot word.
constexpr std::uint32_t position_bytes_cleared = 18;
constexpr std::uint32_t marker_group_bytes_cleared = 8;
constexpr std::uint32_t slot_bytes_cleared = 4;

constexpr std::uint32_t meter_data = 0x800F3DF4;
constexpr std::uint32_t meter = 0x8015B0A0;
constexpr std::uint32_t hurt_script = 0x0044C540;
constexpr std::uint32_t tint_mode = 0x80103A50;

// Thresholds for decode_id. A value at or above its threshold has the threshold subtracted once
// before truncation.
constexpr std::uint32_t id_threshold_e = 0x800FC490, id_threshold_c = 0x800FC494;
constexpr std::uint32_t drop_slot = 0x800FC498, drop_last_slot = 0x800FC49C, drop_placed = 0x800FC4A0;
constexpr std::uint32_t target_memory = 0x800FC4A4;
// Multiplies the clock in actor_f_clock_reached before it is compared with the limit.
constexpr std::uint32_t clock_scale = 0x800FC528;      // f64
constexpr std::uint32_t turn_limit_bits = 0x3DB2B8C4;  // 5 degrees

// Rounds the pair size up to a multiple of 8 for the stack frame. For example, a size of 28 gives
// (28 + 7) & ~7 = 32.
constexpr std::uint32_t pair_size = (aim::pair_size + 7) & ~7u;

// Meter level per stage: below `below` units the health is raised to `raise` and the level
// is taken from -1; otherwise from the units less `base`. Stage 5 has no floor.
struct MeterBand {
    // below and raise are in different scales: raise is below << 8. For example, 0x7CF00 is 1999 *
    // 256, so a low reading is pinned to the band's lowest unit value.
    std::int32_t below, raise, base;
    std::uint32_t factor;
};
// Indexed by stage - 1 for stages 1 to 4. For example, at stage 2 with 1400 units, 1400 < 1499, so
// health becomes 1499 << 8 and the level is 0. With 1800 units, the level is (1800 - 1500) times
// the float at factor, truncated.
constexpr MeterBand meter_bands[] = {{1999, 0x7CF00, 2000, 0x800FC4BC},
                                     {1499, 0x5DB00, 1500, 0x800FC4C0},
                                     {999, 0x3E700, 1000, 0x800FC4C4},
                                     {499, 0x1F300, 500, 0x800FC4C8}};
constexpr std::uint32_t last_stage_factor = 0x800FC4CC;

// The linked objects, by the type ids and sub-record kind that find them.
struct LinkGroup {
    // The address of an array of four object words that receives the linked objects, in the order
    // of ids.
    std::uint32_t words;
    std::int16_t ids[4];
    std::int32_t kind;
};
// Markers are matched on sub-record kind 10 and slot objects on kind 6. An object is stored only
// when both its kind and its type key match.
constexpr LinkGroup link_groups[] = {{type_f::group1_markers, {101, 103, 105, 107}, 10},
                                     {type_f::group2_markers, {201, 203, 205, 207}, 10},
                                     {type_f::group3_markers, {301, 303, 305, 307}, 10},
                                     {type_f::slot_objects, {501, 502, 503, 504}, 6}};

// The marker signals of a slot: counter array, marker objects and their sound.
struct Signal {
    // counters and markers are the addresses of four-word arrays, one word per slot. sound is the
    // sound id played when a marker lights.
    std::uint32_t counters, markers;
    std::uint32_t sound;
};
// Evaluated in this order for each slot: group 1, group 3, group 2, each with its own sound.
constexpr Signal signals[] = {{type_f::group1_counters, type_f::group1_markers, 4514},
                              {type_f::group3_counters, type_f::group3_markers, 4512},
                              {type_f::group2_counters, type_f::group2_markers, 4510}};
// Set on a marker while its counter is fresh and cleared once the counter has run down to 0.
constexpr std::uint32_t marker_lit = object::flag_shown_active;

// The address of the 4-byte element at index in an array of words.
std::uint32_t word_at(std::uint32_t array, std::int32_t index) { return array + 4 * static_cast<std::uint32_t>(index); }

// The id the third hook's caller stored as a float: its 16 bits read as the upper half of a
// float, truncated.
std::int32_t decode_id(std::uint8_t* rdram, MipsContext* ctx, float x, std::uint32_t threshold) {
    const float c = load_f32(rdram, threshold);
    // The threshold is subtracted at most once. Values below it are truncated as they are.
    const std::int32_t n = abi::truncate_to_s32(x >= c ? x - c : x);
    // Only the low 16 bits are converted. The converted float comes back in f0 and is truncated
    // again to give the id.
    abi::call(rdram, ctx, int_to_fixed_float, {static_cast<std::uint32_t>(n) & 0xFFFF});
    return abi::truncate_to_s32(vexo::fpr_f32(ctx, 0));
}

// Reserves a stack pair for the sensing result and turns only when sensing found a reference
// object. The turn is clamped by turn_limit_bits toward the pair's reference turn.
void sense_and_turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    abi::StackFrame frame(ctx, pair_size);
    const std::uint32_t pair = frame.at(0);
    actor_step::sense(rdram, ctx, obj, actor, pair, 0, 1);
    if (load_u32(rdram, actor + brain::reference_object) != 0)
        abi::call(rdram, ctx, obj_clamp_step,
                  {obj, actor, turn_limit_bits, load_u32(rdram, pair + aim::pair_reference + aim::turn)});
}

// Walks the world's active list. Each entry whose sub-record kind and type key match a group is
// stored in that group's word. If two entries match the same word, the later one overwrites the
// earlier.
void link_objects(std::uint8_t* rdram) {
    const std::uint32_t list = world::record + world::active_list;
    const std::int32_t count = load_s32(rdram, world::record + world::active_count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t e = load_u32(rdram, word_at(list, i));
        const std::uint32_t type = load_u32(rdram, e + object::type_record);
        const std::int16_t id = vexo::load_s16(rdram, type + type_record::key);
        const std::int32_t kind = load_s32(rdram, type + type_record::kind);
        for (const LinkGroup& g : link_groups) {
            if (kind != g.kind) continue;
            for (std::int32_t k = 0; k < 4; ++k)
                if (id == g.ids[k]) store_u32(rdram, word_at(g.words, k), e);
        }
    }
    // Every word from the first marker group up to slot_marks must be non-zero. If any is still
    // zero, linked stays 0 and the control routine rescans on its next step.
    for (std::uint32_t at = type_f::group1_markers; at < type_f::slot_marks; at += 4)
        if (load_u32(rdram, at) == 0) return;
    store_u32(rdram, type_f::linked, 1);
}

// Stages outside 1 to 5 leave the meter untouched. Stage 5 uses the unit count directly with
// last_stage_factor, because it has no band.
void show_meter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor) {
    const std::int32_t stage = load_s32(rdram, type_f::stage);
    if (stage < 1 || stage > 5) return;
    const std::int32_t n = type_f::units(load_s32(rdram, actor + brain::hit_points));
    std::int32_t v = n;
    std::uint32_t factor = last_stage_factor;
    if (stage < 5) {
        const MeterBand& band = meter_bands[stage - 1];
        factor = band.factor;
        if (n < band.below) {
            store_u32(rdram, actor + brain::hit_points, static_cast<std::uint32_t>(band.raise));
            v = -1;
        } else {
            v = n - band.base;
        }
    }
    const float x = static_cast<float>(v) * load_f32(rdram, factor);
    // A negative product, including the -1 from a raised band, shows as level 0.
    const std::int32_t level = x < 0.0f ? 0 : abi::truncate_to_s32(x);
    abi::call(rdram, ctx, actor_set_word44, {meter, static_cast<std::uint32_t>(level)});
}

}  // namespace

// Resets every shared type_f word before anything else runs. Linking and the clock are left for
// the control routine to start.
GAME_FUNCTION(actor_type_init_f) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Cleared only when the object moves to a slot. The signal routine treats 0 as having moved,
    // which lights group 3 for the selected slot.
    store_u32(rdram, type_f::relocation_pending, 1);
    store_u32(rdram, type_f::stage, 1);
    store_u32(rdram, type_f::linked, 0);
    store_u32(rdram, type_f::one_shot, 0);
    store_u32(rdram, type_f::current_id, 1);
    store_u32(rdram, type_f::selected_slot, 0);
    // 0 stops the clock, so actor_f_clock_run leaves it alone until it is started.
    store_f32(rdram, type_f::clock, 0.0f);

    store_u32(rdram, actor + brain::hit_points, full_health);
    store_u32(rdram, actor + brain::initial_hit_points, full_health);
    for (std::int32_t i = 0; i < 4; ++i) {
        store_u32(rdram, word_at(type_f::stage_floors, i), static_cast<std::uint32_t>(floors[i]));
        store_u32(rdram, word_at(type_f::stage_tops, i), static_cast<std::uint32_t>(tops[i]));
    }
    // Matches the starting health, so the first control step does not play the hurt script.
    store_u32(rdram, type_f::previous_health, full_health);
    // Prepares the light player that the control and draw routines later step and apply.
    abi::call(rdram, ctx, draw3d_light_init, {type_f::script_player, obj});

    // Only the first 18 bytes of the position table: positions no waypoint names keep the
    // rest of their old bytes.
    abi::call(rdram, ctx, memset, {type_f::positions, 0, position_bytes_cleared});
    for (const std::uint32_t group : {type_f::group1_markers, type_f::group2_markers, type_f::group3_markers})
        abi::call(rdram, ctx, memset, {group, 0, marker_group_bytes_cleared});
    abi::call(rdram, ctx, memset, {type_f::slot_objects, 0, slot_bytes_cleared});

    // The meter parameters come from meter_data, or from whatever default ptr_or_default returns
    // for it.
    abi::call(rdram, ctx, actor_init_params, {meter, obj, abi::call(rdram, ctx, ptr_or_default, {meter_data}), 0});
    store_u32(rdram, actor + brain::draw_routine, draw_handler);
    const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
    store_u16(rdram, sub + type_f::sub_mask_92, 1);
    store_u16(rdram, sub + type_f::sub_mask_98, 1);
    store_u16(rdram, sub + type_f::sub_mask_8a, 1);
    store_u16(rdram, sub + type_f::sub_mask_96, 0);
    store_u16(rdram, sub + type_f::sub_mask_94, 0);
    store_u32(rdram, actor + brain::word_15c, third_hook);

    // Downward, so that the lowest-index waypoint carrying a bit wins its position.
    const std::int32_t count = load_s32(rdram, nav_graph::holder + nav_graph::node_count);
    for (std::int32_t i = count - 1; i >= 0; --i) {
        const std::uint32_t e =
            abi::call(rdram, ctx, objb_array_elem, {nav_graph::holder, static_cast<std::uint32_t>(i)});
        // Bit k of the halfword at +0xC marks this waypoint as position k, for k from 0 to 5. One
        // waypoint can fill several positions.
        const std::uint16_t bits = vexo::load_u16(rdram, e + 0xC);
        for (std::uint32_t k = 0; k < 6; ++k) {
            if ((bits & (1u << k)) == 0) continue;
            const std::uint32_t to = type_f::positions + k * type_f::position_size;
            // Copies only the waypoint's first three words into the position.
            for (std::uint32_t w = 0; w < 12; w += 4) store_u32(rdram, to + w, load_u32(rdram, e + w));
        }
    }
    // Clears the four slot marks, covering every word from slot_marks up to, but not including,
    // linked.
    for (std::uint32_t at = type_f::slot_marks; at < type_f::linked; at += 4) store_u32(rdram, at, 0);
    start_state(rdram, ctx, obj, actor, type_f::state_rest);
}

// a2: the hook's record, whose halves the caller has already stored in the actor.
GAME_FUNCTION(actor_f_hook) {
    // Runs after the caller has stored the hook record. It updates current_id first, so both
    // branches below see the new id.
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    sense_and_turn(rdram, ctx, obj, actor);

    // The id from the previous call is kept to tell whether the last id was the release id.
    const std::int32_t previous = load_s32(rdram, type_f::current_id);
    store_u32(rdram, type_f::current_id,
              static_cast<std::uint32_t>(
                  decode_id(rdram, ctx, load_f32(rdram, obj + object::hook_record_e), id_threshold_e)));
    // The second id: a position for the place id, or a mark (25 or 35) for the current slot.
    const std::int32_t s = decode_id(rdram, ctx, load_f32(rdram, obj + object::hook_record_c), id_threshold_c);
    const auto is_slot = [](std::int32_t id) { return id >= 1 && id <= 4; };

    if (load_u32(rdram, type_f::linked) != 0) {
        const std::int32_t f = load_s32(rdram, type_f::current_id);
        const std::int32_t selected = load_s32(rdram, type_f::selected_slot);
        // When f is already the selected slot, the object moves again only if f is not the
        // last-slot id and the previous id was release. For any other f, it moves unless f is the
        // place id and the previous id was not release.
        const bool go_on = f == selected ? f != type_f::id_last_slot && previous == type_f::id_release
                                         : f != type_f::id_place || previous == type_f::id_release;
        if (go_on && is_slot(f)) {
            const std::uint32_t slot = load_u32(rdram, word_at(type_f::slot_objects, f - 1));
            // The slot object must be in state 0. While a slot is in state 1, the signals light
            // its group 1 marker and the object does not move there.
            if (vexo::load_s8(rdram, slot + object::current_entry_id) == 0) {
                const std::int32_t stage = load_s32(rdram, type_f::stage);
                const std::int32_t top = load_s32(rdram, word_at(type_f::stage_tops, stage - 1));
                // For example, at stage 1 the top is 2500, so health becomes 640000, the full
                // health.
                store_u32(rdram, obj + object::hit_points, static_cast<std::uint32_t>(top) << 8);
                type_f::place(rdram, obj, f - 1, drop_slot);
                store_u32(rdram, type_f::selected_slot, static_cast<std::uint32_t>(f));
                // 0xFF is written to animated_id before each start_state here, as the stage
                // routines' restart does.
                store_u8(rdram, actor + brain::animated_id, 0xFF);
                store_u32(rdram, type_f::relocation_pending, 0);
                start_state(rdram, ctx, obj, actor, type_f::state_moved);
            }
        } else if (go_on && f == type_f::id_last_slot) {
            store_u32(rdram, type_f::selected_slot, type_f::id_last_slot);
            store_u32(rdram, type_f::relocation_pending, 0);
            store_u8(rdram, actor + brain::animated_id, 0xFF);
            store_u32(rdram, actor + brain::hit_points, last_slot_health);
            const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
            store_u16(rdram, sub + type_f::sub_mask_92, 3);
            store_u16(rdram, sub + type_f::sub_mask_98, 3);
            type_f::place(rdram, obj, 4, drop_last_slot);
            start_state(rdram, ctx, obj, actor, type_f::state_moved);
        }
        // 25 marks the slot and 35 unmarks it. Any other value leaves the mark as it was.
        if (is_slot(f) && (s == 25 || s == 35)) store_u32(rdram, word_at(type_f::slot_marks, f - 1), s == 25 ? 1 : 0);
    }

    // Re-read from the shared word after the linked branch. That branch writes only selected_slot,
    // not current_id.
    const std::int32_t f = load_s32(rdram, type_f::current_id);
    if (f == type_f::id_place) {
        type_f::place(rdram, obj, s - 1, drop_placed);
    } else if (f == type_f::id_release && load_s32(rdram, type_f::stage) != 5) {
        start_state(rdram, ctx, obj, actor, type_f::state_rest);
    }
    if (f == type_f::id_alarm) {
        const std::int8_t state = vexo::load_s8(rdram, actor + brain::current_id);
        // The alarm id does not interrupt the rest or moved states.
        if (state != static_cast<std::int8_t>(type_f::state_rest) &&
            state != static_cast<std::int8_t>(type_f::state_moved))
            start_state(rdram, ctx, obj, actor, type_f::state_alarm);
    }
}

// a2: the draw context (word +0 draws the model, word +4 the shadow pass).
GAME_FUNCTION(actor_f_draw) {
    // Draws only while word_1a0 is non-zero.
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t context = vexo::arg_u32(ctx, 2);
    if (load_u32(rdram, actor + brain::word_1a0) == 0) return;
    // The shadow pass runs only when actor_get_b187 returns 0.
    if (load_u32(rdram, context + 4) != 0 && abi::call(rdram, ctx, actor_get_b187, {obj, actor}) == 0)
        abi::call(rdram, ctx, s0_1330, {obj, actor, context});
    if (load_u32(rdram, context) != 0) {
        abi::call(rdram, ctx, draw3d_light_apply, {type_f::script_player});
        abi::call(rdram, ctx, draw3d_light_env_update, {});
        abi::call(rdram, ctx, s0_1311, {obj, actor, context});
        // Resets tint_mode to 0 after the model is drawn and before the model effects are spawned.
        store_u32(rdram, tint_mode, 0);
        abi::call(rdram, ctx, obj_spawn_model_fx, {obj, context});
    }
}

// The order matters. The clock advances before the relocation routine reads it, linking must
// finish before the signals do anything, and the meter may raise health before the hurt comparison
// reads it.
GAME_FUNCTION(actor_f_control) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The target time is refreshed from target_memory on every step.
    vexo::store_u32(rdram, actor + aim::target_time, load_u32(rdram, target_memory));
    const std::uint32_t watched = load_u32(rdram, bigrec::list_head);
    // When the list is empty, the previous target is kept.
    if (watched != 0) store_u32(rdram, actor + brain::target, watched);

    abi::call(rdram, ctx, actor_f_clock_run, {});
    abi::call(rdram, ctx, res_set_sync_frames, {1});
    if (load_u32(rdram, type_f::linked) == 0) link_objects(rdram);

    const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
    // Fires once per set-up. At stage 3 below 1500 units it sets the selection masks to 2 and
    // starts the alarm state. one_shot stops it from firing again.
    if (load_u32(rdram, type_f::one_shot) == 0 && load_s32(rdram, type_f::stage) == 3 &&
        type_f::units(load_s32(rdram, actor + brain::hit_points)) < 1500) {
        store_u16(rdram, sub + type_f::sub_mask_92, 2);
        store_u16(rdram, sub + type_f::sub_mask_8a, 2);
        store_u16(rdram, sub + type_f::sub_mask_98, 2);
        store_u32(rdram, type_f::one_shot, 1);
        store_u8(rdram, actor + brain::animated_id, 0xFF);
        start_state(rdram, ctx, obj, actor, type_f::state_alarm);
    }

    show_meter(rdram, ctx, actor);

    const std::int32_t health = load_s32(rdram, actor + brain::hit_points);
    // Any drop since the last step, however small, starts the hurt script. The script is stepped
    // every frame regardless.
    if (load_s32(rdram, type_f::previous_health) > health)
        abi::call(rdram, ctx, draw3d_light_start, {type_f::script_player, hurt_script});
    abi::call(rdram, ctx, draw3d_light_script_step, {type_f::script_player});
    store_u32(rdram, type_f::previous_health, static_cast<std::uint32_t>(health));

    // Counts word_44 down by the frame factor until it goes negative, then latches. Once latched,
    // it stops counting.
    if (vexo::load_u8(rdram, actor + brain::alert_latch) == 0) {
        const float left = load_f32(rdram, actor + brain::word_44) - load_f32(rdram, math::frame_time_factor);
        store_f32(rdram, actor + brain::word_44, left);
        if (left < 0.0f) store_u8(rdram, actor + brain::alert_latch, 1);
    }
    abi::call(rdram, ctx, actor_f_signals, {obj, actor});
}

// Lights one marker of each slot for this step and the next: group 1 while the slot object
// is in state 1 or the slot is marked, group 3 for the selected slot once the object has moved
// there, group 2 otherwise. A marker lit afresh plays its sound only when it was dark.
GAME_FUNCTION(actor_f_signals) {
    // For each slot, exactly one counter is set to 2 in each step. Slot state 1 takes precedence
    // over being the selected, moved slot, which takes precedence over the slot mark.
    abi::call(rdram, ctx, res_set_sync_frames, {1});
    if (load_u32(rdram, type_f::linked) == 0) return;
    const std::int32_t selected = load_s32(rdram, type_f::selected_slot);
    const bool moved = load_u32(rdram, type_f::relocation_pending) == 0;
    // slot_count slots are handled, each indexed into every four-word array.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(type_f::slot_count); ++i) {
        const std::uint32_t slot = load_u32(rdram, word_at(type_f::slot_objects, i));
        std::uint32_t counters = type_f::group2_counters;
        if (vexo::load_s8(rdram, slot + object::current_entry_id) == 1)
            counters = type_f::group1_counters;
        else if (selected == i + 1 && moved)
            counters = type_f::group3_counters;
        else if (load_u32(rdram, word_at(type_f::slot_marks, i)) != 0)
            counters = type_f::group1_counters;
        store_u32(rdram, word_at(counters, i), 2);

        for (const Signal& signal : signals) {
            const std::uint32_t counter = word_at(signal.counters, i);
            const std::int32_t c = load_s32(rdram, counter);
            const std::uint32_t marker = load_u32(rdram, word_at(signal.markers, i));
            const std::uint32_t flags = load_u32(rdram, marker + object::flags);
            // A counter set to 2 lights the marker and drops to 1. The next step takes it to 0
            // with the marker still lit. A counter already at 0 clears the light. Negative
            // counters are left as they are.
            if (c == 2) {
                // The sound plays at the marker's three position words, and only when the marker
                // was not already shown.
                if ((flags & object::flag_shown) == 0)
                    abi::call(rdram, ctx, snd_req_server_a,
                              {signal.sound, load_u32(rdram, marker + object::position),
                               load_u32(rdram, marker + object::position + 4),
                               load_u32(rdram, marker + object::position + 8), 0, 0xFFFFFFFFu});
                store_u32(rdram, marker + object::flags, load_u32(rdram, marker + object::flags) | marker_lit);
                store_u32(rdram, counter, 1);
            } else if (c > 0) {
                store_u32(rdram, counter, static_cast<std::uint32_t>(c - 1));
            } else if (c == 0) {
                store_u32(rdram, marker + object::flags, flags & ~marker_lit);
            }
        }
    }
}

GAME_FUNCTION(actor_f_clock_run) {
    // A zero clock means stopped and is not advanced.
    const float clock = load_f32(rdram, type_f::clock);
    if (clock != 0.0f) store_f32(rdram, type_f::clock, clock + load_f32(rdram, math::frame_time_factor));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(actor_f_clock_start) {
    // Starts the clock at one frame's factor, copying the float's bits as a word, so the value is
    // non-zero once the frame factor is non-zero.
    store_u32(rdram, type_f::clock, load_u32(rdram, math::frame_time_factor));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(actor_f_clock_stop) { store_u32(rdram, type_f::clock, 0); }

// f12: the limit. v0 = 1 once the scaled clock has reached it.
GAME_FUNCTION(actor_f_clock_reached) {
    // For example, if the clock is 2.0 and the scale is 0.5, the result is 1 for any limit up to
    // 1.0.
    const double scaled = static_cast<double>(load_f32(rdram, type_f::clock)) * vexo::load_f64(rdram, clock_scale);
    vexo::return_s32(ctx, scaled >= static_cast<double>(vexo::fpr_f32(ctx, 12)) ? 1 : 0);
}

}  // namespace game
