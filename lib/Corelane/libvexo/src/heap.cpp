// The mod heap inside RDRAM and its two mod API exports.

#include <cstdio>

#include "ostrel/errors.hpp"
#include "vexo/heap.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"

namespace vexo {

namespace {

constexpr std::uint64_t rdram_start = 0x80000000;
// Game addresses of RDRAM run from 0x80000000 up to, but not including, this end, and the heap may
// use only that span.
constexpr std::uint64_t rdram_end = rdram_start + rdram_committed_size;

// RDRAM offset of the control block; set by init_heap.
bool heap_ready = false;
std::uint32_t heap_offset = 0;

std::uint8_t* control_block(std::uint8_t* rdram) { return rdram + heap_offset; }

[[noreturn]] void no_room_for_heap(std::uint32_t start) {
    char text[200];
    std::snprintf(text, sizeof(text),
                  "The mod heap cannot start at 0x%08X: it needs at least %u bytes of RDRAM between 0x%08X and 0x%08X.",
                  start, heap::min_region_size, static_cast<unsigned>(rdram_start), static_cast<unsigned>(rdram_end));
    ostrel::show_error(text);
    ostrel::fatal_exit("lib/Corelane/libvexo/src/heap", __LINE__, "vexo::init_heap", 1);
}

}  // namespace

void init_heap(std::uint8_t* rdram, std::uint32_t start) {
    // Rounds start up to a multiple of 16 in 64 bits, so a start near 0xFFFFFFFF cannot wrap. For
    // example, 0x81000004 becomes 0x81000010, and at least min_region_size bytes must then fit
    // before rdram_end.
    const std::uint64_t aligned = (std::uint64_t{start} + 15) & ~std::uint64_t{15};
    if (aligned < rdram_start || aligned + heap::min_region_size > rdram_end) no_room_for_heap(start);

    const auto offset = static_cast<std::uint32_t>(aligned - rdram_start);
    // The heap takes every byte from the aligned start to the end of RDRAM.
    const auto size = static_cast<std::uint32_t>(rdram_end - aligned);
    std::printf("Initializing vexo heap at offset 0x%08X with size 0x%08X\n", offset, size);
    heap::init_region(rdram + offset, size);
    heap_offset = offset;
    heap_ready = true;
}

std::uint8_t* heap_alloc(std::uint8_t* rdram, std::uint32_t size) {
    // Before init_heap there is no heap, so every request fails with nullptr.
    if (!heap_ready) return nullptr;
    return heap::allocate(control_block(rdram), size);
}

void heap_free(std::uint8_t* rdram, std::uint8_t* block) {
    if (block == nullptr) return;
    // Null is a no-op. A pointer that is not a live block, or any free before init_heap, is logged
    // as a game address and ignored.
    if (!heap_ready || !heap::is_live_block(control_block(rdram), block)) {
        std::fprintf(stderr, "Ignored freeing 0x%08X: not a block of the mod heap\n",
                     static_cast<std::uint32_t>(block - rdram) + static_cast<std::uint32_t>(rdram_start));
        return;
    }
    heap::release(control_block(rdram), block);
}

void vexo_alloc(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint8_t* block = heap_alloc(rdram, arg_u32(ctx, 0));
    // The host pointer is turned back into a game address, and a failed allocation hands the mod
    // 0.
    const std::uint32_t address =
        block == nullptr ? 0 : static_cast<std::uint32_t>(block - rdram) + static_cast<std::uint32_t>(rdram_start);
    return_s32(ctx, static_cast<std::int32_t>(address));
}

void vexo_free(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t address = arg_u32(ctx, 0);
    // Game address 0 is the null pointer, so freeing it does nothing.
    if (address == 0) return;
    heap_free(rdram, host_ptr(rdram, address));
}

void register_heap_exports() {
    overlays::register_base_export("vexo_alloc", vexo_alloc);
    overlays::register_base_export("vexo_free", vexo_free);
}

}  // namespace vexo
