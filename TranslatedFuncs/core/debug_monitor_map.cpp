// The debug monitor's memory map and the memory commands built on it: which ranges the
// host may read or write and how they are copied, and the copy into the ROM window.

#include "../support/abi.hpp"
#include "debug_bus.hpp"
#include "debug_monitor_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace picmd;
using abi::call;

constexpr std::uint32_t unused_start = 0xFFFFFFFF;
constexpr std::uint32_t fixed_map_end = 0xFFFFFFFF;
constexpr std::uint32_t cached_base = 0x80000000;
constexpr std::uint32_t entry_valid = 2;
constexpr std::uint32_t entry_global_valid = 3;
constexpr std::uint32_t page_mask_bits = 0x1FFE000;
constexpr std::uint32_t table_end_bit = 0x80000000;
constexpr std::uint32_t smallest_page = 0x1000;
constexpr std::uint32_t unmapped_page = 0x1000;
constexpr std::uint32_t read_for_host = 1;
constexpr std::uint32_t write_from_host = 2;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_u32(rdram, at); }

void set_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t start, std::uint32_t end, std::uint32_t flags) {
    vexo::store_u32(rdram, entry + map_entry::start, start);
    vexo::store_u32(rdram, entry + map_entry::end, end);
    vexo::store_u32(rdram, entry + map_entry::flags, flags);
}

// The page size a TLB page mask stands for, or 0 when the mask table ends first.
std::uint32_t page_size(const std::uint8_t* rdram, std::uint32_t mask) {
    std::uint32_t size = smallest_page;
    for (std::uint32_t at = page_masks;; at += 4, size *= 4) {
        const std::uint32_t table_word = word(rdram, at);
        if ((table_word & table_end_bit) != 0 || size == 0) return 0;
        if ((mask & page_mask_bits) == table_word) return size;
    }
}

void map_tlb_entry(std::uint8_t* rdram, std::uint32_t index, std::uint32_t asid) {
    const std::uint32_t entry = tlb_map_entries + map_entry_size * index;
    vexo::store_u32(rdram, entry + map_entry::start, unused_start);
    vexo::store_u32(rdram, entry + map_entry::flags, 0);
    const std::uint32_t image = tlb_image + tlb_image_size * index;
    std::uint32_t lo0 = word(rdram, image + tlb::entry_lo0);
    std::uint32_t lo1 = word(rdram, image + tlb::entry_lo1);
    if (((lo0 | lo1) & entry_valid) == 0) return;
    std::uint32_t size = page_size(rdram, word(rdram, image + tlb::page_mask));
    if (size == 0) return;
    const std::uint32_t hi = word(rdram, image + tlb::entry_hi);
    const bool both_global = (lo0 & entry_global_valid) == entry_global_valid &&
                             (lo1 & entry_global_valid) == entry_global_valid;
    if (!both_global && (hi & 0xFF) != (asid & 0xFF)) {
        if ((lo0 & entry_global_valid) == entry_valid) lo0 &= ~entry_valid;
        if ((lo1 & entry_global_valid) == entry_valid) lo1 &= ~entry_valid;
    }
    const std::uint32_t v = hi & 0xFFFFE000;
    std::uint32_t start = v;
    if ((lo0 & entry_valid) && (lo1 & entry_valid)) {
        size *= 2;
    } else if (lo1 & entry_valid) {
        start = v + size;
    }
    set_entry(rdram, entry, start, start + size - 1, map_flag::tlb);
}

// The fixed entries from the cartridge's pairs {end, flags}, starting at the first pair
// whose end lies in the cached segment. The copy stops at the map's 16 fixed entries
// even when the table lacks its end marker.
void map_fixed_ranges(std::uint8_t* rdram) {
    std::uint32_t pair = fixed_map;
    for (std::uint32_t i = 0; i < fixed_entries && (word(rdram, pair) & table_end_bit) == 0; ++i)
        pair += fixed_map_pair;
    std::uint32_t start = cached_base;
    std::uint32_t index = 0;
    while (index < fixed_entries) {
        const std::uint32_t end = word(rdram, pair);
        set_entry(rdram, memory_map + map_entry_size * index++, start, end, word(rdram, pair + 4));
        if (end == fixed_map_end) break;
        start = end + 1;
        pair += fixed_map_pair;
    }
    for (; index < fixed_entries; ++index) {
        const std::uint32_t entry = memory_map + map_entry_size * index;
        vexo::store_u32(rdram, entry + map_entry::start, unused_start);
        vexo::store_u32(rdram, entry + map_entry::flags, 0);
    }
}

struct Range {
    std::uint32_t length;  // from the address to the range's end; 0 = all of memory
    std::uint32_t flags;
};

Range range_at(const std::uint8_t* rdram, std::uint32_t addr) {
    for (std::uint32_t i = 0; i < map_entries; ++i) {
        const std::uint32_t entry = memory_map + map_entry_size * i;
        const std::uint32_t start = word(rdram, entry + map_entry::start);
        const std::uint32_t end = word(rdram, entry + map_entry::end);
        if (start <= addr && addr <= end) return {end - addr + 1, word(rdram, entry + map_entry::flags)};
    }
    return {unmapped_page - (addr & (unmapped_page - 1)), 0};
}

void transfer_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t op, std::uint32_t flags,
                    std::uint32_t buffer, std::uint32_t addr, std::uint32_t n) {
    if ((flags & op) == 0) {
        if (op == read_for_host) call(rdram, ctx, picmd_fill_bus, {buffer, 0, n});
    } else if (flags & map_flag::on_bus) {
        if (op == read_for_host) {
            call(rdram, ctx, picmd_copy_bus_to_bus, {buffer, addr, n});
        } else {
            call(rdram, ctx, picmd_copy_bus_to_bus, {addr, buffer, n});
        }
    } else if (op == read_for_host) {
        call(rdram, ctx, picmd_copy_to_bus, {buffer, addr, n});
    } else if (flags & map_flag::words_only) {
        call(rdram, ctx, picmd_copy_from_bus_wordmem, {buffer, addr, n});
    } else {
        call(rdram, ctx, picmd_copy_from_bus, {buffer, addr, n});
    }
}

}  // namespace

GAME_FUNCTION(picmd_build_memory_map) {
    const std::uint32_t asid = call(rdram, ctx, picmd_read_tlb, {});
    for (std::uint32_t i = 0; i < tlb_entries; ++i) map_tlb_entry(rdram, i, asid);
    map_fixed_ranges(rdram);
}

// a0 1: target memory into the host buffer; 2: the host buffer into target memory.
GAME_FUNCTION(picmd_memory_transfer) {
    const std::uint32_t op = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, picmd_build_memory_map, {});
    std::uint32_t addr = bus_read_word(rdram, address_word);
    std::uint32_t n = bus_read_word(rdram, length_word);
    std::uint32_t buffer = monitor_buffer;
    if (addr >= pseudo_start) addr += pseudo_rebase;
    while (n != 0) {
        const Range range = range_at(rdram, addr);
        // A range of all 4 GiB has a length that wraps to 0: it holds the rest.
        const std::uint32_t chunk = range.length == 0 || n < range.length ? n : range.length;
        transfer_chunk(rdram, ctx, op, range.flags, buffer, addr, chunk);
        buffer += chunk;
        addr += chunk;
        n -= chunk;
    }
}

// Copies words of the host's buffer into the ROM window once the ROM reports ready.
GAME_FUNCTION(picmd_copy_to_rom) {
    const std::uint32_t source = bus_read_word(rdram, address_word) & 0xB1FFFFFC;
    const std::uint32_t n = bus_read_word(rdram, length_word) & 0x1FFFFFC;
    bus_write_word(rdram, reply_word, 0);
    if (!poll_word(rdram, ctx, rom_ready_word, 500, [](std::uint32_t v) { return v != 0; })) return;
    for (std::uint32_t i = 0; i < n / 4; ++i)
        bus_write_word(rdram, (source & 0xB07FFFFF) + 4 * i, bus_read_word(rdram, source + 4 * i));
    call(rdram, ctx, picmd_delay, {2000});
    bus_write_word(rdram, address_word, 0);
}

}  // namespace game
