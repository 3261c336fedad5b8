// Section-1 paging's message handlers on thread 99: TLB faults, loaded pages, and the
// regions of virtual space beyond section 1.

#include "../support/abi.hpp"
#include "console_time.hpp"
#include "game/functions.hpp"
#include "os_calls.hpp"
#include "paging_frames.hpp"
#include "paging_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace paging;
using abi::call;

constexpr std::uint32_t cause_code_mask = 0x7C;
constexpr std::uint32_t cause_tlb_modification = 4;
constexpr std::uint32_t cause_tlb_load = 8;
constexpr std::uint64_t count_units_per_64_us = 3000;

std::uint32_t first_page_of(const std::uint8_t* rdram, std::uint32_t r) {
    return vexo::load_u16(rdram, r + region::first_page);
}

std::uint32_t page_count_of(const std::uint8_t* rdram, std::uint32_t r) {
    return vexo::load_u16(rdram, r + region::page_count);
}

void resume(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t) {
    vexo::store_u16(rdram, t + thread::flags, thread_flags_resume);
    call(rdram, ctx, osStartThread, {t});
}

// Holds the faulted thread for the delay the cartridge's constants give, then lets it
// go on with the fault marked unhandled.
void give_up_on_fault(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, bool tlb_fault) {
    const float k1 = vexo::load_f32(rdram, tlb_fault ? delay_outside_k1 : delay_other_k1);
    const float k2 = vexo::load_f32(rdram, tlb_fault ? delay_outside_k2 : delay_other_k2);
    const std::uint64_t start = console_time::now(rdram, ctx);
    for (;;) {
        const std::uint64_t now = console_time::now(rdram, ctx);
        const std::uint64_t us = console_time::scaled_interval(rdram, ctx, now, start, count_units_per_64_us);
        if (!(static_cast<float>(us) * k1 < k2)) break;
    }
    vexo::store_u32(rdram, unhandled_fault, 0xFFFFFFFF);
    resume(rdram, ctx, t);
}

// Hands a page that is not resident to the loader thread, in the least recently used
// frame; the faulted thread stays stopped until the page is mapped.
void request_load(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t r, std::uint32_t page,
                  std::uint32_t map_byte) {
    abi::StackFrame frame(ctx, 8);
    os::receive(rdram, ctx, free_queue, frame.at(0));
    const std::uint32_t q = vexo::load_u32(rdram, frame.at(0));
    vexo::store_u32(rdram, load_count, vexo::load_u32(rdram, load_count) + 1);
    vexo::store_u32(rdram, q + request::byte_count, page_size);
    vexo::store_u32(rdram, q + request::cart_address,
                    vexo::load_u32(rdram, r + region::cart_address) + (page - first_page_of(rdram, r)) * page_size);
    const std::uint32_t f = vexo::load_u32(rdram, frame_list + list_first);
    unlink(rdram, frame_list, f);
    call(rdram, ctx, xfer_unmap_frame, {f});
    forget_page(rdram, ctx, f);
    vexo::store_u32(rdram, f + frame::age, 0);
    vexo::store_u32(rdram, q + request::frame, f);
    vexo::store_u16(rdram, q + request::page, static_cast<std::uint16_t>(page));
    vexo::store_u32(rdram, q + request::map_byte, map_byte);
    vexo::store_u32(rdram, q + request::thread, t);
    os::send(rdram, ctx, load_queue, q, os::block);
}

std::uint32_t last_region(const std::uint8_t* rdram) {
    std::uint32_t r = section_region;
    while (vexo::load_u32(rdram, r + region::next) != 0) r = vexo::load_u32(rdram, r + region::next);
    return r;
}

}  // namespace

GAME_FUNCTION(xfer_fault) {
    const std::uint32_t t = call(rdram, ctx, __osGetCurrFaultedThread, {});
    const std::uint32_t cause = vexo::load_u32(rdram, t + thread::cause) & cause_code_mask;
    if (cause != cause_tlb_modification && cause != cause_tlb_load) return give_up_on_fault(rdram, ctx, t, false);
    vexo::store_u32(rdram, fault_count, vexo::load_u32(rdram, fault_count) + 1);
    const std::uint32_t address = vexo::load_u32(rdram, t + thread::bad_address);
    const std::uint32_t page = address >> 12;
    const std::uint32_t r = call(rdram, ctx, xfer_find_region, {page});
    if (r == 0) return give_up_on_fault(rdram, ctx, t, true);
    vexo::store_u32(rdram, last_fault_address, address);
    const std::uint32_t b = vexo::load_u32(rdram, r + region::page_map) + page - first_page_of(rdram, r);
    const std::uint8_t held = vexo::load_u8(rdram, b);
    if (held == none) return request_load(rdram, ctx, t, r, page, b);
    const std::uint32_t f = frame_at(held);
    if (vexo::load_u8(rdram, f + frame::slot) == none) {
        unlink(rdram, frame_list, f);
        call(rdram, ctx, xfer_list_append, {frame_list, f});
        call(rdram, ctx, xfer_map_page, {page, f, vexo::load_u8(rdram, t + thread::asid_byte), b});
    }
    resume(rdram, ctx, t);
}

// a0 request sent back by the loader: maps its page, unless the page became resident
// meanwhile (the frame then goes first in line for reuse), and resumes the thread.
GAME_FUNCTION(xfer_page_loaded) {
    const std::uint32_t q = vexo::arg_u32(ctx, 0);
    const std::uint32_t f = vexo::load_u32(rdram, q + request::frame);
    const std::uint32_t t = vexo::load_u32(rdram, q + request::thread);
    const std::uint32_t b = vexo::load_u32(rdram, q + request::map_byte);
    if (vexo::load_u8(rdram, b) == none) {
        const std::uint32_t page = vexo::load_u16(rdram, q + request::page);
        call(rdram, ctx, xfer_list_append, {frame_list, f});
        call(rdram, ctx, xfer_map_page, {page, f, vexo::load_u8(rdram, t + thread::asid_byte), b});
        call(rdram, ctx, osInvalDCache, {page * page_size, page_size});
        call(rdram, ctx, osInvalICache, {page * page_size, page_size});
    } else {
        call(rdram, ctx, xfer_list_prepend, {frame_list, f});
    }
    resume(rdram, ctx, t);
    os::send(rdram, ctx, free_queue, q, os::block);
}

// a0 page: v0 the first region that holds it, or 0.
GAME_FUNCTION(xfer_find_region) {
    const std::uint32_t page = vexo::arg_u32(ctx, 0);
    std::uint32_t r = section_region;
    for (; r != 0; r = vexo::load_u32(rdram, r + region::next)) {
        const std::uint32_t first = first_page_of(rdram, r);
        if (first <= page && page < first + page_count_of(rdram, r)) break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(r));
}

// a0 message {3, byte size, new region, reply queue}: the region follows the last one,
// on an even page and not below page 0x800; the reply is its virtual address.
GAME_FUNCTION(xfer_alloc_region) {
    const std::uint32_t message = vexo::arg_u32(ctx, 0);
    const std::uint32_t pages = (vexo::load_u32(rdram, message + allocate_message::byte_size) + 0xFFF) >> 12;
    const std::uint32_t r = vexo::load_u32(rdram, message + allocate_message::region);
    vexo::store_u32(rdram, r + region::page_map, r + region::own_page_map);
    const std::uint32_t last = last_region(rdram);
    std::uint32_t first = first_page_of(rdram, last) + page_count_of(rdram, last);
    first += first & 1;
    if (first < lowest_allocated_page) first = lowest_allocated_page;
    vexo::store_u16(rdram, r + region::first_page, static_cast<std::uint16_t>(first));
    vexo::store_u16(rdram, r + region::page_count, static_cast<std::uint16_t>(pages));
    vexo::store_u32(rdram, r + region::next, 0);
    vexo::store_u32(rdram, last + region::next, r);
    vexo::fill_rdram(rdram, r + region::own_page_map, none, (pages + 1) & ~1u);
    os::send(rdram, ctx, vexo::load_u32(rdram, message + allocate_message::reply), first * page_size, os::block);
}

// a0 message {2, virtual address, reply queue}: unlinks the region that starts there and
// takes its resident pages out of the TLB; the reply is the region, or 0 when none
// starts at the address.
GAME_FUNCTION(xfer_release_region) {
    const std::uint32_t message = vexo::arg_u32(ctx, 0);
    const std::uint32_t first = vexo::load_u32(rdram, message + release_message::address) >> 12;
    std::uint32_t prev = section_region;
    std::uint32_t r = vexo::load_u32(rdram, prev + region::next);
    while (r != 0 && first_page_of(rdram, r) != first) {
        prev = r;
        r = vexo::load_u32(rdram, r + region::next);
    }
    if (r != 0) {
        vexo::store_u32(rdram, prev + region::next, vexo::load_u32(rdram, r + region::next));
        const std::uint32_t map = vexo::load_u32(rdram, r + region::page_map);
        for (std::uint32_t i = 0; i < page_count_of(rdram, r); ++i) {
            const std::uint8_t held = vexo::load_u8(rdram, map + i);
            if (held == none) continue;
            call(rdram, ctx, xfer_unmap_frame, {frame_at(held)});
            vexo::store_u16(rdram, frame_at(held) + frame::page, no_page);
        }
    }
    os::send(rdram, ctx, vexo::load_u32(rdram, message + release_message::reply), r, os::block);
}

// a0 virtual address of a region: asks thread 99 to release it and frees its block.
GAME_FUNCTION(xfer_free_region) {
    const std::uint32_t address = vexo::arg_u32(ctx, 0);
    namespace reply = os::reply_frame;
    abi::StackFrame frame(ctx, reply::size + release_message::size);
    const std::uint32_t reply_queue = frame.at(reply::queue);
    const std::uint32_t message = frame.at(reply::size);
    os::create_queue(rdram, ctx, reply_queue, frame.at(reply::slot), 1);
    vexo::store_u16(rdram, message + request::type, type_release);
    vexo::store_u32(rdram, message + release_message::address, address);
    vexo::store_u32(rdram, message + release_message::reply, reply_queue);
    os::send(rdram, ctx, command_queue, message, os::block);
    os::receive(rdram, ctx, reply_queue, frame.at(reply::message));
    const std::uint32_t r = vexo::load_u32(rdram, frame.at(reply::message));
    if (r != 0) call(rdram, ctx, mem_free_block, {vexo::load_u32(rdram, r + region::heap_block)});
}

}  // namespace game
