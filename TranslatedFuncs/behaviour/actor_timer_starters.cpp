// State handlers that move an actor on when a timer runs out: the per-state countdown (brain
// float +0x64, some capped first), the time the state has lasted, and the idle delay.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "hit_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t frame_time = 0x80104E78;
constexpr std::uint32_t cap_start30 = 0x800FBD80;
constexpr std::uint32_t cap_hook_sound = 0x800FBD8C;
constexpr std::uint32_t hit_count_scale = 0x800FBD90;
constexpr std::uint32_t cap_start53_57 = 0x800FBDA8;
constexpr std::uint32_t destroy_after = 0x800FBDC4;
constexpr std::uint32_t idle_delay_low = 0x800FBDFC;
constexpr std::uint32_t idle_delay_high = 0x800FBE00;

constexpr std::uint32_t countdown = brain::word_64;  // f32

// The hit record that the timed hit hands to the object's own event hook.
constexpr std::uint32_t hit_push_bits = 0x424CCCCC;  // 51.2
constexpr std::uint32_t hit_class = 128;
constexpr std::uint32_t timed_hit_sound = 3518;

// States from which an idle actor may start its idle state.
constexpr std::int8_t idle_from_states[] = {4, 10, 14, 15, 16, 17, 18};
constexpr std::uint32_t idle_state = 23;
constexpr std::uint32_t sub_flag_idle_timer = 0x40;

float frame_factor(const std::uint8_t* rdram) { return vexo::load_f32(rdram, frame_time); }

void cap_countdown(std::uint8_t* rdram, std::uint32_t actor, std::uint32_t cap_at) {
    const float cap = vexo::load_f32(rdram, cap_at);
    if (vexo::load_f32(rdram, actor + countdown) > cap) vexo::store_f32(rdram, actor + countdown, cap);
}

// Counts the countdown down by the frame; true when it has reached 0 or gone below.
bool count_down(std::uint8_t* rdram, std::uint32_t actor) {
    const float left = vexo::load_f32(rdram, actor + countdown) - frame_factor(rdram);
    vexo::store_f32(rdram, actor + countdown, left);
    return left <= 0.0f;
}

void start_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t state) {
    abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, state});
}

void start_when_run_out(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t state) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (count_down(rdram, actor)) {
        start_state(rdram, ctx, obj, actor, state);
    } else {
        vexo::return_s32(ctx, 0);
    }
}

}  // namespace

GAME_FUNCTION(actor_timer64_start2) { start_when_run_out(rdram, ctx, 2); }

GAME_FUNCTION(actor_timer64_start30) {
    cap_countdown(rdram, vexo::arg_u32(ctx, 1), cap_start30);
    start_when_run_out(rdram, ctx, 30);
}

// At the end the actor is spent (brain word +4 := 0); the sub-record chooses its last state.
GAME_FUNCTION(actor_timer64_start53_57) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    cap_countdown(rdram, actor, cap_start53_57);
    if (!count_down(rdram, actor)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::store_u32(rdram, actor + brain::hit_points, 0);
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    start_state(rdram, ctx, obj, actor, vexo::load_s8(rdram, sub + type_record::end_state_choice) == -1 ? 53 : 57);
}

// Each step the object hits itself through its event hook, scaled by the frame, and the
// hit is heard; when the countdown runs out state 10 starts.
GAME_FUNCTION(actor_timer64_hook_sound) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    cap_countdown(rdram, actor, cap_hook_sound);
    {
        const float scaled = frame_factor(rdram) * vexo::load_f32(rdram, hit_count_scale);
        const auto count = static_cast<std::uint32_t>(abi::truncate_to_s32(scaled));
        hit_calls::deliver(rdram, ctx, obj, actor, 0, count, hit_push_bits, hit_class);
    }
    if (count_down(rdram, actor)) start_state(rdram, ctx, obj, actor, 10);
    abi::call(rdram, ctx, snd_req_server_a,
              {timed_hit_sound, vexo::load_u32(rdram, obj + object::position),
               vexo::load_u32(rdram, obj + object::position + 4), vexo::load_u32(rdram, obj + object::position + 8), 0,
               0xFFFFFFFF});
}

GAME_FUNCTION(actor_time_destroy) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (vexo::load_f32(rdram, destroy_after) < vexo::load_f32(rdram, actor + brain::entry_time))
        abi::call(rdram, ctx, obj_destroy, {obj, actor});
}

// Objects whose sub-record asks for it idle after a random delay, from their ordinary states
// only; the delay is drawn again each time the idle state starts. v0 = 1 when it started.
GAME_FUNCTION(actor_idle_timer_start23) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    if ((vexo::load_u32(rdram, sub + type_record::kind_flags) & sub_flag_idle_timer) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const float left = vexo::load_f32(rdram, actor + brain::idle_delay) - frame_factor(rdram);
    vexo::store_f32(rdram, actor + brain::idle_delay, left < 0.0f ? 0.0f : left);
    if (vexo::load_s32(rdram, actor + brain::hit_points) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::int8_t state = vexo::load_s8(rdram, actor + brain::current_id);
    bool from_ordinary_state = false;
    for (const std::int8_t s : idle_from_states) from_ordinary_state = from_ordinary_state || s == state;
    if (!(vexo::load_f32(rdram, actor + brain::idle_delay) <= 0.0f) || !from_ordinary_state) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::set_fpr_f32(ctx, 12, vexo::load_f32(rdram, idle_delay_low));
    vexo::set_fpr_f32(ctx, 14, vexo::load_f32(rdram, idle_delay_high));
    math_rand_range(rdram, ctx);
    vexo::store_f32(rdram, actor + brain::idle_delay, vexo::fpr_f32(ctx, 0));
    start_state(rdram, ctx, obj, actor, idle_state);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
