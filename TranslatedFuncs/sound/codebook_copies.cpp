// RDRAM copies of ADPCM codebooks for the microcode's load-codebook command, kept in a
// list of nodes from the audio heap; a node unused for three frame-building rounds is
// reused for the next new codebook.

#include <atomic>
#include <cstdio>

#include "../support/abi.hpp"
#include "audio_driver_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace drv = audio_driver;
namespace node = audio_codebook;

using abi::call;

// The bytes a node holds behind its header.
constexpr std::uint32_t largest_codebook = node::size - node::copy;

// A refused copy is reported once, and again only after a copy has been served since:
// the synthesizer asks for the same codebook for every voice of every frame.
std::atomic<bool> heap_exhaustion_reported{false};
std::atomic<bool> oversized_book_reported{false};

bool first_refusal(std::atomic<bool>& reported) { return !reported.exchange(true); }

void copy_codebook(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t n, std::uint32_t source, std::uint32_t size) {
    vexo::store_u16(rdram, n + node::bytes, static_cast<std::uint16_t>(size));
    call(rdram, ctx, memcpy, {n + node::copy, source, size});
}

// A served copy: the refusals after it are reported anew.
void return_physical(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t n) {
    heap_exhaustion_reported = false;
    oversized_book_reported = false;
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, osVirtualToPhysical, {n + node::copy})));
}

// A new node at the head of the list, or 0 when the audio heap is used up.
std::uint32_t new_node(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t n = call(rdram, ctx, alHeapDBAlloc, {0, 0, vexo::load_u32(rdram, drv::heap_pointer), 1, node::size});
    if (n == 0) return 0;
    vexo::store_u32(rdram, n + node::next, vexo::load_u32(rdram, drv::codebook_list));
    vexo::store_u32(rdram, drv::codebook_list, n);
    vexo::store_u32(rdram, drv::codebook_count, vexo::load_u32(rdram, drv::codebook_count) + 1);
    return n;
}

}  // namespace

// a0 game address of a codebook, a1 its size (at most 128): v0 = physical address of an
// RDRAM copy, or 0 when no node is free and the audio heap has no room for another. The
// size comes from the bank's book header: a codebook larger than a node is refused the
// same way, before any node is touched.
GAME_FUNCTION(audio_codebook_copy) {
    const std::uint32_t source = vexo::arg_u32(ctx, 0);
    const std::uint32_t size = vexo::arg_u32(ctx, 1);
    if (size > largest_codebook) {
        if (first_refusal(oversized_book_reported)) {
            std::fprintf(stderr, "audio_codebook_copy: codebook at 0x%08X of %u bytes is larger than a copy; not copied\n",
                         source, size);
        }
        vexo::return_s32(ctx, 0);
        return;
    }

    std::uint32_t reusable = 0;
    for (std::uint32_t n = vexo::load_u32(rdram, drv::codebook_list); n != 0; n = vexo::load_u32(rdram, n + node::next)) {
        if (vexo::load_u16(rdram, n + node::countdown) == 0) reusable = n;
        if (vexo::load_u32(rdram, n + node::source) != source) continue;
        vexo::store_u16(rdram, n + node::countdown, node::fresh_countdown);
        if (vexo::load_u16(rdram, n + node::bytes) != size) {
            copy_codebook(rdram, ctx, n, source, size);
            call(rdram, ctx, osWritebackDCache, {n + node::copy, size});
        }
        return_physical(rdram, ctx, n);
        return;
    }

    const std::uint32_t n = reusable != 0 ? reusable : new_node(rdram, ctx);
    if (n == 0) {
        if (first_refusal(heap_exhaustion_reported)) {
            std::fprintf(stderr, "audio_codebook_copy: the audio heap is exhausted; codebook at 0x%08X not copied\n",
                         source);
        }
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::store_u32(rdram, n + node::source, source);
    vexo::store_u16(rdram, n + node::countdown, node::fresh_countdown);
    copy_codebook(rdram, ctx, n, source, size);
    return_physical(rdram, ctx, n);
}

}  // namespace game
