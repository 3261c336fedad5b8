/*
 * Hands out fresh page ranges in the game's address space and fills them with cartridge bytes when
 * the game calls varkon_map_rom. A bump pointer, next_free_page, guarded by mapping_mutex, moves
 * past each mapping that succeeds. set_rom_map_base has to run first: while the pointer is 0,
 * every request fails.
 */
#include "rom_mapping.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "vexo/native_args.hpp"
#include "vexo/rdram.hpp"
#include "vexo/rom.hpp"

namespace varkon {

namespace {

constexpr std::uint32_t page_size = 4096;

std::mutex mapping_mutex;
std::uint32_t next_free_page = 0;  // 0: mapping disabled

// Start page, page count and byte count of a mapping request; false when it cannot be
// placed in the mappable range.
bool place_mapping(std::uint32_t size, std::uint32_t address, std::uint32_t& start_page, std::uint32_t& pages) {
    // Rounds up to whole pages, so 5000 bytes take 2 pages.
    pages = static_cast<std::uint32_t>((size + page_size - 1) / page_size);
    // Rounds the start up to an even page: 2049 becomes 2050, while 2048 stays 2048.
    start_page = (next_free_page + 1) & ~1u;
    // Worked out in 64 bits so the sum cannot wrap before it is compared with rom_map_limit.
    const std::uint64_t end = std::uint64_t{start_page} * page_size + std::uint64_t{pages} * page_size;
    return next_free_page != 0 && pages != 0 && address < vexo::get_rom().size() && end < rom_map_limit;
}

}  // namespace

void set_rom_map_base(std::uint32_t address) {
    std::lock_guard lock(mapping_mutex);
    next_free_page = address / page_size;
}

void varkon_map_rom(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t size = vexo::arg_u32(ctx, 0);
    // Only the low 28 bits select the cartridge offset, so 0x10001000 and 0x00001000 name the same
    // bytes.
    const std::uint32_t address = vexo::arg_u32(ctx, 2) & 0x0FFFFFFF;

    std::lock_guard lock(mapping_mutex);
    std::uint32_t start_page = 0;
    std::uint32_t pages = 0;
    const bool placed = place_mapping(size, address, start_page, pages);
    const std::uint32_t start = start_page * page_size;
    const std::uint32_t bytes = pages * page_size;
    if (!placed || !vexo::commit_mapped_memory(rdram, start, bytes)) {
        std::fprintf(stderr, "[varkon-engine] Couldn't map ROM 0x%08X (0x%X bytes) into virtual memory\n", address, size);
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint64_t available = vexo::get_rom().size() - address;
    // Copies the mapped size or whatever remains of the cartridge, whichever is smaller, rounded
    // down to an even count: 0x1001 remaining bytes copy 0x1000.
    const std::uint64_t copied = std::min<std::uint64_t>(available, bytes) & ~std::uint64_t{1};
    vexo::copy_rom_to_rdram(rdram, start, address | vexo::cartridge_bus_base, copied);
    // Moves only after a successful commit, so a failed request leaves the next mapping where it
    // was.
    next_free_page = start_page + pages;
    vexo::return_s32(ctx, static_cast<std::int32_t>(start));
}

}  // namespace varkon
