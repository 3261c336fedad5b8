// The mover's four states (wait at home, go out, wait at the far point, come back), which
// drive its progress, and the link handlers through which other objects request its legs,
// switch it on or off and start an animation on it.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "mover_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using namespace mover;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;

// Bits of the actor's requests word: request_leg sets one, the home or far wait checks it,
// drop_request clears it when the home or out state (request_out) or the far or back state
// (request_back) starts. Each is also the code handed to objlink_spawn when its leg starts.
constexpr std::uint32_t request_out = 0x10000, request_back = 0x20000;

// State flags (sub word +0x3C).
constexpr std::uint32_t home_needs_request = 0x10, far_needs_request = 0x20;
// With a keep flag set, starting the matching states leaves its request in place, so the next wait
// at home or far ends without a fresh request.
constexpr std::uint32_t keep_out_request = 0x40, keep_back_request = 0x80;
// A wait with its needs_held flag ends only while the object's mode bits hold step_held.
constexpr std::uint32_t home_needs_held = 0x100, far_needs_held = 0x200;
// A wait with its paused_while_held flag has its time reset on every step the object is held.
constexpr std::uint32_t home_paused_while_held = 0x400, far_paused_while_held = 0x800;
// A leg with only_held advances only while held, one with only_free only while not held; with both
// set it never advances.
constexpr std::uint32_t out_only_held = 0x4000, back_only_held = 0x8000;
constexpr std::uint32_t out_only_free = 0x10000, back_only_free = 0x20000;

// Progress at or above this value ends the out leg; the back leg ends at zero or below.
constexpr std::uint32_t leg_end = 0x800FC770;
// The leg sound is requested on the out start only while this word is nonzero.
constexpr std::uint32_t game_mode = game_state::state_mode;
constexpr std::uint32_t leg_sound = 1198;
constexpr std::uint32_t no_sound_owner = 0xFFFFFFFF;
constexpr std::uint32_t object_flag_stepping = 0x100;
constexpr std::uint32_t object_flags_switched_on = object::flag_shown_active;

// One wait state: the flag bits that gate it, the request it may need, the offset of its wait time
// in the sub record and the state it moves to.
struct Wait {
    std::uint32_t needs_request, request, needs_held, paused_while_held, time;
    std::int8_t next;
};
// Home waits for request_out and goes out; far waits for request_back and comes back.
constexpr Wait home_wait{home_needs_request,     request_out,   home_needs_held,
                         home_paused_while_held, sub_home_wait, state_out};
constexpr Wait far_wait{far_needs_request,     request_back, far_needs_held,
                        far_paused_while_held, sub_far_wait, state_back};

struct Leg {
    std::uint32_t only_free, only_held;
    // The sign of direction picks adding (+1) or subtracting (-1) the progress change.
    float direction;
};
constexpr Leg out_leg{out_only_free, out_only_held, 1.0f};
constexpr Leg back_leg{back_only_free, back_only_held, -1.0f};

std::uint32_t state_flags(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, sub_of(rdram, obj) + sub_flags);
}

bool held(const std::uint8_t* rdram, std::uint32_t obj) {
    return (load_u32(rdram, obj + object::mode_bits) & step_held) != 0;
}

// The request test is an assignment, so it decides first; the held tests can then only block. A
// blocked step zeroes the entry time, so the whole wait restarts once the block ends.
void wait_step(std::uint8_t* rdram, MipsContext* ctx, const Wait& wait) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t flags = state_flags(rdram, obj);
    bool ok = true;
    if (flags & wait.needs_request) ok = (load_u32(rdram, actor + requests) & wait.request) != 0;
    if ((flags & wait.needs_held) && !held(rdram, obj)) ok = false;
    if (((flags & wait.paused_while_held) && held(rdram, obj)) || !ok) {
        store_f32(rdram, actor + brain::entry_time, 0.0f);
        return;
    }
    // With a wait time of 30 the state changes on the first unblocked step whose entry time is 30
    // or more; a wait time of 0 moves at once.
    if (load_f32(rdram, actor + brain::entry_time) >= load_f32(rdram, sub_of(rdram, obj) + wait.time))
        actor_step::start_state(rdram, ctx, obj, actor, static_cast<std::uint32_t>(wait.next));
}

// Moves the progress by one step of the leg unless the leg is held; returns the progress.
float leg_step(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t actor, const Leg& leg) {
    const std::uint32_t flags = state_flags(rdram, obj);
    const bool is_held = held(rdram, obj);
    bool ok = true;
    if (flags & leg.only_free) ok = !is_held;
    if ((flags & leg.only_held) && !is_held) ok = false;
    // step_frozen blocks the leg whatever the held flags say.
    if (load_u32(rdram, obj + object::mode_bits) & step_frozen) ok = false;
    float now = load_f32(rdram, actor + progress);
    if (ok) {
        // The change is the step time over the leg time: with dt 1 and a leg time of 60 progress
        // moves about 0.0167 per step.
        const float change = dt(rdram) / load_f32(rdram, sub_of(rdram, obj) + sub_leg_time);
        now = leg.direction > 0.0f ? now + change : now - change;
        store_f32(rdram, actor + progress, now);
    }
    // A blocked leg returns the stored progress unchanged, so the caller's end test still runs.
    return now;
}

void drop_request(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t actor, std::uint32_t keep,
                  std::uint32_t request) {
    if ((state_flags(rdram, obj) & keep) == 0)
        vexo::store_u32(rdram, actor + requests, load_u32(rdram, actor + requests) & ~request);
}

void set_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits) {
    vexo::store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) | bits);
}

// Switches the object on, adds the request and starts the leg state directly, skipping the wait.
void request_leg(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t request, std::int8_t state) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    set_flags(rdram, obj, object_flags_switched_on);
    vexo::store_u32(rdram, actor + requests, load_u32(rdram, actor + requests) | request);
    actor_step::start_state(rdram, ctx, obj, actor, static_cast<std::uint32_t>(state));
}

// Writes 0 to the object's world bit and stores keep in keep_stepping; link_off passes 0 and also
// clears the stepping flag, link_off_stepping passes 1 and leaves it.
void switch_off(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t keep) {
    abi::call(rdram, ctx, world_obj_bit_write, {world::record, obj, 0});
    vexo::store_u32(rdram, actor + keep_stepping, keep);
}

}  // namespace

GAME_FUNCTION(actor_mover_home_step) { wait_step(rdram, ctx, home_wait); }
GAME_FUNCTION(actor_mover_far_step) { wait_step(rdram, ctx, far_wait); }

GAME_FUNCTION(actor_mover_out_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (leg_step(rdram, obj, actor, out_leg) >= load_f32(rdram, leg_end))
        actor_step::start_state(rdram, ctx, obj, actor, state_far);
}

GAME_FUNCTION(actor_mover_back_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Progress is not clamped here, so it can enter the home state slightly below zero.
    if (leg_step(rdram, obj, actor, back_leg) <= 0.0f) actor_step::start_state(rdram, ctx, obj, actor, state_home);
}

GAME_FUNCTION(actor_mover_home_start) {
    drop_request(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), keep_out_request, request_out);
}

GAME_FUNCTION(actor_mover_far_start) {
    drop_request(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), keep_back_request, request_back);
}

GAME_FUNCTION(actor_mover_out_start) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, objlink_spawn, {obj, request_out, obj});
    drop_request(rdram, obj, actor, keep_out_request, request_out);
    if (load_u32(rdram, game_mode) != 0)
        abi::call(rdram, ctx, snd_req_server_a,
                  {leg_sound, load_u32(rdram, obj + object::position), load_u32(rdram, obj + object::position + 4),
                   load_u32(rdram, obj + object::position + 8), 0, no_sound_owner});
}

GAME_FUNCTION(actor_mover_back_start) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, objlink_spawn, {obj, request_back, obj});
    drop_request(rdram, obj, actor, keep_back_request, request_back);
}

GAME_FUNCTION(actor_mover_link_anim) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t link = vexo::arg_u32(ctx, 2);
    // The animated id is set to 0xFF and the finished count cleared before the animation named by
    // the signed half-word at link +6 starts.
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    vexo::store_u8(rdram, actor + brain::finished_count, 0);
    abi::call(rdram, ctx, obj_lookup_and_start,
              {obj, static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, link + 6))), 1});
    set_flags(rdram, obj, object_flags_switched_on);
    abi::call(rdram, ctx, obj_anim_update, {obj});
}

GAME_FUNCTION(actor_mover_link_go_out) { request_leg(rdram, ctx, request_out, state_out); }
GAME_FUNCTION(actor_mover_link_go_back) { request_leg(rdram, ctx, request_back, state_back); }

GAME_FUNCTION(actor_mover_link_on) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Writes 1 to the object's world bit and sets the stepping flag, the reverse of link_off.
    abi::call(rdram, ctx, world_obj_bit_write, {world::record, obj, 1});
    set_flags(rdram, obj, object_flag_stepping);
}

GAME_FUNCTION(actor_mover_link_off) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    switch_off(rdram, ctx, obj, vexo::arg_u32(ctx, 1), 0);
    vexo::store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~object_flag_stepping);
}

GAME_FUNCTION(actor_mover_link_off_stepping) {
    switch_off(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), 1);
}

}  // namespace game
