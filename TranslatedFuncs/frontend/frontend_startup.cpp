// Start-up: the graphics buffers carved out of the console's memory by its size (frame
// buffers, z-buffer, display lists, the graphics task's output buffer and the audio heap).

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../core/game_records.hpp"
#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "video_mode_records.hpp"

namespace game {

namespace {

namespace fw = frame_words;
namespace gb = gfx_buffers;

// The order the blocks are given back in.
constexpr std::uint32_t release_order[] = {gb::dl_block, gb::fifo_block, gb::z_block, gb::audio_block,
                                           gb::fb_block, gb::spare_a,    gb::spare_b};

// Consoles below this many bytes have 4 MiB: small buffers, frame buffers and z-buffer in
// one range that ends where the memory does.
constexpr std::uint32_t small_memory_below = 0x600000;
constexpr std::uint32_t small_buffer_bytes = 0x1ECC0;
constexpr std::uint32_t small_memory_end = 0x80400000;
constexpr std::uint32_t small_owner = 0x8011490C;

// Larger consoles: the z-buffer 1 MiB below the end of memory, the frame buffers 2 MiB below,
// behind a 0x280-byte lead.
constexpr std::uint32_t large_buffer_bytes = 0x54600;
constexpr std::uint32_t kseg0 = 0x80000000;
constexpr std::uint32_t z_below_end = 0x100000;
constexpr std::uint32_t fb_below_end = 0x200000;
constexpr std::uint32_t fb_lead = 0x280;
constexpr std::uint32_t fb_cleared_bytes = 0xA8C00;
constexpr std::uint32_t z_owner = 0x801148F0;
constexpr std::uint32_t fb_owner = 0x801148FC;

// The frame-buffer address table has room for this many buffers.
constexpr std::uint32_t max_frame_buffers = 4;

// Heap blocks: attribute word and owner descriptors.
constexpr std::uint32_t block_attributes = 0x23;
constexpr std::uint32_t dl_owner = 0x8011492C;
constexpr std::uint32_t fifo_owner = 0x8011493C;
constexpr std::uint32_t audio_owner = 0x80114944;
constexpr std::uint32_t fifo_bytes = 0xA000;
constexpr std::uint32_t audio_bytes = 0x22000;
constexpr std::uint32_t command_bytes = 8;
constexpr std::uint32_t dl_copies = 2;

using screen_helpers::u32;

[[noreturn]] void stop_start_up(const char* what, std::uint64_t at, std::uint64_t bytes) {
    std::fprintf(stderr, "gfx_buffers_setup: the game heap cannot give the %s its fixed range (0x%08llX, %llu bytes)\n",
                 what, static_cast<unsigned long long>(at), static_cast<unsigned long long>(bytes));
    std::exit(1);
}

// Takes a fixed range out of the heap; start-up cannot go on without it.
std::uint32_t claim(std::uint8_t* rdram, MipsContext* ctx, const char* what, std::uint32_t at, std::uint64_t bytes,
                    std::uint32_t owner) {
    if (at < kseg0 || bytes > kseg0) stop_start_up(what, at, bytes);
    const std::uint32_t header = abi::call(rdram, ctx, mem_alloc_at, {at, static_cast<std::uint32_t>(bytes), owner});
    if (header == 0) stop_start_up(what, at, bytes);
    return header;
}

std::uint32_t allocate(std::uint8_t* rdram, MipsContext* ctx, const char* what, std::uint64_t bytes,
                       std::uint32_t owner) {
    if (bytes > kseg0) {
        std::fprintf(stderr, "gfx_buffers_setup: the %s would take %llu bytes, more than the console has\n", what,
                     static_cast<unsigned long long>(bytes));
        std::exit(1);
    }
    const auto size = static_cast<std::uint32_t>(bytes);
    const std::uint32_t header = abi::call(rdram, ctx, mem_alloc_block, {size, block_attributes, owner});
    if (header == 0) heap_exhausted("gfx_buffers_setup", what, 1, "block", size);
    return header;
}

void clear(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, std::uint32_t bytes) {
    abi::call(rdram, ctx, memset, {at, 0, bytes});
}

void release_blocks(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    for (std::uint32_t slot : release_order) {
        const std::uint32_t header = u32(rdram, record + slot);
        if (header != 0) abi::call(rdram, ctx, mem_free_block, {header});
    }
    vexo::fill_rdram(rdram, record, 0, 4 * gb::words);
}

struct Buffers {
    std::uint32_t first_frame_buffer;
    std::uint32_t z_buffer;
    std::uint32_t bytes;  // of each buffer
};

Buffers claim_small(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t n) {
    const std::uint64_t bytes = std::uint64_t{n + 1} * small_buffer_bytes;
    const auto at = static_cast<std::uint32_t>(small_memory_end - bytes);
    const std::uint32_t block = claim(rdram, ctx, "frame buffers and z-buffer", at, bytes, small_owner);
    vexo::store_u32(rdram, record + gb::fb_block, block);
    const std::uint32_t d = u32(rdram, block);
    return {d, d + n * small_buffer_bytes, small_buffer_bytes};
}

Buffers claim_large(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t memory,
                    std::uint32_t n) {
    const std::uint32_t end = memory | kseg0;
    const std::uint32_t z = claim(rdram, ctx, "z-buffer", end - z_below_end, large_buffer_bytes, z_owner);
    const std::uint64_t fb_bytes = std::uint64_t{n} * large_buffer_bytes + fb_lead;
    const std::uint32_t fb = claim(rdram, ctx, "frame buffers", end - fb_below_end, fb_bytes, fb_owner);
    clear(rdram, ctx, u32(rdram, fb), fb_cleared_bytes);
    clear(rdram, ctx, u32(rdram, z), large_buffer_bytes);
    vexo::store_u32(rdram, record + gb::z_block, z);
    vexo::store_u32(rdram, record + gb::fb_block, fb);
    return {u32(rdram, fb) + fb_lead, u32(rdram, z), large_buffer_bytes};
}

}  // namespace

// a0 record: its eight words cleared, nothing freed.
GAME_FUNCTION(gfx_buffers_clear_record) { vexo::fill_rdram(rdram, vexo::arg_u32(ctx, 0), 0, 4 * gb::words); }

// a0 record: every block it holds given back, its words cleared.
GAME_FUNCTION(gfx_buffers_release) { release_blocks(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 record; v0 1. Any block the heap cannot give stops the start-up with its name.
GAME_FUNCTION(gfx_buffers_setup) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    release_blocks(rdram, ctx, record);
    const std::uint32_t memory = abi::call(rdram, ctx, util_mem_size, {});
    const std::uint32_t n = u32(rdram, fw::frame_buffer_count);
    if (n > max_frame_buffers) {
        std::fprintf(stderr, "gfx_buffers_setup: the game asks for %u frame buffers; there is room for %u\n", n,
                     max_frame_buffers);
        std::exit(1);
    }
    const Buffers b =
        memory < small_memory_below ? claim_small(rdram, ctx, record, n) : claim_large(rdram, ctx, record, memory, n);
    for (std::uint32_t i = 0; i < n; ++i) {
        vexo::store_u32(rdram, fw::frame_buffers + 4 * i, b.first_frame_buffer + i * b.bytes);
    }
    vexo::store_u32(rdram, fw::z_buffer, b.z_buffer);
    for (std::uint32_t i = 0; i < n; ++i) clear(rdram, ctx, u32(rdram, fw::frame_buffers + 4 * i), b.bytes);
    clear(rdram, ctx, b.z_buffer, b.bytes);

    const std::uint32_t a = u32(rdram, gb::dl_len_a);
    const std::uint32_t bl = u32(rdram, gb::dl_len_b);
    const std::uint64_t dl_bytes = (std::uint64_t{a} + bl) * command_bytes * dl_copies;
    const std::uint32_t dl = allocate(rdram, ctx, "display-list buffers", dl_bytes, dl_owner);
    vexo::store_u32(rdram, record + gb::dl_block, dl);
    const std::uint32_t fifo = allocate(rdram, ctx, "graphics task output buffer", fifo_bytes, fifo_owner);
    vexo::store_u32(rdram, record + gb::fifo_block, fifo);
    const std::uint32_t audio = allocate(rdram, ctx, "audio heap", audio_bytes, audio_owner);
    vexo::store_u32(rdram, record + gb::audio_block, audio);
    vexo::store_u32(rdram, fw::rdp_output_size, fifo_bytes);
    vexo::store_u32(rdram, gb::audio_heap_size, audio_bytes);

    // A and B of copy 0, then A and B of copy 1.
    const std::uint32_t d = u32(rdram, dl);
    vexo::store_u32(rdram, fw::list_start_half0, d);
    vexo::store_u32(rdram, fw::list_bound_half1, d + command_bytes * a);
    vexo::store_u32(rdram, fw::list_start_half1, d + command_bytes * (a + bl));
    vexo::store_u32(rdram, fw::list_bound_half0, d + command_bytes * (2 * a + bl));
    vexo::store_u32(rdram, gb::audio_heap, u32(rdram, audio));
    vexo::store_u32(rdram, fw::rdp_output, u32(rdram, fifo));

    vexo::store_u32(rdram, record + gb::ready, 1);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
