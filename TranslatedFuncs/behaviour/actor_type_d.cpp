// Type D: an object pinned at its set-up position that turns toward its target, with a
// health word and two part pools, its state in fixed globals (one such object is active at
// a time). Its set-up, its step handler and its event hook, which takes hits.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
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
using vexo::load_u16;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u16;
using vexo::store_u32;

// These routine addresses are stored by actor_type_init_d into the brain's draw, frame and hook
// slots.
constexpr std::uint32_t step_handler = 0x002A5190;
constexpr std::uint32_t event_hook = 0x002A53B4;
constexpr std::uint32_t draw_handler = 0x002A633C;

// The type's mode record: a routine run every step, the state tables of variant index 0 and
// of any other.
constexpr std::uint32_t mode_each_step = 0x80108A54;
// Both table words are read on every step. actor_d_step stores the first table when the state
// index is 0 and the other one for any other index.
constexpr std::uint32_t mode_table_first = 0x80108A58;
constexpr std::uint32_t mode_table_other = 0x80108A5C;

// Globals of the active type-D object.
constexpr std::uint32_t pool_a = 0x8016A760, pool_b = 0x8016A770;
// yaw_target is set at set-up to setup_yaw_step × k, with k from 0 to 6. Each hit on a part resets
// it to hit_yaw_step × r, with r from 0 to 7.
constexpr std::uint32_t yaw_target = 0x8016A780, yaw_rate = 0x8016A790;
// Both totals get the same sum at set-up, and nothing else in this file changes them.
constexpr std::uint32_t total_a = 0x8016A810, total_b = 0x8016A820;

// The pool share scales the actor's initial hit points into each pool's size. If the share were
// 0.25 and the initial hit points were 400, both pools would start at 100.
constexpr std::uint32_t pool_share = 0x800FC35C, setup_yaw_rate = 0x800FC360, setup_yaw_step = 0x800FC364;
constexpr std::uint32_t hit_yaw_step = 0x800FC318;
// This is an upper cap on the actor's look pitch. It is applied after the ordinary step but not on
// the variant index 1 path.
constexpr std::uint32_t pitch_limit = 0x800FC310;
// These three pitches are passed as-is to singleton::play_hurt_sound.
constexpr std::uint32_t pitch_usual = 0x800FC314, pitch_0x100 = 0x800FC31C, pitch_0x40 = 0x800FC320;
constexpr std::uint32_t meter_data = 0x800F3DD4;
// Every hit that carries part detail passes this script with player_d to draw3d_light_start.
constexpr std::uint32_t hurt_script = 0x0044C4E0;

// Sub-record link flags set and cleared by the set-up.
constexpr std::uint32_t sub_link_flags = 0x18;
// The set-up ORs in the first bit and clears the second in the sub-record's link word. The other
// bits are left as they were.
constexpr std::uint32_t sub_flag_set = 0x200000, sub_flag_cleared = 0x8000;

// Actor fields of the type.
constexpr std::uint32_t look_pitch = 0x28;             // f32
constexpr std::uint32_t part_bits = brain::part_bits;  // u16
// This part bit is ORed in on every active step, on both the variant 1 path and the other path.
constexpr std::uint32_t part_stepped = 0x100;
constexpr std::uint32_t alternative_position = brain::marker_point_b;  // f32 x3, variant index 1
// This entry flag is set only for the duration of the actor_shared_a call on the variant index 1
// path.
constexpr std::uint32_t entry_flag_elsewhere = 0x2;

// A part whose two low detail bits equal 2 is pooled. Detail bit 4 then picks the pool: clear
// picks A, set picks B.
constexpr std::uint8_t part_class_pooled = 2;
// While the current state is this one, actor_d_step does not run down the reaction timer.
constexpr std::int8_t state_reacting = 18;

// One of the two part pools: its float, the part bits it keeps set while it lasts, the
// marker bit that lets its emptying start a state, and that state.
struct Pool {
    std::uint32_t at;
    std::uint16_t part_bits, marker;
    std::uint32_t state;
};
// Pool A uses part bits 0xC and marker 0x8, and its emptying starts state 63. Pool B uses part
// bits 0x3 and marker 0x2, and starts state 64.
constexpr Pool pool_of_a{pool_a, 0xC, 0x8, 63};
constexpr Pool pool_of_b{pool_b, 0x3, 0x2, 64};

// The words are copied as raw bits, three of them, four bytes apart.
void copy_vec3(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t k = 0; k < 3; ++k) store_u32(rdram, to + 4 * k, load_u32(rdram, from + 4 * k));
}

// Lowers the pool by the amount. Returns true when the hit ends here: the pool emptied with
// its marker bit set and started its state.
bool lower_pool(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, const Pool& pool,
                std::int32_t amount) {
    // The unclamped value drives the tests below, and the stored value is clamped at 0. A pool of
    // 5 hit for 8 gives -3 and stores 0.
    const float left = load_f32(rdram, pool.at) - static_cast<float>(amount);
    store_f32(rdram, pool.at, left < 0.0f ? 0.0f : left);
    const std::uint16_t bits = load_u16(rdram, actor + part_bits);
    // While the pool stays above 0, every hit ORs its part bits in again.
    if (left > 0.0f) {
        store_u16(rdram, actor + part_bits, static_cast<std::uint16_t>(bits | pool.part_bits));
        return false;
    }
    // If the pool empties without its marker bit, the stored pool is 0 and the part bits stay set.
    // The result is false, so the event goes on.
    if ((bits & pool.marker) == 0) return false;
    store_u16(rdram, actor + part_bits, static_cast<std::uint16_t>(bits & ~pool.part_bits));
    store_f32(rdram, pool.at, 0.0f);
    singleton::start_state(rdram, ctx, obj, actor, pool.state);
    return true;
}

}  // namespace

// actor_set_b187 runs first. Both pools are sized from initial_hit_points, while the totals add
// the current hit_points read later.
GAME_FUNCTION(actor_type_init_d) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1);
    abi::call(rdram, ctx, actor_set_b187, {obj, actor, 0});
    const float share = load_f32(rdram, pool_share);
    store_u32(rdram, yaw_rate, load_u32(rdram, setup_yaw_rate));
    const float pool = share * static_cast<float>(vexo::load_s32(rdram, actor + brain::initial_hit_points));
    store_f32(rdram, pool_a, pool);
    store_f32(rdram, pool_b, pool);
    // Because the random word is unsigned, % 7 gives k from 0 to 6.
    const std::uint32_t k = abi::call(rdram, ctx, math_rand, {}) % 7;
    store_u32(rdram, actor + brain::draw_routine, draw_handler);
    store_u32(rdram, actor + brain::frame_routine, step_handler);
    store_u32(rdram, actor + brain::hook_routine, event_hook);
    const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
    set_bits(rdram, sub + sub_link_flags, sub_flag_set);
    clear_bits(rdram, sub + sub_link_flags, sub_flag_cleared);
    store_f32(rdram, yaw_target, load_f32(rdram, setup_yaw_step) * static_cast<float>(k));
    // The pools are read back after they are stored. The sum is pool_b plus hit points, then
    // pool_a.
    const float total =
        load_f32(rdram, pool_a) +
        (load_f32(rdram, pool_b) + static_cast<float>(vexo::load_s32(rdram, actor + brain::hit_points)));
    store_f32(rdram, total_a, total);
    store_f32(rdram, total_b, total);
    // The word that ptr_or_default returns for meter_data is passed on as the data argument of
    // actor_init_params, along with singleton::meter_record.
    const std::uint32_t data = abi::call(rdram, ctx, ptr_or_default, {meter_data});
    abi::call(rdram, ctx, actor_init_params, {singleton::meter_record, obj, data, 0});
    abi::call(rdram, ctx, draw3d_light_init, {singleton::player_d, obj});
}

// An inactive object loses both its active and shown bits and returns before any state work.
GAME_FUNCTION(actor_d_step) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1);
    if ((load_u32(rdram, obj + object::flags) & singleton::flag_active) == 0) {
        clear_bits(rdram, obj + object::flags, singleton::flag_active | singleton::flag_shown);
        return;
    }
    singleton::count_and_scale(rdram, actor);
    const bool first_variant = load_s8(rdram, actor + brain::state_index) == 0;
    // The behaviour table is rewritten on every active step. A table stored elsewhere holds only
    // until the next step.
    store_u32(rdram, actor + brain::behaviour_table,
              load_u32(rdram, first_variant ? mode_table_first : mode_table_other));
    const std::uint32_t each_step = load_u32(rdram, mode_each_step);
    // The each-step routine is called only when its word is nonzero, and it runs before the state
    // step.
    if (each_step != 0) abi::call_at(rdram, ctx, each_step, {obj, actor});
    if (load_s8(rdram, actor + brain::current_id) != state_reacting) singleton::run_down_reaction_timer(rdram, actor);
    singleton::run_state_step(rdram, ctx, obj, actor);

    // Pinned: back at the set-up position, at rest.
    math::store_vec3(rdram, obj + object::velocity, {0.0f, 0.0f, 0.0f});
    copy_vec3(rdram, obj + object::position, actor + brain::creation_position);
    copy_vec3(rdram, actor + brain::frame_start_position, obj + object::position);
    store_u16(rdram, actor + part_bits, static_cast<std::uint16_t>(load_u16(rdram, actor + part_bits) | part_stepped));

    // On variant index 1 the position is swapped to the alternative one only around actor_shared_a
    // and is restored afterwards. The call returns before the pitch cap.
    if (load_s8(rdram, actor + brain::state_index) == 1) {
        // The second variant looks from its alternative position.
        const math::Vec3 kept = math::load_vec3(rdram, obj + object::position);
        copy_vec3(rdram, obj + object::position, actor + alternative_position);
        set_bits(rdram, actor + brain::entry_flags, entry_flag_elsewhere);
        abi::call(rdram, ctx, actor_shared_a, {obj, actor, 0});
        clear_bits(rdram, actor + brain::entry_flags, entry_flag_elsewhere);
        math::store_vec3(rdram, obj + object::position, kept);
        return;
    }
    abi::call(rdram, ctx, actor_shared_a, {obj, actor, 0});
    const float limit = load_f32(rdram, pitch_limit);
    if (load_f32(rdram, actor + look_pitch) > limit) store_f32(rdram, actor + look_pitch, limit);
}

// health_before is read before any lowering. It decides both the hurt sound and whether this hit
// starts the dying state.
GAME_FUNCTION(actor_d_event) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1), hit = arg(ctx, 2);
    singleton::raise_hit_alert(rdram, ctx, obj, actor, hit);
    const std::int32_t health_before = vexo::load_s32(rdram, actor + brain::hit_points);
    const std::uint32_t part = load_u32(rdram, hit + singleton::hit_detail);
    // A hit with no part detail skips the yaw, health and pool changes. The hurt sound, the hit
    // class and the death check still run.
    if (part != 0) {
        const std::uint32_t r = abi::call(rdram, ctx, math_rand, {}) % 8;
        store_f32(rdram, yaw_target, static_cast<float>(r) * load_f32(rdram, hit_yaw_step));
        const std::uint8_t detail = vexo::load_u8(rdram, part + singleton::detail_bits);
        const std::int32_t amount = vexo::load_s32(rdram, hit + singleton::hit_amount);
        // On a non-pooled part, health is lowered before the light starts. On a pooled part, the
        // light starts first, then health, then the pool.
        if ((detail & 3) != part_class_pooled) {
            singleton::lower_health(rdram, actor, amount);
            abi::call(rdram, ctx, draw3d_light_start, {singleton::player_d, hurt_script});
        } else {
            abi::call(rdram, ctx, draw3d_light_start, {singleton::player_d, hurt_script});
            singleton::lower_health(rdram, actor, amount);
            // A pool that empties with its marker bit set ends the event here. The hurt sound, the
            // hit class and the death check are all skipped.
            if (lower_pool(rdram, ctx, obj, actor, (detail & 4) == 0 ? pool_of_a : pool_of_b, amount)) return;
        }
    }
    // The hurt sound plays when health was nonzero before the hit. It also plays when the actor is
    // not in the dead state and finished_count is 0.
    if (health_before != 0 || (load_s8(rdram, actor + brain::current_id) != singleton::state_dead &&
                               vexo::load_u8(rdram, actor + brain::finished_count) == 0))
        singleton::play_hurt_sound(rdram, ctx, obj, actor, pitch_usual, pitch_0x100, pitch_0x40);
    singleton::take_hit_class(rdram, ctx, actor, hit);
    // While hit points remain nonzero, the event stops here.
    if (vexo::load_s32(rdram, actor + brain::hit_points) != 0) return;
    // The slot is released whenever hit points are 0 after the hit, even if they were already 0.
    // The dead flag and the dying state are set only when health was nonzero before the hit.
    abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
    if (health_before != 0) {
        set_bits(rdram, obj + object::flags2, singleton::flags2_dead);
        singleton::start_state(rdram, ctx, obj, actor, singleton::state_dying);
    }
}

}  // namespace game
