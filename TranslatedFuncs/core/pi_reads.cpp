// Cartridge reads through the DMA service: blocking reads in chunks that jump the queue,
// and asynchronous reads, split or whole, with one reply for the whole transfer.
//
// A read never gives up on a chunk: when every request record is busy, the client sleeps
// a millisecond at a time until the service thread frees one, so a blocking read never
// returns with its destination partly filled and a split read always sends the chunk
// that carries its reply.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "os_calls.hpp"
#include "service_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;

namespace reply = os::reply_frame;

constexpr std::uint32_t os_timer_size = 0x20;
constexpr std::uint32_t sleep_timer = reply::size;
constexpr std::uint32_t sleep_frame = reply::size + os_timer_size;
constexpr std::uint32_t free_record_poll_counts = 46875;  // 1 ms

void sleep_one_poll(std::uint8_t* rdram, MipsContext* ctx) {
    abi::StackFrame frame(ctx, sleep_frame);
    const std::uint32_t queue = frame.at(reply::queue);
    os::create_queue(rdram, ctx, queue, frame.at(reply::slot), 1);
    call(rdram, ctx, osSetTimer, {frame.at(sleep_timer), 0, 0, free_record_poll_counts, 0, 0, queue, 0});
    os::receive(rdram, ctx, queue, 0);
}

std::uint32_t take_request(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t service) {
    for (;;) {
        if (const std::uint32_t request = call(rdram, ctx, pi_request_take, {service}); request != 0) return request;
        sleep_one_poll(rdram, ctx);
    }
}

void fill_request(std::uint8_t* rdram, std::uint32_t request, std::uint32_t cart, std::uint32_t ram,
                  std::uint32_t length, std::uint32_t reply_queue) {
    vexo::store_u32(rdram, request + pi::request::cart, cart);
    vexo::store_u32(rdram, request + pi::request::ram, ram);
    vexo::store_u32(rdram, request + pi::request::length, length);
    vexo::store_u32(rdram, request + pi::request::reply_queue, reply_queue);
}

}  // namespace

// a0 service, a1 cartridge address, a2 length, a3 RDRAM address: returns when every byte
// is in place. A length of 0 still sends one empty request and waits for it.
GAME_FUNCTION(pi_dma_read) {
    const std::uint32_t service = vexo::arg_u32(ctx, 0);
    const std::uint32_t cart = vexo::arg_u32(ctx, 1);
    const std::uint32_t length = vexo::arg_u32(ctx, 2);
    const std::uint32_t ram = vexo::arg_u32(ctx, 3);
    abi::StackFrame frame(ctx, reply::size);
    const std::uint32_t reply_queue = frame.at(reply::queue);
    os::create_queue(rdram, ctx, reply_queue, frame.at(reply::slot), 1);

    std::uint32_t remaining = length;
    do {
        const std::uint32_t request = take_request(rdram, ctx, service);
        const std::uint32_t done = length - remaining;
        const std::uint32_t chunk = remaining <= pi::chunk_size ? remaining : pi::chunk_size;
        fill_request(rdram, request, cart + done, ram + done, chunk, reply_queue);
        os::jam(rdram, ctx, service + pi::request_queue, request, os::block);
        os::receive(rdram, ctx, reply_queue, frame.at(reply::message));
        remaining -= chunk;
    } while (remaining != 0);
}

// a0 service, a1 cartridge address, a2 length, a3 RDRAM address; stack: reply queue,
// reply message, whole flag. Whole: one request of any length at the head of the queue.
// Otherwise chunks at the back of the queue, the last of which carries the reply.
GAME_FUNCTION(pi_dma_read_async) {
    const std::uint32_t service = vexo::arg_u32(ctx, 0);
    const std::uint32_t cart = vexo::arg_u32(ctx, 1);
    const std::uint32_t length = vexo::arg_u32(ctx, 2);
    const std::uint32_t ram = vexo::arg_u32(ctx, 3);
    const std::uint32_t reply_queue = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t message = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t whole = vexo::stack_arg_u32(rdram, ctx, 2);

    if (whole != 0) {
        const std::uint32_t request = take_request(rdram, ctx, service);
        fill_request(rdram, request, cart, ram, length, reply_queue);
        vexo::store_u32(rdram, request + pi::request::reply_message, message);
        os::jam(rdram, ctx, service + pi::request_queue, request, os::block);
        return;
    }
    std::uint32_t remaining = length;
    do {
        const std::uint32_t request = take_request(rdram, ctx, service);
        const std::uint32_t done = length - remaining;
        const std::uint32_t chunk = remaining > pi::chunk_size ? pi::chunk_size : remaining;
        remaining -= chunk;
        const bool last = remaining == 0;
        fill_request(rdram, request, cart + done, ram + done, chunk, last ? reply_queue : 0);
        vexo::store_u32(rdram, request + pi::request::reply_message, last ? message : 0);
        os::send(rdram, ctx, service + pi::request_queue, request, os::block);
    } while (remaining != 0);
}

}  // namespace game
