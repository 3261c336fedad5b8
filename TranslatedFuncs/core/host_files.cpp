// The host file channel: numbered commands carried out by a development host through
// the bus words, either directly by polling or through a service thread that waits for
// the host's signal. Reads and writes pass through the host's 32 KiB buffer.

#include "../support/abi.hpp"
#include "debug_bus.hpp"
#include "debug_monitor_records.hpp"
#include "game/functions.hpp"
#include "os_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {

namespace {

using namespace picmd;
using abi::call;

// Units passed to picmd_delay between successive checks of the channel command word while
// picmd_call_direct waits for the host.
constexpr std::uint32_t direct_poll_delay = 1000;
// picmd_start_service registers signal_queue to receive signal_message on event number 0, and the
// service thread waits on that queue for each command's completion.
constexpr std::uint32_t software_event = 0;
constexpr std::uint32_t signal_message = 1;
// Priority picmd_host_hello uses when it starts the service thread.
constexpr std::uint32_t service_priority = 255;

// The service path ORs a code with request::no_dma into the request's command word, and the
// service thread reads the code back as the halfword at request::code.
enum Code : std::uint32_t {
    hello = 0x101,
    open = 0x202,
    open_b = 0x303,
    close = 0x404,
    read = 0x505,
    write = 0x606,
    seek = 0x707,
};

// Written to the three channel_params words in order; each command decides what they mean.
struct Params {
    std::uint32_t p1 = 0, p2 = 0, p3 = 0;
};

// Data the service thread moves through channel_buffer: count 0 moves nothing, to_host copies
// before the command is issued, from_host copies after the host answers.
struct Transfer {
    std::uint32_t address = 0;
    std::uint32_t count = 0;
    std::uint32_t direction = 0;
};

constexpr std::uint32_t to_host = 1;
constexpr std::uint32_t from_host = 0;

// The path is chosen on every call from channel_mode, which only the two hello functions set.
bool through_service(const std::uint8_t* rdram) { return vexo::load_u32(rdram, channel_mode) == mode_service; }

// Hands a request to the service thread and waits for its result word.
std::uint32_t service_call(std::uint8_t* rdram, MipsContext* ctx, Code code, Params p, Transfer t) {
    // The request record occupies the first request::size bytes; the reply message lands in the
    // 8-byte slot after it.
    abi::StackFrame frame(ctx, request::size + 8);
    const std::uint32_t r = frame.at(0);
    vexo::store_u32(rdram, r + request::address, t.address);
    vexo::store_u32(rdram, r + request::count, t.count);
    vexo::store_u32(rdram, r + request::direction, t.direction);
    // Every service request carries no_dma, so the service thread clears dma_permitted around each
    // of its copies.
    vexo::store_u32(rdram, r + request::command, request::no_dma | code);
    vexo::store_u32(rdram, r + request::params, p.p1);
    vexo::store_u32(rdram, r + request::params + 4, p.p2);
    vexo::store_u32(rdram, r + request::params + 8, p.p3);
    vexo::store_u32(rdram, r + request::reply, reply_queue);
    // The request queue holds one message, so a blocking send waits until the service thread has
    // taken the previous request; the receive then waits for this request's result word.
    os::send(rdram, ctx, request_queue, r, os::block);
    os::receive(rdram, ctx, reply_queue, frame.at(request::size));
    return vexo::load_u32(rdram, frame.at(request::size));
}

// One command by polling with interrupts masked; `before` and `after` move the data.
template <typename Before, typename After>
std::uint32_t direct_call(std::uint8_t* rdram, MipsContext* ctx, Code code, Params p, Before before, After after) {
    // Interrupts stay masked across the data copies as well as the command, and the returned mask
    // is restored afterwards.
    const std::uint32_t mask = call(rdram, ctx, picmd_disable_int, {});
    before();
    const std::uint32_t result = call(rdram, ctx, picmd_call_direct, {code, p.p1, p.p2, p.p3});
    // `after` receives the result word so the read path can bound its copy by what the host
    // reports.
    after(result);
    call(rdram, ctx, picmd_restore_int, {mask});
    return result;
}

std::uint32_t simple_command(std::uint8_t* rdram, MipsContext* ctx, Code code, Params p) {
    if (through_service(rdram)) return service_call(rdram, ctx, code, p, {});
    return direct_call(rdram, ctx, code, p, [] {}, [](std::uint32_t) {});
}

// A 16-bit result, sign-extended.
void return_short(MipsContext* ctx, std::uint32_t result) {
    // Only the low 16 bits count: 0xFFFFFFFF gives -1, and 0x00018000 gives -32768.
    vexo::return_s32(ctx, static_cast<std::int16_t>(static_cast<std::uint16_t>(result)));
}

std::uint32_t name_command(std::uint8_t* rdram, MipsContext* ctx, Code code, std::uint32_t name, std::uint32_t value) {
    // The size includes the terminating 0, so the host receives it too; it goes in p1 and the
    // caller's value in p2.
    const std::uint32_t size = call(rdram, ctx, picmd_string_size, {name});
    const Params p{size, value, 0};
    // On the service path the name itself is the transfer, copied into channel_buffer before the
    // command is issued.
    if (through_service(rdram)) return service_call(rdram, ctx, code, p, {name, size, to_host});
    return direct_call(
        rdram, ctx, code, p, [&] { call(rdram, ctx, picmd_copy_to_bus, {channel_buffer, name, size}); },
        [](std::uint32_t) {});
}

// Moves n bytes in pieces of the host buffer's size; a piece the host answers with 0
// ends it. A host that reports more than the piece it was asked for is held to the piece.
template <typename Piece>
std::uint32_t in_pieces(std::uint32_t n, Piece piece) {
    std::uint32_t total = 0;
    while (n != 0) {
        // With the 32 KiB buffer, n = 40000 asks for 32768 bytes and then 7232.
        const std::uint32_t k = n < channel_buffer_size ? n : channel_buffer_size;
        std::uint32_t done = piece(total, k);
        // A zero answer stops early and the bytes moved so far are returned; a short nonzero
        // answer loops to ask for the rest.
        if (done == 0) break;
        // Without the clamp, n -= done could wrap below zero and the loop would run on.
        if (done > k) done = k;
        n -= done;
        total += done;
    }
    return total;
}

void copy_if(std::uint8_t* rdram, MipsContext* ctx, MipsFunction copy, std::uint32_t bus, std::uint32_t memory,
             std::uint32_t n, bool without_dma) {
    // Afterwards dma_permitted is set to 1, not to the value it held before.
    if (without_dma) vexo::store_u32(rdram, dma_permitted, 0);
    call(rdram, ctx, copy, {bus, memory, n});
    if (without_dma) vexo::store_u32(rdram, dma_permitted, 1);
}

}  // namespace

// a0 string: v0 its length with the terminating 0.
GAME_FUNCTION(picmd_string_size) {
    std::uint32_t at = vexo::arg_u32(ctx, 0);
    std::uint32_t size = 1;
    while (vexo::load_u8(rdram, at++) != 0) ++size;
    vexo::return_s32(ctx, static_cast<std::int32_t>(size));
}

// a0 priority: once, the channel's queues and its service thread.
GAME_FUNCTION(picmd_start_service) {
    const std::uint32_t priority = vexo::arg_u32(ctx, 0);
    // A nonzero dma_permitted marks the service as already started, making later calls return at
    // once.
    if (vexo::load_u32(rdram, dma_permitted) != 0) return;
    vexo::store_u32(rdram, dma_permitted, 1);
    // Each of the four queues holds a single message.
    os::create_queue(rdram, ctx, dma_queue, dma_slot, 1);
    os::create_queue(rdram, ctx, request_queue, request_slot, 1);
    os::create_queue(rdram, ctx, reply_queue, reply_slot, 1);
    os::create_queue(rdram, ctx, signal_queue, signal_slot, 1);
    call(rdram, ctx, osSetEventMesg, {software_event, signal_queue, signal_message});
    os::create_and_start_thread(rdram, ctx, service_thread, service_thread_id, service_thread_entry, 0,
                                service_stack_top, static_cast<std::int32_t>(priority));
}

// a0 command, a1-a3 parameters: v0 the host's result word. A monitor command arriving
// during the wait stops the game at the break.
GAME_FUNCTION(picmd_call_direct) {
    const std::uint32_t command = vexo::arg_u32(ctx, 0);
    // The parameters are written before the command word because writing the command word hands
    // the request to the host.
    bus_write_word(rdram, channel_params, vexo::arg_u32(ctx, 1));
    bus_write_word(rdram, channel_params + 4, vexo::arg_u32(ctx, 2));
    bus_write_word(rdram, channel_params + 8, vexo::arg_u32(ctx, 3));
    bus_write_word(rdram, channel_command, command);
    do {
        call(rdram, ctx, picmd_delay, {direct_poll_delay});
        // A nonzero monitor command word ends the wait at direct_break_address instead of waiting
        // for the host.
        if (bus_read_word(rdram, command_word) != 0) vexo::break_encountered(direct_break_address);
    } while (bus_read_word(rdram, channel_command) != 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(bus_read_word(rdram, channel_result)));
}

GAME_FUNCTION(picmd_service_thread) {
    abi::StackFrame frame(ctx, 8);
    for (;;) {
        // Blocks until a requester sends the address of a request record.
        os::receive(rdram, ctx, request_queue, frame.at(0));
        const std::uint32_t r = vexo::load_u32(rdram, frame.at(0));
        const std::uint32_t address = vexo::load_u32(rdram, r + request::address);
        const std::uint32_t count = vexo::load_u32(rdram, r + request::count);
        const std::uint32_t direction = vexo::load_u32(rdram, r + request::direction);
        const bool without_dma = (vexo::load_u32(rdram, r + request::command) & request::no_dma) != 0;
        if (count != 0 && direction == to_host)
            copy_if(rdram, ctx, picmd_copy_to_bus_dma, channel_buffer, address, count, without_dma);
        // The non-blocking receive discards any stale signal, so the blocking wait below returns
        // only for this command's completion.
        call(rdram, ctx, osRecvMesg, {signal_queue, 0, os::no_block});
        for (std::uint32_t i = 0; i < 3; ++i)
            bus_write_word(rdram, channel_params + 4 * i, vexo::load_u32(rdram, r + request::params + 4 * i));
        bus_write_word(rdram, channel_marker, marker_value);
        // The command code is written last, after the parameters and the marker, because writing
        // it starts the host.
        bus_write_word(rdram, channel_command, vexo::load_u16(rdram, r + request::code));
        call(rdram, ctx, osRecvMesg, {signal_queue, 0, os::block});
        if (count != 0 && direction == from_host) {
            std::uint32_t n = bus_read_word(rdram, channel_result);
            // The host's reported length is held to the buffer size before copying out of
            // channel_buffer.
            if (n > channel_buffer_size) n = channel_buffer_size;
            if (n != 0) copy_if(rdram, ctx, picmd_copy_from_bus_dma, channel_buffer, address, n, without_dma);
        }
        const std::uint32_t reply = vexo::load_u32(rdram, r + request::reply);
        // The result word itself is the reply message; a request with reply 0 gets none.
        if (reply != 0) os::send(rdram, ctx, reply, bus_read_word(rdram, channel_result), os::block);
    }
}

GAME_FUNCTION(picmd_host_hello_direct) {
    // The mode is set before the command so through_service takes the polling path.
    vexo::store_u32(rdram, channel_mode, mode_direct);
    vexo::return_s32(ctx, static_cast<std::int32_t>(simple_command(rdram, ctx, hello, {})));
}

GAME_FUNCTION(picmd_host_hello) {
    vexo::store_u32(rdram, channel_mode, mode_service);
    // Runs only the first time, because picmd_start_service returns at once when dma_permitted is
    // already nonzero.
    call(rdram, ctx, picmd_start_service, {service_priority});
    vexo::return_s32(ctx, static_cast<std::int32_t>(simple_command(rdram, ctx, hello, {})));
}

// a0 name, a1 value: v0 the host's 16-bit result, sign-extended.
GAME_FUNCTION(picmd_host_open) {
    const std::uint32_t name = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    return_short(ctx, name_command(rdram, ctx, open, name, value));
}

GAME_FUNCTION(picmd_host_open_b) {
    const std::uint32_t name = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    return_short(ctx, name_command(rdram, ctx, open_b, name, value));
}

GAME_FUNCTION(picmd_host_close) {
    const std::uint32_t handle = vexo::arg_u32(ctx, 0);
    return_short(ctx, simple_command(rdram, ctx, close, {handle, 0, 0}));
}

// a0 handle, a1 destination, a2 byte count: v0 the bytes read.
GAME_FUNCTION(picmd_host_read) {
    const std::uint32_t handle = vexo::arg_u32(ctx, 0);
    const std::uint32_t destination = vexo::arg_u32(ctx, 1);
    const std::uint32_t n = vexo::arg_u32(ctx, 2);
    const std::uint32_t total = in_pieces(n, [&](std::uint32_t done, std::uint32_t k) {
        const std::uint32_t d = destination + done;
        const Params p{handle, k, 0};
        // Count 1 only marks that data comes back; the service thread copies as many bytes as the
        // host's result reports, at most one buffer's worth.
        if (through_service(rdram)) return service_call(rdram, ctx, read, p, {d, 1, from_host});
        return direct_call(rdram, ctx, read, p, [] {}, [&](std::uint32_t result) {
            // Copies the smaller of the host's result and the piece size k into the destination.
            call(rdram, ctx, picmd_copy_from_bus, {channel_buffer, d, result < k ? result : k});
        });
    });
    vexo::return_s32(ctx, static_cast<std::int32_t>(total));
}

// a0 handle, a1 source, a2 byte count: v0 the bytes written.
GAME_FUNCTION(picmd_host_write) {
    const std::uint32_t handle = vexo::arg_u32(ctx, 0);
    const std::uint32_t source = vexo::arg_u32(ctx, 1);
    const std::uint32_t n = vexo::arg_u32(ctx, 2);
    const std::uint32_t total = in_pieces(n, [&](std::uint32_t done, std::uint32_t k) {
        const std::uint32_t s = source + done;
        const Params p{handle, k, 0};
        // Count k to_host makes the service thread load k bytes of the source into channel_buffer
        // before issuing the command.
        if (through_service(rdram)) return service_call(rdram, ctx, write, p, {s, k, to_host});
        return direct_call(
            rdram, ctx, write, p, [&] { call(rdram, ctx, picmd_copy_to_bus, {channel_buffer, s, k}); },
            [](std::uint32_t) {});
    });
    vexo::return_s32(ctx, static_cast<std::int32_t>(total));
}

// a0 handle, a1 and a2 values: v0 the host's result word.
GAME_FUNCTION(picmd_host_seek) {
    // All three arguments go to the host unchanged as the seek parameters.
    const Params p{vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)};
    vexo::return_s32(ctx, static_cast<std::int32_t>(simple_command(rdram, ctx, seek, p)));
}

}  // namespace game
