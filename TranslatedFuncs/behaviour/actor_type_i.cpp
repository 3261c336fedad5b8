// Type I: an object that moves between a lower and an upper height taken from the
// waypoint graph, with its state in fixed globals (one such object is active at a time).
// Its set-up fills those globals; its step handler keeps the mode's state table, the
// height changes the level asks for and its countdowns.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "singleton_types.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using singleton::arg;
using singleton::clear_bits;
using singleton::set_bits;
using vexo::load_f32;
using vexo::load_s8;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;
using vexo::store_u8;

// Game address stored into the actor's frame routine by the set-up; the step handler below runs
// each frame through it.
constexpr std::uint32_t step_handler = 0x002A3310;
constexpr std::uint32_t draw_handler = 0x002A4CCC;

// Globals of the active type-I object.
constexpr std::uint32_t active_object = 0x80104DF0;
// Indexed by the variant byte, four bytes per entry; each entry is either 0 (no mode) or the
// address of a mode record laid out as described below.
constexpr std::uint32_t mode_table = 0x801069E8;
constexpr std::uint32_t byte_a580 = 0x8016A580;
constexpr std::uint32_t lower_wait = 0x8016A5B0;
// Seeded from the actor's creation position by the set-up, as is the destination below.
constexpr std::uint32_t home_point = 0x8016A5C0;  // f32 x3
constexpr std::uint32_t upper_height = 0x8016A5D0;
constexpr std::uint32_t recovering = 0x8016A640;
constexpr std::uint32_t home_index = 0x8016A650;
constexpr std::uint32_t float_a660 = 0x8016A660;
constexpr std::uint32_t cached_object = 0x8016A670;
constexpr std::uint32_t destination = 0x8016A6F0;  // f32 x3
constexpr std::uint32_t at_upper = 0x8016A700;
constexpr std::uint32_t spot_count = 0x8016A710;
// Y of the nearest waypoint flagged as lower; the step clamps the object down to it and measures
// the lift from it.
constexpr std::uint32_t lower_height = 0x8016A720;
constexpr std::uint32_t destination_index = 0x8016A730;
constexpr std::uint32_t second_phase = 0x8016A740;
constexpr std::uint32_t health_at_check = 0x8016A750;
// Only its sign is tested, each time as greater than 0.0f.
constexpr std::uint32_t level_float = 0x8015B088;  // above 0: the level asks for the upper height

// The set-up copies these words bit for bit into the actor's float_16c and the float_a660 and
// lower_wait globals.
constexpr std::uint32_t setup_float_16c = 0x800FC2F4, setup_float_a660 = 0x800FC2F8, setup_lower_wait = 0x800FC2FC;
// When the level asks for the upper height, the object is placed lift_height above lower_height
// and given lift_speed as its vertical velocity.
constexpr std::uint32_t lift_height = 0x800FC284, lift_speed = 0x800FC288;
constexpr std::uint32_t meter_data = 0x800F3E00;

// Flag masks passed to actor_nearest_flagged_point to pick lower or upper waypoints.
constexpr std::uint16_t lower_points = 0x10, upper_points = 0x20;

// Actor fields of the type.
constexpr std::uint32_t float_16c = 0x16C;
// Whole frame-time units are subtracted each step until it reaches 0 or below.
constexpr std::uint32_t countdown_byte = brain::byte_11d;  // s8
constexpr std::uint32_t countdown_float = brain::word_d4;  // f32
constexpr std::uint32_t byte_94 = 0x94, byte_95 = 0x95;
constexpr std::uint32_t flag_countdown = 0x400000;
// Both bits are cleared together when the held target is lost.
constexpr std::uint32_t flags_holding_targets = 0x40000 | 0x80000;

// Mode record: two routines, then the state tables of variant indexes 0 to 2.
constexpr std::uint32_t mode_on_change = 0x0, mode_each_step = 0x4, mode_tables = 0x8;

// Object fields read here.
constexpr std::uint32_t region_flags = 0x2;    // u16 of the region record; bit 0x1
constexpr std::uint32_t sub_area_bits = 0x50;  // word of the sub-record
constexpr std::uint32_t height_mode_bits = 0x3000;
constexpr std::uint32_t flags2_countdown = 0x2;
constexpr std::uint32_t flag_walking = 0x20000;
constexpr std::uint32_t target_kind_large = 11, target_kind_actor = 1;

// States tested or started by the height logic and the step handler.
constexpr std::int8_t state_to_upper = 40, state_to_upper_b = 42, state_upper = 43, state_upper_b = 44;
constexpr std::int8_t state_to_lower = 63, state_held_a = 17, state_held_b = 18, state_landed = 3;

// A result of 0 means the actor is down; the step handler and follow_level skip most work then.
std::int32_t health(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_s32(rdram, actor + brain::hit_points);
}

std::int8_t state_id(const std::uint8_t* rdram, std::uint32_t actor) {
    return load_s8(rdram, actor + brain::current_id);
}

bool region_flag_set(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t region = load_u32(rdram, obj + object::floor_ref);
    return region != 0 && (vexo::load_u16(rdram, region + region_flags) & 1) != 0;
}

// Reads the call's 32-bit result as signed, so negative indexes from the helpers stay negative.
std::int32_t call_s32(std::uint8_t* rdram, MipsContext* ctx, MipsFunction f, std::initializer_list<std::uint32_t> a) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, f, a));
}

// Works only while the byte is non-zero. Example: left 5 with frame factor 2.7 truncates to 2,
// leaving 3. With left 1 and spent 2, the u8 wraps to 0xFF and reads as -1. Because that is at
// most 0, the countdown flag is cleared and the byte is zeroed, so it never goes negative.
void count_down_byte(std::uint8_t* rdram, std::uint32_t actor) {
    const std::int8_t left = load_s8(rdram, actor + countdown_byte);
    if (left == 0) return;
    // Truncation means a frame factor below 1.0 spends nothing on that step.
    const auto spent = static_cast<std::uint32_t>(abi::truncate_to_s32(load_f32(rdram, math::frame_time_factor)));
    const auto after = static_cast<std::uint8_t>(static_cast<std::uint32_t>(left) - spent);
    store_u8(rdram, actor + countdown_byte, after);
    if (static_cast<std::int8_t>(after) <= 0) {
        clear_bits(rdram, actor + brain::flags, flag_countdown);
        store_u8(rdram, actor + countdown_byte, 0);
    }
}

// A held target that is down, or no longer shown, is let go.
void drop_lost_target(std::uint8_t* rdram, std::uint32_t actor) {
    const std::uint32_t target = load_u32(rdram, actor + brain::reference_object);
    if (target == 0) return;
    // The kind is the first word of the target's type record; only kinds 11 and 1 are tested, and
    // a target of any other kind is kept.
    const std::uint32_t kind = load_u32(rdram, load_u32(rdram, target + object::type_record));
    if (kind != target_kind_large && kind != target_kind_actor) return;
    if (load_s8(rdram, target + object::current_entry_id) == singleton::state_dead ||
        (load_u32(rdram, target + object::flags) & singleton::flag_shown) == 0)
        clear_bits(rdram, actor + brain::flags, flags_holding_targets);
}

// The mode of the current variant byte names the state table of each variant index and
// the routines run on a change of table and on every step. Returns the variant byte.
std::int32_t follow_mode(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    // Variant byte and state-table index come from two game helpers, both called with the object
    // and actor.
    const std::int32_t variant_byte = call_s32(rdram, ctx, actor_helper_a, {obj, actor});
    const std::int32_t index = call_s32(rdram, ctx, actor_get_b187, {obj, actor});
    // Example: variant byte 2 reads the word at mode_table + 8.
    const std::uint32_t mode = load_u32(rdram, mode_table + 4 * static_cast<std::uint32_t>(variant_byte));
    if (mode == 0) return variant_byte;
    // An index outside 0..2 gives table 0, which is then stored as the actor's behaviour table
    // like any other.
    const std::uint32_t table =
        index >= 0 && index <= 2 ? load_u32(rdram, mode + mode_tables + 4 * static_cast<std::uint32_t>(index)) : 0;
    // Comparing with the stored table makes on_change run once per switch of table, not on every
    // step.
    if (table != load_u32(rdram, actor + brain::behaviour_table)) {
        store_u32(rdram, actor + brain::behaviour_table, table);
        const std::uint32_t on_change = load_u32(rdram, mode + mode_on_change);
        if (on_change != 0) abi::call_at(rdram, ctx, on_change, {obj, actor});
    }
    // Runs on every call that finds a mode, after any on_change routine.
    const std::uint32_t each_step = load_u32(rdram, mode + mode_each_step);
    if (each_step != 0) abi::call_at(rdram, ctx, each_step, {obj, actor});
    return variant_byte;
}

void set_height(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t actor, float y) {
    // Writing the frame-start y as well keeps the step's starting position in agreement with the
    // object's new height.
    store_f32(rdram, actor + brain::frame_start_position + 4, y);
    store_f32(rdram, obj + object::position + 4, y);
}

// The height changes the level asks for through its region flag and the level float.
void follow_level(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    const std::int32_t index = call_s32(rdram, ctx, actor_get_b187, {obj, actor});
    const bool upper_asked = load_f32(rdram, level_float) > 0.0f;
    // Starts the climb only if all of these hold: index is not 2, the region flag is set, the
    // actor is not already in a to-upper state, the level is not asking for the upper height, and
    // the helper reports non-zero for 2.
    if (index != 2 && region_flag_set(rdram, obj) && state_id(rdram, actor) != state_to_upper &&
        state_id(rdram, actor) != state_to_upper_b && !upper_asked &&
        call_s32(rdram, ctx, actor_get_b184_at_b, {obj, actor, 2}) != 0)
        singleton::start_state(rdram, ctx, obj, actor, static_cast<std::uint32_t>(state_to_upper));

    // The rest is skipped when the actor is down, the index is 0, the actor is already in an upper
    // state, or the helper reports 0 for 0.
    if (health(rdram, actor) == 0 || index == 0 || state_id(rdram, actor) == state_upper ||
        state_id(rdram, actor) == state_upper_b || call_s32(rdram, ctx, actor_get_b184_at_b, {obj, actor, 0}) == 0)
        return;
    const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
    // Region flag clear: either jump to the upper state when the level asks for it, or clamp to
    // lower_height. In the clamp case, vertical velocity is zeroed first so the object does not
    // keep falling.
    if (!region_flag_set(rdram, obj)) {
        if (load_f32(rdram, level_float) > 0.0f) {
            clear_bits(rdram, obj + object::mode_bits, height_mode_bits);
            set_bits(rdram, sub + sub_area_bits, 0x3C);
            singleton::start_state(rdram, ctx, obj, actor, static_cast<std::uint32_t>(state_upper));
        } else if (load_f32(rdram, obj + object::position + 4) > load_f32(rdram, lower_height)) {
            store_f32(rdram, obj + object::velocity + 4, 0.0f);
            set_height(rdram, obj, actor, load_f32(rdram, lower_height));
        }
        return;
    }
    // Chooses 0x2000 when at_upper is 0, else 0x1000, and replaces only the 0x3000 field of the
    // mode bits.
    const std::uint32_t height_mode = load_u32(rdram, at_upper) == 0 ? 0x2000 : 0x1000;
    store_u32(rdram, obj + object::mode_bits,
              (load_u32(rdram, obj + object::mode_bits) & ~height_mode_bits) | height_mode);
    clear_bits(rdram, sub + sub_area_bits, 0x28);
    // Lifts the object above the lower height, resets the recovering and second-phase globals,
    // gives it upward speed, and starts state 63.
    if (load_f32(rdram, level_float) > 0.0f) {
        const float y = load_f32(rdram, lower_height) + load_f32(rdram, lift_height);
        store_u32(rdram, recovering, 0);
        store_u32(rdram, second_phase, 0);
        set_height(rdram, obj, actor, y);
        store_f32(rdram, obj + object::velocity + 4, load_f32(rdram, lift_speed));
        singleton::start_state(rdram, ctx, obj, actor, static_cast<std::uint32_t>(state_to_lower));
    }
}

// Example with factor 1.0: 1.5 becomes 0.5, then -0.5, with the flags2 bit set on both steps. On
// the third step the value is at most 0, so the bit is cleared.
void count_down_float(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t actor) {
    const float left = load_f32(rdram, actor + countdown_float);
    if (left <= 0.0f) {
        clear_bits(rdram, obj + object::flags2, flags2_countdown);
        return;
    }
    store_f32(rdram, actor + countdown_float, left - load_f32(rdram, math::frame_time_factor));
    set_bits(rdram, obj + object::flags2, flags2_countdown);
}

void settle_byte_94(std::uint8_t* rdram, std::uint32_t actor) {
    // Left alone in the landed state or while byte_95 is -1. Otherwise 0 or 1 becomes 2, 3 becomes
    // 4, and other values stay.
    if (state_id(rdram, actor) == state_landed || load_s8(rdram, actor + byte_95) == -1) return;
    const std::uint8_t b = vexo::load_u8(rdram, actor + byte_94);
    if (b == 0 || b == 1)
        store_u8(rdram, actor + byte_94, 2);
    else if (b == 3)
        store_u8(rdram, actor + byte_94, 4);
}

}  // namespace

GAME_FUNCTION(actor_type_init_i) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1);
    store_u32(rdram, actor + brain::draw_routine, draw_handler);
    store_u32(rdram, actor + brain::frame_routine, step_handler);
    // Registers this object as the single active one; the step handler clears the global when the
    // actor is down.
    store_u32(rdram, active_object, obj);
    store_u32(rdram, actor + float_16c, load_u32(rdram, setup_float_16c));
    // Snapshot of the actor's hit points at set-up time.
    store_u32(rdram, health_at_check, load_u32(rdram, actor + brain::hit_points));
    store_u8(rdram, actor + brain::alert_latch, 0);
    store_u32(rdram, second_phase, 0);
    store_u32(rdram, at_upper, 0);
    store_u32(rdram, recovering, 0);
    store_u8(rdram, byte_a580, 0);
    store_u32(rdram, float_a660, load_u32(rdram, setup_float_a660));
    store_u32(rdram, lower_wait, load_u32(rdram, setup_lower_wait));
    // Copies the three creation-position words unchanged into both home_point and destination.
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t coordinate = load_u32(rdram, actor + brain::creation_position + 4 * k);
        store_u32(rdram, home_point + 4 * k, coordinate);
        store_u32(rdram, destination + 4 * k, coordinate);
    }
    store_u32(rdram, home_index, 0);
    store_u32(rdram, destination_index, 0);
    store_u8(rdram, spot_count, 0);
    store_u32(rdram, cached_object, 0);
    {
        // Scratch vector on the emulated stack, zeroed before the queries. The frame lives only
        // for this block.
        abi::StackFrame frame(ctx, math::vec3_bytes);
        const std::uint32_t nearest = frame.at(0);
        math::store_vec3(rdram, nearest, {0.0f, 0.0f, 0.0f});
        const std::uint32_t from = actor + brain::creation_position;
        abi::call(rdram, ctx, actor_nearest_flagged_point, {nav_graph::holder, lower_points, from, nearest});
        // Only the y component (offset 4) of the found point is kept.
        store_u32(rdram, lower_height, load_u32(rdram, nearest + 4));
        // Reuses the same buffer; this second query overwrites the lower result, which was already
        // saved.
        abi::call(rdram, ctx, actor_nearest_flagged_point, {nav_graph::holder, upper_points, from, nearest});
        store_u32(rdram, upper_height, load_u32(rdram, nearest + 4));
    }
    const std::uint32_t data = abi::call(rdram, ctx, ptr_or_default, {meter_data});
    abi::call(rdram, ctx, actor_init_params, {singleton::meter_record, obj, data, 0});
    abi::call(rdram, ctx, draw3d_light_init, {singleton::player_i, obj});
}

GAME_FUNCTION(actor_behaviour_b) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1);
    // A downed actor only clears the active-object global; nothing else runs.
    if (health(rdram, actor) == 0) {
        store_u32(rdram, active_object, 0);
        return;
    }
    // Not active: the shown flag is dropped too, and the step stops.
    if ((load_u32(rdram, obj + object::flags) & singleton::flag_active) == 0) {
        clear_bits(rdram, obj + object::flags, singleton::flag_active | singleton::flag_shown);
        return;
    }
    count_down_byte(rdram, actor);
    drop_lost_target(rdram, actor);
    singleton::count_and_scale(rdram, actor);
    // The variant byte is kept for the pinning check after the state step.
    const std::int32_t variant_byte = follow_mode(rdram, ctx, obj, actor);
    // The reaction timer is frozen while in held states 17 and 18.
    if (state_id(rdram, actor) != state_held_a && state_id(rdram, actor) != state_held_b)
        singleton::run_down_reaction_timer(rdram, actor);
    // Health is read again because the routines called through follow_mode can run other code.
    if (health(rdram, actor) != 0) follow_level(rdram, ctx, obj, actor);
    singleton::run_state_step(rdram, ctx, obj, actor);
    // Variant 2 pins x and z of the frame start to the creation position and clears the walking
    // flag; y stays free.
    if (health(rdram, actor) != 0 && variant_byte == 2) {
        store_u32(rdram, actor + brain::frame_start_position, load_u32(rdram, actor + brain::creation_position));
        store_u32(rdram, actor + brain::frame_start_position + 8,
                  load_u32(rdram, actor + brain::creation_position + 8));
        clear_bits(rdram, obj + object::flags, flag_walking);
    }
    abi::call(rdram, ctx, actor_shared_a, {obj, actor, 0});
    count_down_float(rdram, obj, actor);
    settle_byte_94(rdram, actor);
}

}  // namespace game
