// Alerts: a disturbance at a point raises the alert level of actors within reach, and each
// step an actor's level turns into a reaction or decays.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "actor_variants.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// Per-step amount that actor_alert_update subtracts from an alert level.
constexpr std::uint32_t frame_time = 0x80104E78;
constexpr std::uint32_t last_alert_point = 0x8010594C;                       // f32 x3
constexpr std::uint32_t watched_point = 0x80105940;                          // f32 x3
constexpr std::uint32_t strengths[] = {0x800FBCB4, 0x800FBCB8, 0x800FBCBC};  // levels 1..3
constexpr std::uint32_t radius_scale = 0x800FBCC0;
constexpr std::uint32_t alert_threshold = 0x800FBA4C;

constexpr std::uint32_t sub_alert_radius = 0x68;
constexpr std::uint32_t attack_pause = 0x174;  // type area, f32
constexpr std::uint32_t alert_state = 12;

// Copies the three words as raw bits, so the floats pass unchanged.
void copy_point(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u32(rdram, to + 4 * i, vexo::load_u32(rdram, from + 4 * i));
}

std::int32_t current_variant_byte(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_s8(rdram, actor + brain::state_bytes +
                                    static_cast<std::uint32_t>(vexo::load_s8(rdram, actor + brain::state_index)));
}

}  // namespace

// a2 the point, a3 the level 1..3. Only variants 0, 1, 2 and 8 hear it.
GAME_FUNCTION(obj_falloff_max) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t point = vexo::arg_u32(ctx, 2);
    const std::uint32_t level = vexo::arg_u32(ctx, 3);
    const std::int32_t variant = current_variant_byte(rdram, actor);
    // Variants 3..7, any above 8 and any negative variant ignore the disturbance.
    if (!((variant >= 0 && variant <= 2) || variant == 8)) return;
    if (level < 1 || level > 3) return;
    const float strength = vexo::load_f32(rdram, strengths[level - 1]);
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const float radius = vexo::load_f32(rdram, sub + sub_alert_radius) * vexo::load_f32(rdram, radius_scale);
    abi::call(rdram, ctx, math_vec3_dist, {obj + object::position, point});
    const float dist = vexo::fpr_f32(ctx, 0);
    // Written as a negation so that a NaN distance also returns here.
    if (!(dist < radius)) return;
    // The value falls off linearly to zero at the edge: with radius 20, distance 5 and strength 4,
    // value = 15 / 20 * 4 = 3.
    const float value = (radius - dist) / radius * strength;
    const float current = vexo::load_f32(rdram, actor + brain::word_44);
    // A weaker disturbance never lowers or adds to a stronger level.
    if (!(value > current)) return;
    const float sum = current + value;
    // Stores the smaller of value and current + value; for a current level of 0 or more that is
    // value, so current 1 and value 3 store 3.
    vexo::store_f32(rdram, actor + brain::word_44, value < sum ? value : sum);
    // The point is recorded only when the level was raised.
    copy_point(rdram, last_alert_point, point);
}

GAME_FUNCTION(actor_alert_update) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (vexo::load_s32(rdram, actor + brain::hit_points) == 0 || vexo::load_s8(rdram, actor + brain::current_id) == 0)
        return;
    const float step = vexo::load_f32(rdram, frame_time);
    const float level = vexo::load_f32(rdram, actor + brain::word_44);
    const std::uint8_t state = vexo::load_u8(rdram, actor + brain::alert_latch);

    // Latch 1 is set after a threshold crossing; the level then only decays until it reaches zero.
    if (state == 1) {
        const float decayed = level - step;
        vexo::store_f32(rdram, actor + brain::word_44, decayed);
        // Clamps the overshoot to 0 and reopens the latch, so a later level can cross the
        // threshold again.
        if (decayed <= 0.0f) {
            vexo::store_f32(rdram, actor + brain::word_44, 0.0f);
            vexo::store_u8(rdram, actor + brain::alert_latch, 0);
            // With a world reference, its node half becomes the node of path byte +1 nearest the
            // object.
            if (vexo::load_u8(rdram, actor + brain::world_ref) != 0) {
                const std::uint32_t path =
                    static_cast<std::uint32_t>(vexo::load_s8(rdram, actor + brain::world_ref + 1));
                const std::uint32_t node =
                    abi::call(rdram, ctx, scene_block80_nearest, {world::record, path, obj + object::position});
                vexo::store_u16(rdram, actor + brain::world_ref + 2, static_cast<std::uint16_t>(node));
            }
        }
        return;
    }
    // Latch values other than 0 and 1 do nothing, and do not even clear the attack pause.
    if (state != 0) return;

    if (level > vexo::load_f32(rdram, alert_threshold)) {
        const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
        // This is the same test as actor_variant_mask_test: the excluded state and no-variant
        // sub-records never answer.
        const bool answers =
            vexo::load_s8(rdram, actor + brain::current_id) != actor_variant::excluded_state &&
            (vexo::load_u32(rdram, sub + actor_variant::sub_flags) & actor_variant::sub_flag_no_variants) == 0;
        const std::uint16_t mask = actor_variant::mask(vexo::load_s8(rdram, actor + brain::state_index));
        if (answers && (vexo::load_u16(rdram, sub + actor_variant::sub_field_a6) & mask) != 0)
            abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, alert_state});
        // Set even when the variant does not answer, so the level then only decays under latch 1.
        copy_point(rdram, watched_point, last_alert_point);
        vexo::store_u8(rdram, actor + brain::alert_latch, 1);
    } else if (level > 0.0f) {
        const float decayed = level - step;
        vexo::store_f32(rdram, actor + brain::word_44, decayed > 0.0f ? decayed : 0.0f);
    }
    // Reached only in latch 0; it clears the pause that holds back actions 17 and 18 in
    // actor_helper_b.
    vexo::store_f32(rdram, actor + attack_pause, 0.0f);
}

}  // namespace game
