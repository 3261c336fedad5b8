// The cartridge DMA service: its thread, which performs every cartridge read of the game
// one at a time through the port's copy glue, and its pool of request records.

#include "../support/abi.hpp"
#include "dma_glue.hpp"
#include "game/functions.hpp"
#include "os_calls.hpp"
#include "service_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;

constexpr std::uint32_t os_timer_size = 0x20;
constexpr std::uint32_t frame_message = os_timer_size;
constexpr std::uint32_t frame_done = frame_message + 4;
constexpr std::uint32_t frame_size = frame_done + 4;

// Moves a record from one list of the service to the front of the other, marking it in
// use or free. Called with interrupts off.
void move_request(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t service, std::uint32_t request,
                  std::uint32_t from, std::uint32_t to, std::uint32_t in_use) {
    call(rdram, ctx, list_remove, {service + from, request});
    vexo::store_u32(rdram, request + pi::request::in_use, in_use);
    call(rdram, ctx, list_push_front, {service + to, request});
}

void transfer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t service, std::uint32_t request,
              std::uint32_t done_out) {
    const std::uint32_t cart = vexo::load_u32(rdram, request + pi::request::cart);
    const std::uint32_t ram = vexo::load_u32(rdram, request + pi::request::ram);
    const std::uint32_t length = vexo::load_u32(rdram, request + pi::request::length);
    call(rdram, ctx, osWritebackDCache, {ram, length});
    call(rdram, ctx, varkon::varkon_pi_dma, {pi::read_direction, cart, ram, length});
    os::receive(rdram, ctx, service + pi::done_queue, done_out);
    call(rdram, ctx, osInvalDCache, {ram, length});
    if (const std::uint32_t reply = vexo::load_u32(rdram, request + pi::request::reply_queue); reply != 0) {
        os::send(rdram, ctx, reply, vexo::load_u32(rdram, request + pi::request::reply_message), os::block);
    }
    call(rdram, ctx, pi_request_release, {service, request});
}

}  // namespace

// a0 service, a1 thread id: queues, the completion message of the copy glue, the request
// pool, and the thread.
GAME_FUNCTION(pi_start_thread) {
    const std::uint32_t service = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    os::create_queue(rdram, ctx, service + pi::request_queue, service + pi::request_slots, pi::request_queue_capacity);
    os::create_queue(rdram, ctx, service + pi::done_queue, service + pi::done_slot, 1);
    varkon::varkon_set_pi_done_message(rdram, service + pi::done_queue, pi::transfer_done_message);
    call(rdram, ctx, osSetEventMesg, {pi::pi_event, service + pi::done_queue, pi::transfer_done_message});
    call(rdram, ctx, list_init, {service + pi::free_list, pi::request::prev, pi::request::next});
    call(rdram, ctx, list_init, {service + pi::busy_list, pi::request::prev, pi::request::next});
    for (std::uint32_t i = 0; i < pi::request_count; ++i) {
        const std::uint32_t request = service + pi::requests + pi::request::record_size * i;
        vexo::store_u32(rdram, request + pi::request::in_use, 0);
        call(rdram, ctx, list_push_back, {service + pi::free_list, request});
    }
    call(rdram, ctx, memset, {service + pi::stack, id & 0xFF, pi::stack_size});
    os::create_and_start_thread(rdram, ctx, service + pi::thread, id, pi::thread_entry, service,
                                service + pi::stack_top, vexo::load_s32(rdram, pi::priority_word));
}

// a0 service: transfers, the start of the poll timer and its ticks, for ever.
GAME_FUNCTION(pi_dma_thread) {
    const std::uint32_t service = vexo::arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, frame_size);
    const std::uint32_t timer = frame.at(0);
    const std::uint32_t message = frame.at(frame_message);
    for (;;) {
        os::receive(rdram, ctx, service + pi::request_queue, message);
        const std::uint32_t m = vexo::load_u32(rdram, message);
        if (m == pi::start_poll_message) {
            call(rdram, ctx, osSetTimer,
                 {timer, 0, 0, 0, 0, pi::poll_interval_counts, service + pi::request_queue, pi::poll_tick_message});
        } else if (m == pi::poll_tick_message) {
            if (call(rdram, ctx, texview_link_active, {}) != 0) {
                call(rdram, ctx, cartdev_dispatch, {service + pi::request_queue});
            }
        } else {
            transfer(rdram, ctx, service, m, frame.at(frame_done));
        }
    }
}

// a0 service; v0 = a record moved to the busy list, or 0 when every record is busy.
GAME_FUNCTION(pi_request_take) {
    const std::uint32_t service = vexo::arg_u32(ctx, 0);
    const std::uint32_t mask = os::disable_interrupts(rdram, ctx);
    const std::uint32_t request = vexo::load_u32(rdram, service + pi::free_list);
    if (request != 0) move_request(rdram, ctx, service, request, pi::free_list, pi::busy_list, 1);
    os::restore_interrupts(rdram, ctx, mask);
    vexo::return_s32(ctx, static_cast<std::int32_t>(request));
}

// a0 service, a1 record: back to the front of the free list, so it is the next taken.
GAME_FUNCTION(pi_request_release) {
    const std::uint32_t mask = os::disable_interrupts(rdram, ctx);
    move_request(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), pi::busy_list, pi::free_list, 0);
    os::restore_interrupts(rdram, ctx, mask);
}

}  // namespace game
