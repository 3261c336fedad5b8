// The one-time controller set-up of the start-up (queues, the input lock, one controller
// record per port and the combined fifth) and the input clean-up when a running game is
// left for the front end.

#include <cstdint>

#include "../core/controller_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/records/controllers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace c = controller;

constexpr std::uint32_t si_event = 5;  // OS_EVENT_SI
constexpr std::uint32_t si_event_message = 1;
constexpr std::uint32_t queue_slots = 1;
constexpr std::uint8_t counter_repeat_start = 48;
constexpr std::uint32_t counter_entries = 32;
constexpr std::uint32_t cleared_words[] = {c::connected,          c::motor_ready,     c::rumble_request,
                                           c::detect_cleared,     c::listen_position, c::listen_position + 4,
                                           c::listen_position + 8};
constexpr std::uint32_t event_words_first = c::previous_buttons;  // six words up to `repeated`
constexpr std::uint32_t event_words = 6;
constexpr std::uint32_t stick_bytes = 4;  // +0xC4 .. +0xC7

// Word cleared when the game is left: the running game's play flag.
constexpr std::uint32_t play_flag = 0x80125224;
// The front-end routine that resets the deferred calls and queues the front end's start.
constexpr std::uint32_t front_end_start = 0x004181B4;

// The connected flag of a port from its status: the port answered when its error byte lacks
// the no-response bit. The combined record (id 4) has no status of its own and reads 0.
std::uint32_t answered(const std::uint8_t* rdram, std::uint32_t id) {
    if (id >= c::ports) return 0;
    const std::uint8_t error =
        vexo::load_u8(rdram, c::statuses + ostrel::cont_status::size * id + ostrel::cont_status::error);
    return (error & ostrel::cont_error_no_response) == 0 ? 1 : 0;
}

}  // namespace

// No arguments. v0 the lowest connected port, -1 when none.
GAME_FUNCTION(input_init) {
    abi::call(rdram, ctx, req_list_a, {c::world_effects, c::request_nodes, c::request_node_count});
    vexo::store_u8(rdram, c::si_phase, c::phase_idle);
    abi::call(rdram, ctx, osCreateMesgQueue, {c::si_queue, c::si_slot, queue_slots});
    abi::call(rdram, ctx, osCreateMesgQueue, {c::lock_queue, c::lock_slot, queue_slots});
    abi::call(rdram, ctx, osSetEventMesg, {si_event, c::si_queue, si_event_message});
    abi::call(rdram, ctx, osContInit, {c::si_queue, c::cont_pattern, c::statuses});
    abi::call(rdram, ctx, osGetThreadPri, {0});
    vexo::store_u32(rdram, c::lock_holder_priority, 0xFFFFFFFF);
    abi::call(rdram, ctx, osSendMesg, {c::lock_queue, 0, ostrel::mesg_block});

    vexo::store_u16(rdram, c::first_port, 0xFFFF);
    vexo::store_u8(rdram, c::connected_count, 0);
    // From the last port down, so that the first port ends as the lowest connected one.
    for (std::uint32_t p = c::ports; p-- > 0;) {
        vexo::store_u32(rdram, c::pak_event + 4 * p, 0);
        vexo::store_u32(rdram, c::pak_removed + 4 * p, 0);
        vexo::store_u32(rdram, c::pak_present + 4 * p, 0);
        abi::call(rdram, ctx, input_unwatch_port, {p});
        if (abi::call(rdram, ctx, input_port_init, {c::record_of(p), p}) == 0) continue;
        vexo::store_u16(rdram, c::first_port, static_cast<std::uint16_t>(p));
        vexo::store_u8(rdram, c::connected_count,
                       static_cast<std::uint8_t>(vexo::load_u8(rdram, c::connected_count) + 1));
    }
    abi::call(rdram, ctx, input_port_init, {c::combined, c::ports});
    vexo::store_u8(rdram, c::enabled, 1);
    vexo::store_u32(rdram, c::first_scan, 1);
    vexo::return_s32(ctx, vexo::load_s16(rdram, c::first_port));
}

// a0 controller record, a1 port id. v0 the record's connected flag.
GAME_FUNCTION(input_port_init) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    vexo::store_u8(rdram, record + c::port, static_cast<std::uint8_t>(id));
    for (std::uint32_t field : cleared_words) vexo::store_u32(rdram, record + field, 0);
    for (std::uint32_t i = 0; i < stick_bytes; ++i) vexo::store_u8(rdram, record + c::stick_x + i, 0);
    for (std::uint32_t i = 0; i < event_words; ++i) vexo::store_u32(rdram, record + event_words_first + 4 * i, 0);
    for (std::uint32_t bit = 0; bit < counter_entries; ++bit) {
        const std::uint32_t entry = record + c::counters + c::counter::size * bit;
        vexo::store_u8(rdram, entry + c::counter::presses, 0);
        vexo::store_u8(rdram, entry + c::counter::since, 0);
        vexo::store_u8(rdram, entry + c::counter::repeat, counter_repeat_start);
        vexo::store_u8(rdram, entry + c::counter::hold, 0);
    }
    vexo::store_u32(rdram, record + c::rumble_strength, 0);
    vexo::store_u32(rdram, record + c::rumble_accumulator, 0);
    const std::uint32_t connected = answered(rdram, id);
    vexo::store_u32(rdram, record + c::connected, connected);
    abi::call(rdram, ctx, req_list_a, {record + c::effect_list, record + c::effect_nodes, c::effect_node_count});
    vexo::return_s32(ctx, static_cast<std::int32_t>(connected));
}

// Its caller passes the main game record in a0; nothing of it is used.
GAME_FUNCTION(input_quiesce_and_exit) {
    abi::call(rdram, ctx, input_rumble_req_a, {0});
    abi::call(rdram, ctx, req_list_c, {c::world_effects});
    abi::call(rdram, ctx, bigrec_list_release_requests, {bigrec::holder});
    vexo::store_u32(rdram, play_flag, 0);
    abi::call(rdram, ctx, util_call_routine, {front_end_start});
}

}  // namespace game
