// Sample data for the synthesizer: a pool of 0x300-byte windows on the cartridge, filled
// through the PI DMA service, kept in cartridge-address order while in use and freed two
// frames after their last use.

#include "../support/abi.hpp"
#include "audio_driver_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace drv = audio_driver;
namespace buf = audio_dma_buffer;
namespace st = audio_dma_state;

using abi::call;

constexpr std::uint32_t pi_service = 0x801280C0;
constexpr std::uint32_t whole_request = 1;

std::uint32_t load(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }
void store(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t value) { vexo::store_u32(rdram, addr, value); }

// Puts b into the used list right after `last`, or at its head when last is 0.
void insert_used(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t b, std::uint32_t last) {
    const std::uint32_t head = load(rdram, drv::dma_state + st::first_used);
    if (last != 0) {
        call(rdram, ctx, alLink, {b, last});
    } else {
        store(rdram, b + buf::next, head);
        store(rdram, b + buf::prev, 0);
        if (head != 0) store(rdram, head + buf::prev, b);
        store(rdram, drv::dma_state + st::first_used, b);
    }
}

// Returns b to the free list, right after its head.
void free_buffer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t b) {
    if (load(rdram, drv::dma_state + st::first_used) == b) {
        store(rdram, drv::dma_state + st::first_used, load(rdram, b + buf::next));
    }
    call(rdram, ctx, alUnlink, {b});
    const std::uint32_t free_head = load(rdram, drv::dma_state + st::first_free);
    if (free_head != 0) {
        call(rdram, ctx, alLink, {b, free_head});
    } else {
        store(rdram, drv::dma_state + st::first_free, b);
        store(rdram, b + buf::next, 0);
        store(rdram, b + buf::prev, 0);
    }
}

}  // namespace

// a0 address of the word that receives the callback's state: v0 = the callback.
GAME_FUNCTION(audio_dma_new) {
    if (vexo::load_u8(rdram, drv::dma_state + st::initialised) == 0) {
        store(rdram, drv::dma_state + st::first_free, drv::dma_buffers);
        store(rdram, drv::dma_state + st::first_used, 0);
        vexo::store_u8(rdram, drv::dma_state + st::initialised, 1);
    }
    store(rdram, vexo::arg_u32(ctx, 0), drv::dma_state);
    vexo::return_s32(ctx, static_cast<std::int32_t>(drv::dma_request_entry));
}

// a0 sample address (relative to the sample data), a1 length: v0 = physical address of
// the bytes, or 0 when every buffer is in use.
GAME_FUNCTION(audio_dma_request) {
    const std::uint32_t addr = vexo::arg_u32(ctx, 0) + load(rdram, drv::sample_base);
    const std::uint32_t end = addr + vexo::arg_u32(ctx, 1);
    const std::uint32_t frame = load(rdram, drv::frame_counter);

    std::uint32_t last = 0;
    for (std::uint32_t b = load(rdram, drv::dma_state + st::first_used); b != 0; b = load(rdram, b + buf::next)) {
        const std::uint32_t start = load(rdram, b + buf::start);
        if (addr < start) break;
        last = b;
        if (static_cast<std::int32_t>(end) <= static_cast<std::int32_t>(start + drv::dma_buffer_bytes)) {
            store(rdram, b + buf::last_frame, frame);
            const std::uint32_t data = load(rdram, b + buf::data) + addr - start;
            vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, osVirtualToPhysical, {data})));
            return;
        }
    }

    const std::uint32_t b = load(rdram, drv::dma_state + st::first_free);
    if (b == 0) {
        call(rdram, ctx, audio_dma_complete, {});
        vexo::return_s32(ctx, 0);
        return;
    }
    store(rdram, drv::dma_state + st::first_free, load(rdram, b + buf::next));
    call(rdram, ctx, alUnlink, {b});
    insert_used(rdram, ctx, b, last);

    const std::uint32_t delta = addr & 1;
    const std::uint32_t start = addr & ~1u;
    store(rdram, b + buf::start, start);
    store(rdram, b + buf::last_frame, frame);
    const std::uint32_t data = load(rdram, b + buf::data);
    // The service waits for a free request record rather than drop the transfer, so every
    // request counted here posts its completion on the DMA queue.
    call(rdram, ctx, pi_dma_read_async,
         {pi_service, start, drv::dma_buffer_bytes, data, drv::dma_queue, 0, whole_request});
    store(rdram, drv::dma_count, load(rdram, drv::dma_count) + 1);
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, osVirtualToPhysical, {data}) + delta));
}

// Waits for the DMAs of the last frame, frees the buffers unused for two frames and
// starts a new frame: v0 = the new frame counter.
GAME_FUNCTION(audio_dma_complete) {
    const std::uint32_t pending = load(rdram, drv::dma_count);
    {
        abi::StackFrame frame(ctx, 8);
        for (std::uint32_t i = 0; i < pending; ++i) call(rdram, ctx, osRecvMesg, {drv::dma_queue, frame.at(0), 1});
    }
    const std::uint32_t counter = load(rdram, drv::frame_counter);
    std::uint32_t b = load(rdram, drv::dma_state + st::first_used);
    while (b != 0) {
        const std::uint32_t next = load(rdram, b + buf::next);
        if (load(rdram, b + buf::last_frame) + 1 < counter) free_buffer(rdram, ctx, b);
        b = next;
    }
    store(rdram, drv::dma_count, 0);
    store(rdram, drv::frame_counter, counter + 1);
    vexo::return_s32(ctx, static_cast<std::int32_t>(counter + 1));
}

}  // namespace game
