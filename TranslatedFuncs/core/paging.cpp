// Section-1 demand paging: the set-up with its optional whole-section preload, and the
// two threads that serve faults and load pages from the cartridge.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "os_calls.hpp"
#include "ostrel/threads.hpp"
#include "paging_frames.hpp"
#include "paging_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace paging;
using abi::call;

constexpr std::uint32_t cached_segment = 0x80000000;
// The preload goes ahead only when the memory end, as a cached address, lies past this. With
// 0x600000 bytes, preload is 0x80600000; with 0x400000 it stays 0.
constexpr std::uint32_t small_memory_end = 0x80400000;
constexpr std::uint32_t preload_above = 0x4FFFFF;
constexpr std::uint32_t whole_section_mask = 0x1FE000;
constexpr std::uint32_t section_virtual = 0x400000;
// Each thread's stack is filled with its own byte before that thread starts.
constexpr std::uint8_t dispatch_stack_fill = 0x63;
constexpr std::uint8_t dma_stack_fill = 0x62;

// Every slot is emptied and every frame is appended to the frame list in number order, so frame 0
// is first in line.
void reset_slots_and_frames(std::uint8_t* rdram, MipsContext* ctx) {
    for (std::uint32_t i = 0; i < slot_count; ++i) {
        vexo::store_u16(rdram, slot_at(i) + slot::page, no_page);
        vexo::store_u8(rdram, slot_at(i) + slot::even_frame, none);
        vexo::store_u8(rdram, slot_at(i) + slot::odd_frame, none);
    }
    // The list heads must be cleared before appending, since xfer_list_append builds on them.
    vexo::store_u32(rdram, frame_list + list_first, 0);
    vexo::store_u32(rdram, frame_list + list_last, 0);
    for (std::uint32_t n = 0; n < frame_count; ++n) {
        // Cleared so each frame enters the list unlinked.
        vexo::store_u32(rdram, frame_at(n) + frame::next, 0);
        vexo::store_u32(rdram, frame_at(n) + frame::prev, 0);
        call(rdram, ctx, xfer_list_append, {frame_list, frame_at(n)});
        vexo::store_u8(rdram, frame_at(n) + frame::number, static_cast<std::uint8_t>(n));
    }
}

// The section-1 region heads the region chain, and next = 0 ends it until more regions are added.
void set_up_section_region(std::uint8_t* rdram) {
    vexo::store_u16(rdram, section_region + region::first_page, section_first_page);
    vexo::store_u16(rdram, section_region + region::page_count, section_page_count);
    vexo::store_u32(rdram, section_region + region::next, 0);
    vexo::store_u32(rdram, section_region + region::cart_address, section_cart_address);
    vexo::store_u32(rdram, section_region + region::page_map, section_page_map);
    vexo::store_u16(rdram, wrap_slot, 0);
}

}  // namespace

GAME_FUNCTION(xfer_start_threads) {
    const std::uint32_t memory = call(rdram, ctx, util_mem_size, {});
    const std::uint32_t preload = (cached_segment | memory) > small_memory_end ? cached_segment | memory : 0;
    // Module data, page map and frames are cleared or marked none before any queue or thread can
    // read them.
    vexo::fill_rdram(rdram, module_data, 0, module_data_size);
    vexo::fill_rdram(rdram, section_page_map, none, section_page_map_size);
    vexo::fill_rdram(rdram, frames, none, frame_count * frame_size);
    ostrel::noop();
    reset_slots_and_frames(rdram, ctx);
    // All queues exist before the first send below and before either thread starts.
    os::create_queue(rdram, ctx, command_queue, command_slots, command_capacity);
    os::create_queue(rdram, ctx, free_queue, free_slots, request_capacity);
    os::create_queue(rdram, ctx, load_queue, load_slots, request_capacity);
    set_up_section_region(rdram);
    if (memory > preload_above)
        call(rdram, ctx, pi_dma_read, {pi_service, section_rom_offset, section_rom_size, preload});
    if (preload != 0) {
        // The section's virtual range is mapped onto the preload memory with the segment bit
        // cleared, e.g. 0x80600000 becomes 0x00600000.
        enter_tlb(rdram, ctx, 0, whole_section_mask, section_virtual, preload & 0x7FFFFFFF, 0xFFFFFFFF);
        // Both become 1 once the preload has taken an entry; without a preload, wrap_slot keeps
        // the 0 set above.
        vexo::store_u16(rdram, next_slot, 1);
        vexo::store_u16(rdram, wrap_slot, 1);
    }
    // Every request record starts on the free queue, which was created with room for
    // request_capacity of them; each fault takes one from it.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(request_capacity); ++i)
        os::send(rdram, ctx, free_queue, requests + request_size * i, os::block);
    vexo::store_u16(rdram, fault_message + request::type, type_fault);
    // Marked as a fault so the dispatch thread calls xfer_fault when the CPU fault event posts
    // this message to the command queue.
    call(rdram, ctx, osSetEventMesg, {cpu_fault_event, command_queue, fault_message});
    vexo::fill_rdram(rdram, dispatch_stack, dispatch_stack_fill, dispatch_stack_top - dispatch_stack);
    os::create_and_start_thread(rdram, ctx, dispatch_thread, dispatch_id, dispatch_entry, 0, dispatch_stack_top,
                                dispatch_priority);
}

// Thread 99: starts the loader thread, then serves the paging messages by type.
GAME_FUNCTION(xfer_dispatch_thread) {
    // The loader thread is started from here, so it exists before any command is served.
    vexo::fill_rdram(rdram, dma_stack, dma_stack_fill, dma_stack_top - dma_stack);
    os::create_and_start_thread(rdram, ctx, dma_thread, dma_id, dma_entry, 0, dma_stack_top, dma_priority);
    abi::StackFrame frame(ctx, 8);
    for (;;) {
        os::receive(rdram, ctx, command_queue, frame.at(0));
        const std::uint32_t message = vexo::load_u32(rdram, frame.at(0));
        // Types not listed are dropped and the loop waits for the next message.
        switch (vexo::load_u16(rdram, message + request::type)) {
        case type_loaded: call(rdram, ctx, xfer_page_loaded, {message}); break;
        case type_fault: call(rdram, ctx, xfer_fault, {}); break;
        case type_release: call(rdram, ctx, xfer_release_region, {message}); break;
        case type_allocate: call(rdram, ctx, xfer_alloc_region, {message}); break;
        default: break;
        }
    }
}

// Thread 98: loads each requested page into its frame unless it became resident meanwhile.
GAME_FUNCTION(xfer_dma_thread) {
    abi::StackFrame frame(ctx, os::reply_frame::size);
    os::create_queue(rdram, ctx, frame.at(os::reply_frame::queue), frame.at(os::reply_frame::slot), 1);
    for (;;) {
        os::receive(rdram, ctx, load_queue, frame.at(os::reply_frame::message));
        const std::uint32_t q = vexo::load_u32(rdram, frame.at(os::reply_frame::message));
        // Loads only while the page's map byte still says none; otherwise the request goes back
        // untouched.
        if (vexo::load_u8(rdram, vexo::load_u32(rdram, q + request::map_byte)) == none) {
            const std::uint32_t f = vexo::load_u32(rdram, q + request::frame);
            // Frame n's memory lies n pages above frame_memory_base.
            const std::uint32_t memory = frame_memory_base + page_size * vexo::load_u8(rdram, f + frame::number);
            call(rdram, ctx, pi_dma_read,
                 {pi_service, vexo::load_u32(rdram, q + request::cart_address),
                  (vexo::load_u32(rdram, q + request::byte_count) + 1) & ~1u, memory});
            // Both caches are invalidated after the DMA so the CPU cannot run on stale lines of
            // the new page.
            call(rdram, ctx, osInvalDCache, {memory, page_size});
            call(rdram, ctx, osInvalICache, {memory, page_size});
        }
        // Retyped as loaded so the dispatch thread passes it to xfer_page_loaded, which maps the
        // page and puts the request back on the free queue.
        vexo::store_u16(rdram, q + request::type, type_loaded);
        os::send(rdram, ctx, command_queue, q, os::block);
    }
}

}  // namespace game
