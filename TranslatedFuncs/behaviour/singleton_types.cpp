// Steps shared by the draw, step and event hooks of the object types that keep their state
// in fixed globals.

#include "singleton_types.hpp"

#include <algorithm>

namespace game::singleton {

// Nothing is drawn when the actor's draw_enable word is 0. The context's word +4 together with
// `shadow` gates the s0_1330 call, while its word +0 gates everything after, so a context with
// only word +4 set gets that call and no model.
void draw_tinted(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t context,
                 std::uint32_t player, bool shadow) {
    if (vexo::load_u32(rdram, actor + draw_enable) == 0) return;
    if (vexo::load_u32(rdram, context + 4) != 0 && shadow) abi::call(rdram, ctx, s0_1330, {obj, actor, context});
    if (vexo::load_u32(rdram, context) == 0) return;
    // The player's light is applied and the light environment updated before s0_1311 runs; the
    // tint mode word is cleared only after it, and obj_spawn_model_fx comes last.
    abi::call(rdram, ctx, draw3d_light_apply, {player});
    abi::call(rdram, ctx, draw3d_light_env_update, {});
    abi::call(rdram, ctx, s0_1311, {obj, actor, context});
    vexo::store_u32(rdram, tint_mode, 0);
    abi::call(rdram, ctx, obj_spawn_model_fx, {obj, context});
}

void count_and_scale(std::uint8_t* rdram, std::uint32_t actor) {
    // The counter saturates: 99 becomes 100, and 100 stays. The factor is multiplied in place, so
    // calls compound: 1.0 with time_scale 0.5 gives 0.5, and a second call in one step gives 0.25.
    const std::int8_t steps = vexo::load_s8(rdram, actor + step_counter);
    if (steps < step_counter_cap) vexo::store_u8(rdram, actor + step_counter, static_cast<std::uint8_t>(steps + 1));
    vexo::store_f32(rdram, math::frame_time_factor,
                    vexo::load_f32(rdram, math::frame_time_factor) * vexo::load_f32(rdram, time_scale));
}

void run_down_reaction_timer(std::uint8_t* rdram, std::uint32_t actor) {
    // Uses the frame-time factor as it stands at the call. Example: timer 0.5, factor 2.0 gives
    // -1.5, stored as 0.
    const float left = vexo::load_f32(rdram, actor + reaction_timer) - vexo::load_f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, actor + reaction_timer, left < 0.0f ? 0.0f : left);
}

void run_state_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    // A 0 entry pointer, or a 0 routine word at entry +8, skips the call; otherwise the routine
    // runs at its game address with object and actor.
    const std::uint32_t entry = vexo::load_u32(rdram, actor + brain::current_entry);
    if (entry == 0) return;
    const std::uint32_t routine = vexo::load_u32(rdram, entry + 8);
    if (routine != 0) abi::call_at(rdram, ctx, routine, {obj, actor});
}

void raise_hit_alert(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t hit) {
    const std::uint32_t source = vexo::load_u32(rdram, hit + hit_source);
    if (source == 0) {
        abi::call(rdram, ctx, obj_falloff_max, {obj, actor, alert_point, alert_radius});
    } else if (vexo::load_u8(rdram, source + object::record_class) != source_kind_effect ||
               vexo::load_u32(rdram, source + source_owner) != 0) {
        abi::call(rdram, ctx, obj_falloff_max, {obj, actor, source + object::position, alert_radius});
    }
}

void play_hurt_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                     std::uint32_t usual_pitch, std::uint32_t pitch_0x100, std::uint32_t pitch_0x40) {
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const auto id = static_cast<std::int32_t>(vexo::load_s16(rdram, sub + sub_sound_id));
    // A 0 sound id in the object's type record means no sound. The counter must exceed 10, so at
    // least 11 counted steps follow each reset below.
    if (id == 0 || vexo::load_s8(rdram, actor + step_counter) <= hurt_sound_spacing) return;
    const std::uint32_t flags = vexo::load_u32(rdram, game_flags);
    // Bit 0x100 is tested first, so with both bits set pitch_0x100 wins. The pitch arguments are
    // addresses, and the word stored at the chosen one goes to the sound call.
    const std::uint32_t pitch = (flags & 0x100) != 0 ? pitch_0x100 : (flags & 0x40) != 0 ? pitch_0x40 : usual_pitch;
    abi::call(rdram, ctx, snd_req_server_a_alt,
              {static_cast<std::uint32_t>(id), vexo::load_u32(rdram, obj + object::position),
               vexo::load_u32(rdram, obj + object::position + 4), vexo::load_u32(rdram, obj + object::position + 8), 0,
               0xFFFFFFFF, vexo::load_u32(rdram, pitch)});
    vexo::store_u8(rdram, actor + step_counter, 0);
}

void take_hit_class(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t hit) {
    // A sum below 255 saturates the factor; a larger one keeps only its low byte.
    const std::uint8_t factor = vexo::load_u8(rdram, actor + brain::type_byte_cc);
    const auto sum = static_cast<std::int32_t>(factor + vexo::load_u32(rdram, hit + hit_amount));
    vexo::store_u8(
        rdram, actor + brain::type_byte_cc,
        sum < 255 ? 255 : static_cast<std::uint8_t>(factor + vexo::load_u8(rdram, hit + hit_amount_low_byte)));

    std::uint32_t cls = vexo::load_u32(rdram, hit + hit_class);
    // With class_random set, a draw whose value mod 1000 is below 500 replaces the whole class
    // word with class_strong, not just that bit.
    if ((cls & class_random) != 0 && abi::call(rdram, ctx, math_rand, {}) % 1000 < 500) cls = class_strong;
    // When the byte is 0, only exact values convert: strong becomes random, heavy becomes light.
    // Example: 0x200 drawn into 0x400 goes back to 0x200 here.
    if (vexo::load_u8(rdram, strong_classes_allowed) == 0) {
        if (cls == class_strong)
            cls = class_random;
        else if (cls == class_heavy)
            cls = class_light;
    }
    // The class goes back into the hit record; the actor flags lose their 0x7F80 bits before the
    // whole class word is ORed in.
    vexo::store_u32(rdram, hit + hit_class, cls);
    vexo::store_u32(rdram, actor + brain::flags,
                    (vexo::load_u32(rdram, actor + brain::flags) & ~actor_class_bits) | cls);
}

void lower_health(std::uint8_t* rdram, std::uint32_t actor, std::int32_t amount) {
    // Computed in 64 bits so the subtraction cannot overflow before the clamp. Example: health 5,
    // amount 8 gives -3, stored as 0; a negative amount raises health.
    const std::int64_t left = static_cast<std::int64_t>(vexo::load_s32(rdram, actor + brain::hit_points)) - amount;
    vexo::store_u32(rdram, actor + brain::hit_points,
                    static_cast<std::uint32_t>(static_cast<std::int32_t>(std::max<std::int64_t>(0, left))));
}

}  // namespace game::singleton
