// Rumble: each port with a rumble pak sums the world effects at its listening position and
// its own effects, and pulses the motor by a duty accumulator.

#include "../support/abi.hpp"
#include "controller_records.hpp"
#include "game/functions.hpp"
#include "os_calls.hpp"
#include "accessories.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace c = controller;
using abi::call;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// True when any of three outside words says so: the mute byte is nonzero, the mute word is
// nonzero, or the play-state word is anything but 1.
bool muted(const std::uint8_t* rdram) {
    return vexo::load_u8(rdram, c::mute_byte) != 0 || load_u32(rdram, c::mute_word) != 0 ||
           load_u32(rdram, c::play_state_word) != 1;
}

// Adds the world effects heard at the port's listening position to the port's own effects, each
// read from float register 0 after req_float_update; the position's floats go in as raw bit
// patterns in the integer slots.
float summed_strength(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec) {
    const std::uint32_t position = rec + c::listen_position;
    call(rdram, ctx, req_float_update,
         {c::world_effects, load_u32(rdram, position), load_u32(rdram, position + 4), load_u32(rdram, position + 8)});
    // Kept before the second call, which overwrites float register 0.
    const float world = vexo::fpr_f32(ctx, 0);
    call(rdram, ctx, req_float_update, {rec + c::effect_list, 0, 0, 0});
    return world + vexo::fpr_f32(ctx, 0);
}

void stop_every_port(std::uint8_t* rdram, MipsContext* ctx) {
    for (std::uint32_t p = 0; p < c::ports; ++p) call(rdram, ctx, input_rumble_stop, {c::record_of(p)});
}

// Passes the port number sign-extended from its byte; a result of 0 is what input_rumble_stop
// takes as success.
std::uint32_t motor_init(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec) {
    return call(rdram, ctx, varkon::varkon_motor_init,
                {c::si_queue, rec + c::motor_pfs, static_cast<std::uint32_t>(vexo::load_s8(rdram, rec + c::port))});
}

}  // namespace

// a0 record, per retrace under the input lock: strength into the accumulator; the motor
// starts whenever the sum passes the threshold and is stopped otherwise.
GAME_FUNCTION(input_rumble_update) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    // Without a ready motor nothing is stored and the motor is left as it is.
    if (load_u32(rdram, rec + c::motor_ready) == 0) return;
    float strength = 0.0f;
    // No request or a mute gives strength 0, which skips the accumulator and stops the motor; the
    // accumulator keeps its remainder.
    if (load_u32(rdram, rec + c::rumble_request) == 0 || muted(rdram)) {
        call(rdram, ctx, req_list_c, {rec + c::effect_list});
    } else {
        call(rdram, ctx, req_list_b, {rec + c::effect_list});
        strength = summed_strength(rdram, ctx, rec);
    }
    store_f32(rdram, rec + c::rumble_strength, strength);
    if (strength != 0.0f) {
        const float sum = load_f32(rdram, rec + c::rumble_accumulator) + strength;
        store_f32(rdram, rec + c::rumble_accumulator, sum);
        const float threshold = load_f32(rdram, c::duty_threshold);
        // The accumulator turns strength into a duty cycle: with a threshold of 1.0 and strength
        // 0.4 the sums run 0.4, 0.8, 1.2 (start, keep 0.2), 0.6, 1.0 (start, keep 0.0), so the
        // motor runs on two of five retraces.
        if (sum >= threshold) {
            store_f32(rdram, rec + c::rumble_accumulator, sum - threshold);
            call(rdram, ctx, osMotorStart, {rec + c::motor_pfs});
            return;
        }
    }
    call(rdram, ctx, osMotorStop, {rec + c::motor_pfs});
}

// a0 record: request off, effects dropped, the pak initialised again and the motor
// stopped; only for a connected port while input runs.
GAME_FUNCTION(input_rumble_stop) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    // Returns at once, request untouched, when input is disabled or the port is not connected.
    if (vexo::load_u8(rdram, c::enabled) == 0 || load_u32(rdram, rec + c::connected) == 0) return;
    // Takes the input lock, blocking until its one message is free, and on success records the
    // current thread's priority as the holder.
    if (static_cast<std::int32_t>(call(rdram, ctx, osRecvMesg, {c::lock_queue, 0, os::block})) == 0)
        store_u32(rdram, c::lock_holder_priority, call(rdram, ctx, osGetThreadPri, {0}));
    call(rdram, ctx, input_read_pads, {});
    vexo::store_u8(rdram, c::si_phase, c::phase_idle);
    store_u32(rdram, rec + c::rumble_request, 0);
    store_u32(rdram, rec + c::rumble_strength, 0);
    store_u32(rdram, rec + c::rumble_accumulator, 0);
    call(rdram, ctx, req_list_a, {rec + c::effect_list, rec + c::effect_nodes, c::effect_node_count});
    // The first init's result is ignored; only the second, after two stops, decides whether
    // motor_ready is set.
    motor_init(rdram, ctx, rec);
    call(rdram, ctx, osMotorStop, {rec + c::motor_pfs});
    call(rdram, ctx, osMotorStop, {rec + c::motor_pfs});
    if (motor_init(rdram, ctx, rec) == 0) store_u32(rdram, rec + c::motor_ready, 1);
    vexo::store_u8(rdram, c::si_phase, c::phase_idle);
    // Marks the lock free with -1, then returns its message so the next blocked osRecvMesg can
    // take it.
    store_u32(rdram, c::lock_holder_priority, 0xFFFFFFFFu);
    call(rdram, ctx, osSendMesg, {c::lock_queue, 0, os::block});
}

// a0 record, a1 request: 0 switches the port's rumble off and resets it.
GAME_FUNCTION(input_rumble_set) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const std::uint32_t request = vexo::arg_u32(ctx, 1);
    // Cleared here before the stop, since input_rumble_stop returns early for a disabled or
    // disconnected port and would leave it set.
    if (request == 0) {
        store_u32(rdram, rec + c::rumble_request, 0);
        call(rdram, ctx, input_rumble_stop, {rec});
    } else {
        store_u32(rdram, rec + c::rumble_request, request);
    }
}

GAME_FUNCTION(input_rumble_stop_ports) { stop_every_port(rdram, ctx); }

// a0 request for all four ports; 0 also drops the world effects.
GAME_FUNCTION(input_rumble_req_a) {
    const std::uint32_t request = vexo::arg_u32(ctx, 0);
    for (std::uint32_t p = 0; p < c::ports; ++p) call(rdram, ctx, input_rumble_set, {c::record_of(p), request});
    if (request == 0) call(rdram, ctx, req_list_c, {c::world_effects});
}

GAME_FUNCTION(input_rumble_pause) {
    for (std::uint32_t p = 0; p < c::ports; ++p)
        store_u32(rdram, c::saved_requests + 4 * p, load_u32(rdram, c::record_of(p) + c::rumble_request));
    call(rdram, ctx, req_list_c, {c::world_effects});
    stop_every_port(rdram, ctx);
    store_u32(rdram, c::rumble_paused, 1);
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(input_rumble_resume) {
    // Without a preceding pause the saved requests are not restored.
    if (load_u32(rdram, c::rumble_paused) == 0) return;
    // Stops first, since the stop clears the request; restoring before it would lose the saved
    // values.
    stop_every_port(rdram, ctx);
    for (std::uint32_t p = 0; p < c::ports; ++p)
        store_u32(rdram, c::record_of(p) + c::rumble_request, load_u32(rdram, c::saved_requests + 4 * p));
    call(rdram, ctx, req_list_c, {c::world_effects});
    store_u32(rdram, c::rumble_paused, 0);
}

}  // namespace game
