// The per-frame advance of the trail system: element lives, node fading, the frame clock,
// detaching from owners and the timed calls.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "trail_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

inline constexpr std::uint32_t cleared_each_update = 0x800FFA68;  // u32
inline constexpr std::uint32_t spawned_time_scale = 0x80104E7C;   // f32
inline constexpr std::uint32_t attached_time_scale = 0x80104E80;  // f32
inline constexpr std::uint32_t node_fade_step = 0x800F1F08;       // f32
inline constexpr std::uint32_t node_release_limit = 0x800F1F0C;   // f32
inline constexpr std::int32_t frames_until_detached = 3;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }
float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }

void decrement_count(std::uint8_t* rdram, std::uint32_t addr) {
    const std::uint8_t count = vexo::load_u8(rdram, addr);
    if (count != 0) vexo::store_u8(rdram, addr, static_cast<std::uint8_t>(count - 1));
}

// The frame's step of an element: the global factor scaled by the factors of its flags.
// The global word carries the scaled step while the element is updated.
float element_step(std::uint8_t* rdram, std::uint32_t flags) {
    float d = f32(rdram, math::frame_time_factor);
    if (flags & trail::flag_attached) d *= f32(rdram, attached_time_scale);
    if (flags & trail::flag_spawned) d *= f32(rdram, spawned_time_scale);
    vexo::store_f32(rdram, math::frame_time_factor, d);
    return d;
}

void age_nodes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t system, std::uint32_t e, float d) {
    const bool element_dead = f32(rdram, e + trail::life) == 0.0f;
    for (std::uint32_t n = word(rdram, e + trail::nodes_head); n != 0;) {
        const std::uint32_t next = word(rdram, n + trail::node_next);
        float life = f32(rdram, n + trail::node_life);
        if (element_dead && life > 0.0f) life = 0.0f;
        if (life <= 0.0f) {
            life -= f32(rdram, node_fade_step);
            vexo::store_f32(rdram, n + trail::node_life, life);
            if (life < f32(rdram, node_release_limit)) abi::call(rdram, ctx, draw3d_trail_release_node, {system, e, n});
        } else {
            life -= d;
            vexo::store_f32(rdram, n + trail::node_life, life < 0.0f ? 0.0f : life);
        }
        n = next;
    }
}

}  // namespace

// a0 element: uncounted from its owner and kept alive at least for the final fade.
GAME_FUNCTION(draw3d_trail_detach) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = word(rdram, e + trail::owner);
    if (owner != 0) {
        const std::uint32_t flags = word(rdram, e + trail::flags);
        if (flags & trail::flag_spawned) decrement_count(rdram, owner + trail::owner_spawned_count);
        if (flags & trail::flag_attached) decrement_count(rdram, owner + trail::owner_attached_count);
    }
    vexo::store_u32(rdram, e + trail::owner, 0);
    const float fade = f32(rdram, word(rdram, e + trail::definition) + trail::def_detached_life);
    if (fade > f32(rdram, e + trail::life)) vexo::store_f32(rdram, e + trail::life, fade);
}

// a0 trail system, a1 owner: every live element of the owner detached.
GAME_FUNCTION(draw3d_trail_detach_all) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = vexo::arg_u32(ctx, 1);
    for (std::uint32_t e = word(rdram, system + trail::live_elements); e != 0; e = word(rdram, e + trail::node_next))
        if (word(rdram, e + trail::owner) == owner) abi::call(rdram, ctx, draw3d_trail_detach, {e});
}

// a0 trail system, a1 element: v0 1 while the element lives on, 0 when it is finished.
GAME_FUNCTION(draw3d_trail_update_element) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t e = vexo::arg_u32(ctx, 1);
    const std::uint32_t kept_factor = word(rdram, math::frame_time_factor);
    const std::uint32_t flags = word(rdram, e + trail::flags);
    const float d = element_step(rdram, flags);
    if (flags & trail::flag_node_owners) {
        const std::int32_t frames = vexo::load_s32(rdram, e + trail::frames_since_node) + 1;
        vexo::store_u32(rdram, e + trail::frames_since_node, static_cast<std::uint32_t>(frames));
        if (frames >= frames_until_detached) vexo::store_u32(rdram, e + trail::owner, 0);
    }
    if (!(f32(rdram, e + trail::clock_enable) < 0.0f))
        vexo::store_f32(rdram, e + trail::clock, f32(rdram, e + trail::clock) + d);
    const float life = f32(rdram, e + trail::life) - d;
    vexo::store_f32(rdram, e + trail::life, life < 0.0f ? 0.0f : life);
    age_nodes(rdram, ctx, system, e, d);
    const bool lives = vexo::load_s32(rdram, e + trail::nodes_count) != 0 ||
                       (f32(rdram, e + trail::life) != 0.0f && word(rdram, e + trail::owner) != 0);
    vexo::store_u32(rdram, math::frame_time_factor, kept_factor);
    vexo::return_s32(ctx, lives ? 1 : 0);
}

// a0 trail system: every live element updated, the finished ones detached and freed.
GAME_FUNCTION(draw3d_trail_update_all) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    for (std::uint32_t e = word(rdram, system + trail::live_elements); e != 0;) {
        const std::uint32_t next = word(rdram, e + trail::node_next);
        if (abi::call(rdram, ctx, draw3d_trail_update_element, {system, e}) == 0) {
            abi::call(rdram, ctx, draw3d_trail_detach, {e});
            abi::call(rdram, ctx, dlist_pool_give, {system + trail::element_pool, e});
        }
        e = next;
    }
}

// a0 trail system: each timed call whose timer runs out calls its callback once with
// a0 = the record; a record without calls left is freed.
GAME_FUNCTION(draw3d_timed_update) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const float d = f32(rdram, math::frame_time_factor);
    for (std::uint32_t r = word(rdram, system + trail::timed_used); r != 0;) {
        const std::uint32_t next = word(rdram, r + trail::node_next);
        float timer = f32(rdram, r + trail::timed_timer) - d;
        vexo::store_f32(rdram, r + trail::timed_timer, timer);
        if (timer <= 0.0f) {
            timer += f32(rdram, r + trail::timed_period);
            vexo::store_f32(rdram, r + trail::timed_timer, timer < 0.0f ? 0.0f : timer);
            abi::call_at(rdram, ctx, word(rdram, r + trail::timed_callback), {r});
            const std::int32_t calls = vexo::load_s32(rdram, r + trail::timed_calls) - 1;
            vexo::store_u32(rdram, r + trail::timed_calls, static_cast<std::uint32_t>(calls));
            if (calls <= 0) abi::call(rdram, ctx, dlist_pool_give, {system + trail::timed_pool, r});
        }
        r = next;
    }
}

// a0 trail system: the update of the frame, unless the game holds the trail system.
GAME_FUNCTION(draw3d_trail_frame_update) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, cleared_each_update, 0);
    if (vexo::load_u8(rdram, trail::hold) != 0) return;
    abi::call(rdram, ctx, draw3d_trail_update_all, {system});
    abi::call(rdram, ctx, draw3d_timed_update, {system});
}

}  // namespace game
