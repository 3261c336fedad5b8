// Further state routines of the carried object: the repeated use with its looping sound,
// the use that holds and hits a linked object, the waits for and ends of the type's own
// effect elements, a hit on the own large record, the spin shown by the joint callbacks,
// and the start of the timer.

#include <bit>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../world/large_records.hpp"
#include "carry_fields.hpp"
#include "hit_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Tuning constants of the cartridge data.
constexpr std::uint32_t interval_single = 0x800FE4B8, interval_multi = 0x800FE4C0;  // f64
constexpr std::uint32_t link_time_limit = 0x800FE4CC;
constexpr std::uint32_t link_cooldown = 0x800FE4D0;
constexpr std::uint32_t repeat_cooldown_rate = 0x800FE590;
constexpr std::uint32_t spin_decay = 0x800FE594;
constexpr std::uint32_t spin_feedback_scale = 0x800FE598;  // f64
constexpr std::uint32_t spin_feedback_limit = 0x800FE5A0;  // f64
constexpr std::uint32_t spin_feedback_max = 0x800FE5A8;
constexpr std::uint32_t spin_target = 0x800FE5B0;
constexpr std::uint32_t link_end_cooldown = 0x800FE5C0;
constexpr std::uint32_t timer_length = 0x800FE5F4, timer_length_second = 0x800FE5F8;

constexpr std::uint32_t repeat_spin_rate = 0x3E567751;  // 0.20943953
constexpr std::uint32_t spin_accel_rate = 0x3C8F5C29;   // 0.0175
constexpr std::uint32_t link_raise = 0x3E2AAAAB;        // 0.16666667
constexpr std::uint32_t hit_push = 0x41CCCCCC;          // 25.6
constexpr float repeat_spin_fraction = 0.4f;

constexpr std::uint32_t fire_id_multi = 4009, fire_id_single = 30;
constexpr std::uint32_t loop_repeat = 3550, sound_repeat_end = 3554, loop_carry = 4150;
constexpr std::uint32_t sound_retire = 4059;
constexpr std::uint32_t fx_own_multi = 4019, fx_own_single = 46;
constexpr std::uint32_t kind_type = 12;
constexpr std::int32_t type_linking = 17;
constexpr std::int8_t state_use = 4, state_switch = 1;

constexpr std::uint32_t link_hit_amount = 85, link_hit_class = 128;
constexpr std::uint32_t self_hit_amount = 768, self_hit_class = 0x1000080;
constexpr std::uint32_t linked_entry_released = 10;
constexpr std::uint32_t controller_feedback = 0x168;  // f32 of the controller record
constexpr std::uint32_t model_position = 0x128;       // of the model instance
constexpr std::uint32_t sub_record_kind = 0x00;
constexpr std::uint32_t shows_spin = 0x4000000;  // carried object flag

float frame_time(const std::uint8_t* rdram) { return load_f32(rdram, math::frame_time_factor); }

std::uint32_t fire_id(const std::uint8_t* rdram) { return carry::mode_zero(rdram) ? fire_id_single : fire_id_multi; }

std::uint32_t own_fx(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large) {
    const std::uint32_t id = carry::mode_zero(rdram) ? fx_own_single : fx_own_multi;
    return abi::call(rdram, ctx, fx_find_in_range, {carry::fx_system, large, id, id});
}

void approach_repeat_spin(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor) {
    abi::call(rdram, ctx, math_approach_ptr,
              {actor + carry::spin_rate, repeat_spin_rate, math::bits(repeat_spin_fraction)});
}

// A linked object of kind 1 that still has a hit-point word goes into its released entry.
void let_linked_go(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t linked) {
    if (linked == 0 || load_u32(rdram, linked + object::hit_points) == 0) return;
    const std::uint32_t sub = load_u32(rdram, linked + object::type_record);
    if (sub == 0 || load_s32(rdram, sub + sub_record_kind) != 1) return;
    abi::call(rdram, ctx, obj_start_entry_by_id, {linked, linked + object::brain, linked_entry_released});
}

void release_link(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carried) {
    const std::uint32_t actor = carry::actor_of(carried);
    let_linked_go(rdram, ctx, load_u32(rdram, actor + carry::linked));
    store_u32(rdram, actor + carry::linked, 0);
}

void hit_target(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, std::uint32_t amount,
                std::uint32_t hit_class) {
    hit_calls::deliver(rdram, ctx, target, target + object::brain, 0, amount, hit_push, hit_class);
}

}  // namespace

// a0 carried object, a1 its actor: the first shot of a repeated use.
GAME_FUNCTION(carry_repeat_start) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    store_f32(rdram, actor + carry::repeat_timer, 0.0f);
    abi::call(rdram, ctx, bigrec_snd_loop_b, {large, loop_repeat});
    store_f32(rdram, actor + carry::cooldown, load_f32(rdram, repeat_cooldown_rate) * carry::use_scale(rdram, large));
    abi::call(rdram, ctx, bigrec_apply_kind, {large});
    carry::use_or_stop(rdram, ctx, carried, fire_id(rdram));
}

// a0 carried object, a1 its actor: fires at intervals while the trigger is held and type
// 12's kind has a count; otherwise ends the use with its closing sound.
GAME_FUNCTION(carry_repeat_step) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    if (carry::trigger_held(rdram, large) && abi::call(rdram, ctx, obj_type_short, {large, kind_type}) != 0 &&
        !carry::use_blocked(rdram, ctx, large)) {
        if (load_u32(rdram, large + bigrec::sound_nodes + 4) == 0)
            abi::call(rdram, ctx, bigrec_snd_loop_b, {large, loop_repeat});
        approach_repeat_spin(rdram, ctx, actor);
        const float left = load_f32(rdram, actor + carry::repeat_timer) - frame_time(rdram);
        store_f32(rdram, actor + carry::repeat_timer, left);
        if (left <= 0.0f) {
            abi::call(rdram, ctx, bigrec_apply_kind, {large});
            const double interval = load_f64(rdram, carry::mode_zero(rdram) ? interval_single : interval_multi);
            store_f32(rdram, actor + carry::repeat_timer,
                      static_cast<float>(static_cast<double>(load_f32(rdram, actor + carry::repeat_timer)) + interval));
            carry::use_or_stop(rdram, ctx, carried, fire_id(rdram));
        }
        return;
    }
    const std::uint32_t instance = load_u32(rdram, large + bigrec::view);
    const std::uint32_t position = instance != 0 ? instance + model_position : large + object::position;
    carry::start_entry(rdram, ctx, carried, carry::entry_ready);
    abi::call(rdram, ctx, bigrec_snd_stop_a, {large});
    abi::call(rdram, ctx, bigrec_snd_stop_b, {large});
    abi::call(rdram, ctx, snd_req_server_a,
              {sound_repeat_end, load_u32(rdram, position), load_u32(rdram, position + 4),
               load_u32(rdram, position + 8), position, 0xFFFFFFFFu});
    approach_repeat_spin(rdram, ctx, actor);
}

// a0 carried object, a1 its actor: hits the linked object while the trigger is held and it
// lasts; lets it go and ends the use otherwise.
GAME_FUNCTION(carry_link_step) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    const std::uint32_t linked = load_u32(rdram, actor + carry::linked);
    if (!(load_f32(rdram, actor + brain::entry_time) > load_f32(rdram, link_time_limit)) || linked != 0) {
        if (carry::trigger_held(rdram, large)) {
            if (linked == 0) return;
            if (load_s32(rdram, linked + object::hit_points) < 1) {
                store_f32(rdram, actor + brain::entry_time, 0.0f);
                let_linked_go(rdram, ctx, linked);
                store_u32(rdram, actor + carry::linked, 0);
            } else {
                hit_target(rdram, ctx, linked, link_hit_amount, link_hit_class);
                abi::call(rdram, ctx, bigrec_raise_6e8, {large, link_raise, 0xFFFFFFFFu, 0});
            }
            return;
        }
        let_linked_go(rdram, ctx, linked);
    }
    store_u32(rdram, actor + carry::linked, 0);
    abi::call(rdram, ctx, bigrec_snd_stop_a, {large});
    store_f32(rdram, actor + carry::cooldown, load_f32(rdram, link_cooldown));
    carry::start_entry(rdram, ctx, carried, carry::entry_ready);
}

// a0 carried object: the linked object goes.
GAME_FUNCTION(carry_link_release) { release_link(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 carried object: the linked object goes, the loop sound stops, and after a cooldown the
// object is ready.
GAME_FUNCTION(carry_link_end) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t large = carry::large_of(rdram, carried);
    release_link(rdram, ctx, carried);
    abi::call(rdram, ctx, bigrec_snd_stop_a, {large});
    store_f32(rdram, carry::actor_of(carried) + carry::cooldown, load_f32(rdram, link_end_cooldown));
    carry::start_entry(rdram, ctx, carried, carry::entry_ready);
}

// a0 carried object: the large record's sound nodes go; type 17 also lets its linked object go.
GAME_FUNCTION(carry_stop) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t large = carry::large_of(rdram, carried);
    abi::call(rdram, ctx, rec_release_snd_nodes, {large});
    if (carry::current_type(rdram, large) != type_linking) return;
    release_link(rdram, ctx, carried);
    abi::call(rdram, ctx, bigrec_snd_stop_a, {large});
}

// a0 carried object, a1 its actor: entry 5 while the type's own effect exists.
GAME_FUNCTION(carry_fx_wait) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (own_fx(rdram, ctx, carry::large_of(rdram, carried)) != 0 &&
        vexo::load_s8(rdram, actor + brain::current_id) != state_switch)
        carry::start_entry(rdram, ctx, carried, carry::entry_used);
}

// a0 carried object: the type's own effect ends.
GAME_FUNCTION(carry_fx_trigger) {
    const std::uint32_t element = own_fx(rdram, ctx, carry::large_of(rdram, vexo::arg_u32(ctx, 0)));
    if (element == 0) return;
    abi::call(rdram, ctx, snd_req_server_a_ex, {sound_retire});
    abi::call(rdram, ctx, fx_element_retire, {element});
    abi::call(rdram, ctx, fx_element_detach, {element});
}

// a0 carried object: a hit on its own large record.
GAME_FUNCTION(carry_self_hit) {
    hit_target(rdram, ctx, carry::large_of(rdram, vexo::arg_u32(ctx, 0)), self_hit_amount, self_hit_class);
}

// a0 carried object: the carried object's looping sound.
GAME_FUNCTION(carry_loop_sound) {
    abi::call(rdram, ctx, bigrec_snd_loop_a, {carry::large_of(rdram, vexo::arg_u32(ctx, 0)), loop_carry});
}

// a0 carried object, a1 its actor: the spin slows outside the use state, turns the angle and
// is fed back to the controller.
GAME_FUNCTION(carry_spin_update) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    if (vexo::load_s8(rdram, actor + brain::current_id) != state_use) {
        vexo::set_fpr_f32(ctx, 12, load_f32(rdram, actor + carry::spin_rate));
        vexo::set_fpr_f32(ctx, 14, load_f32(rdram, spin_decay));
        abi::call(rdram, ctx, math_approach_b, {});
        store_f32(rdram, actor + carry::spin_rate, vexo::fpr_f32(ctx, 0));
    }
    const float rate = load_f32(rdram, actor + carry::spin_rate);
    store_f32(rdram, actor + carry::spin_angle,
              load_f32(rdram, actor + carry::spin_angle) + 2.0f * rate * frame_time(rdram));
    const double v = static_cast<double>(rate < 0.0f ? -rate : rate) * load_f64(rdram, spin_feedback_scale);
    const std::uint32_t controller = load_u32(rdram, large + bigrec::pad);
    if (controller == 0) return;
    store_f32(rdram, controller + controller_feedback,
              v > load_f64(rdram, spin_feedback_limit) ? load_f32(rdram, spin_feedback_max) : static_cast<float>(v));
}

// a0 carried object, a1 its actor: the spin speeds up toward its rate.
GAME_FUNCTION(carry_spin_accel) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::set_fpr_f32(ctx, 12, load_f32(rdram, actor + carry::spin_rate));
    vexo::set_fpr_f32(ctx, 14, load_f32(rdram, spin_target));
    abi::call(rdram, ctx, math_approach, {0, 0, spin_accel_rate});
    const float rate = vexo::fpr_f32(ctx, 0);
    store_f32(rdram, actor + carry::spin_rate, rate);
    store_f32(rdram, actor + carry::spin_angle, load_f32(rdram, actor + carry::spin_angle) + rate * frame_time(rdram));
    store_u32(rdram, carried + object::flags, load_u32(rdram, carried + object::flags) | shows_spin);
}

// a1 actor: the timer starts, and the lift may sound again.
GAME_FUNCTION(carry_timer_start) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    store_f32(rdram, actor + carry::timer,
              load_f32(rdram, carry::second_timer_constants(rdram) ? timer_length_second : timer_length));
    store_u32(rdram, actor + carry::lift_sound_played, 0);
}

}  // namespace game
