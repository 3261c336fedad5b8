// Page routines of the controller-pak library's file system: index pages (128 u16
// entries per bank: 1 ends a file, 3 is free, else the next page as (bank << 8) | page),
// page allocation, page chains and page reads and clears. Nothing calls them any more:
// the port replaces the public pak functions, and the bank select, block read and block
// write they use are the port's stubs, which answer 1 so that the routines stop at once.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game_natives.hpp"
#include "ostrel/records/controller_pak.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::arg_u32;
using vexo::load_u16;
using vexo::load_u8;
using vexo::stack_arg_u32;
using vexo::store_u16;
namespace os_pfs = ostrel::os_pfs;
namespace format = ostrel::pak_format;
namespace pfs_result = ostrel::pfs_result;

namespace {

std::int32_t as_result(std::uint32_t v0) { return static_cast<std::int32_t>(v0); }

std::uint32_t entry_addr(std::uint32_t index_page, std::uint32_t page) { return index_page + 2 * page; }

std::uint32_t first_data_page(const std::uint8_t* rdram, std::uint32_t pfs, std::uint32_t bank) {
    return bank == 0 ? vexo::load_u32(rdram, pfs + os_pfs::inode_start_page) : format::first_data_page_of_later_banks;
}

// Makes `bank` the active bank of the pak; 0 or the library's error.
std::int32_t select_bank(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pfs, std::uint32_t bank) {
    vexo::store_u8(rdram, pfs + os_pfs::activebank, static_cast<std::uint8_t>(bank));
    return as_result(abi::call(rdram, ctx, varkon::varkon_stub_one_a,
                               {vexo::load_u32(rdram, pfs + os_pfs::queue), vexo::load_u32(rdram, pfs + os_pfs::channel), bank}));
}

// One block transfer of a page: `transfer` is the block read or write.
std::int32_t transfer_block(std::uint8_t* rdram, MipsContext* ctx, MipsFunction transfer, std::uint32_t pfs,
                            std::uint32_t block, std::uint32_t data) {
    return as_result(abi::call(rdram, ctx, transfer,
                               {vexo::load_u32(rdram, pfs + os_pfs::queue), vexo::load_u32(rdram, pfs + os_pfs::channel),
                                block, data, 0}));
}

std::int32_t clear_page(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pfs, std::uint32_t page, std::uint32_t data,
                        std::uint32_t bank) {
    return as_result(abi::call(rdram, ctx, game::func_00407910, {pfs, page, data, bank}));
}

}  // namespace

// Empty on purpose: it belonged to the pak's serial-interface traffic, which the port's
// pak files replace; nothing calls it.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_00406B20) {}

// a0 OSPfs, a1 page, a2 32-byte data block, a3 bank: writes the block to the page's 8
// blocks in that bank, then selects bank 0.
GAME_FUNCTION(func_00407910) {
    const std::uint32_t pfs = arg_u32(ctx, 0);
    const std::uint32_t page = arg_u32(ctx, 1);
    const std::uint32_t data = arg_u32(ctx, 2);
    std::int32_t result = select_bank(rdram, ctx, pfs, arg_u32(ctx, 3));
    if (result == pfs_result::ok) {
        for (std::uint32_t i = 0; i < format::blocks_per_page && result == pfs_result::ok; ++i) {
            result = transfer_block(rdram, ctx, varkon::varkon_stub_one_c, pfs, page * format::blocks_per_page + i, data);
        }
        if (result == pfs_result::ok) result = select_bank(rdram, ctx, pfs, 0);
    }
    vexo::return_s32(ctx, result);
}

// a0 OSPfs, a1 page, a2 256-byte destination, a3 bank, sp+0x10 address of a u16 total:
// reads the page's 8 blocks and adds the byte sum of each to the total, then selects
// bank 0.
GAME_FUNCTION(func_00407F3C) {
    const std::uint32_t pfs = arg_u32(ctx, 0);
    const std::uint32_t page = arg_u32(ctx, 1);
    const std::uint32_t data = arg_u32(ctx, 2);
    const std::uint32_t total = stack_arg_u32(rdram, ctx, 0);
    std::int32_t result = select_bank(rdram, ctx, pfs, arg_u32(ctx, 3));
    if (result == pfs_result::ok) {
        for (std::uint32_t i = 0; i < format::blocks_per_page && result == pfs_result::ok; ++i) {
            const std::uint32_t block_data = data + format::block_size * i;
            result = transfer_block(rdram, ctx, varkon::varkon_stub_one_b, pfs, page * format::blocks_per_page + i, block_data);
            if (result != pfs_result::ok) break;
            const std::uint32_t sum = abi::call(rdram, ctx, game::func_00408D24, {block_data, format::block_size});
            store_u16(rdram, total, static_cast<std::uint16_t>(load_u16(rdram, total) + sum));
        }
        if (result == pfs_result::ok) result = select_bank(rdram, ctx, pfs, 0);
    }
    vexo::return_s32(ctx, result);
}

// a0 OSPfs, a1 the bank's index page (256 bytes), a2 bank, a3 pages wanted, sp+0x10,
// sp+0x14, sp+0x18 addresses of s32 results: first page, pages found, last page. Takes
// free pages in order, links them into a chain ending with 1 and clears each.
GAME_FUNCTION(func_00407744) {
    const std::uint32_t pfs = arg_u32(ctx, 0);
    const std::uint32_t index_page = arg_u32(ctx, 1);
    const std::uint32_t bank = arg_u32(ctx, 2);
    const auto wanted = static_cast<std::int32_t>(arg_u32(ctx, 3));
    const std::uint32_t first_out = stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t found_out = stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t last_out = stack_arg_u32(rdram, ctx, 2);
    abi::StackFrame frame(ctx, 0x10 + format::block_size);
    const std::uint32_t zero_block = frame.at(0x10);
    vexo::fill_rdram(rdram, zero_block, 0, format::block_size);

    std::int32_t found = 0;
    std::int32_t previous = -1;
    std::int32_t first = -1;
    std::int32_t result = pfs_result::ok;
    for (std::uint32_t page = first_data_page(rdram, pfs, bank); page < format::pages_per_bank && found < wanted; ++page) {
        if (load_u16(rdram, entry_addr(index_page, page)) != format::index_free) continue;
        result = clear_page(rdram, ctx, pfs, page, zero_block, bank);
        if (result != pfs_result::ok) break;
        const auto linked = static_cast<std::uint16_t>(bank << 8 | page);
        if (previous < 0) {
            first = linked;
        } else {
            store_u16(rdram, entry_addr(index_page, static_cast<std::uint32_t>(previous)), linked);
        }
        previous = static_cast<std::int32_t>(page);
        ++found;
    }
    if (result == pfs_result::ok) {
        if (previous >= 0) store_u16(rdram, entry_addr(index_page, static_cast<std::uint32_t>(previous)), format::index_last_page);
        vexo::store_u32(rdram, first_out, static_cast<std::uint32_t>(first));
        vexo::store_u32(rdram, found_out, static_cast<std::uint32_t>(found));
        vexo::store_u32(rdram, last_out, static_cast<std::uint32_t>(previous < 0 ? -1 : static_cast<std::int32_t>(bank << 8) | previous));
    }
    vexo::return_s32(ctx, result);
}

// a0 OSPfs, a1 the current index page (256 bytes), a2 address of the u8 bank it belongs
// to, a3 a page as (bank << 8) | page, sp+0x10 address of the u16 next page, sp+0x14
// nonzero to mark the page free. An entry pointing below its bank's first data page is an
// inconsistency (3). A chain that crosses banks loads the next bank's index page.
GAME_FUNCTION(func_00407D9C) {
    const std::uint32_t pfs = arg_u32(ctx, 0);
    const std::uint32_t index_page = arg_u32(ctx, 1);
    const std::uint32_t bank_addr = arg_u32(ctx, 2);
    const std::uint32_t page = arg_u32(ctx, 3) & 0xFF;
    const std::uint32_t next_out = stack_arg_u32(rdram, ctx, 0);
    const bool mark_free = stack_arg_u32(rdram, ctx, 1) != 0;

    const std::uint16_t next = load_u16(rdram, entry_addr(index_page, page));
    const std::uint32_t next_bank = next >> 8;
    const std::uint32_t next_page = next & 0xFF;
    std::int32_t result = pfs_result::ok;
    const bool chained = next != format::index_last_page && next != format::index_free;
    if (chained && (next_page < first_data_page(rdram, pfs, next_bank) || next_bank >= load_u8(rdram, pfs + os_pfs::banks))) {
        result = pfs_result::inconsistent;
    } else {
        if (mark_free) store_u16(rdram, entry_addr(index_page, page), format::index_free);
        if (chained && next_bank != load_u8(rdram, bank_addr)) {
            abi::StackFrame frame(ctx, 0x18 + 8);
            const std::uint32_t total = frame.at(0x18);
            store_u16(rdram, total, 0);
            const std::uint32_t index_block_page = vexo::load_u32(rdram, pfs + os_pfs::inode_table) / format::blocks_per_page;
            result = as_result(abi::call(rdram, ctx, game::func_00407F3C,
                                         {pfs, index_block_page + next_bank, index_page, 0, total}));
            if (result == pfs_result::ok) vexo::store_u8(rdram, bank_addr, static_cast<std::uint8_t>(next_bank));
        }
        if (result == pfs_result::ok) store_u16(rdram, next_out, next);
    }
    vexo::return_s32(ctx, result);
}

// a0 OSPfs: marks, in a bitmap on the game stack (one bit per page of every bank), the
// pages that the index pages of all banks point to, reading one index page per bank.
GAME_FUNCTION(func_0040965C) {
    constexpr std::uint32_t max_banks = 256;
    constexpr std::uint32_t bitmap_offset = 0x18 + format::page_size;
    const std::uint32_t pfs = arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, bitmap_offset + max_banks * format::pages_per_bank / 8);
    const std::uint32_t index_page = frame.at(0x18);
    const std::uint32_t bitmap = frame.at(bitmap_offset);
    vexo::fill_rdram(rdram, bitmap, 0, max_banks * format::pages_per_bank / 8);
    std::int32_t result = pfs_result::ok;
    const std::uint32_t banks = load_u8(rdram, pfs + os_pfs::banks);
    for (std::uint32_t bank = 0; bank < banks && result == pfs_result::ok; ++bank) {
        const std::uint32_t block = vexo::load_u32(rdram, pfs + os_pfs::inode_table) + format::blocks_per_page * bank;
        result = transfer_block(rdram, ctx, varkon::varkon_stub_one_d, pfs, block, index_page);
        if (result != pfs_result::ok) break;
        for (std::uint32_t page = first_data_page(rdram, pfs, bank); page < format::pages_per_bank; ++page) {
            const std::uint16_t next = load_u16(rdram, entry_addr(index_page, page));
            if (next == format::index_last_page || next == format::index_free) continue;
            const std::uint32_t bit = (next >> 8) * format::pages_per_bank + (next & 0xFF);
            const std::uint32_t byte = bitmap + bit / 8;
            vexo::store_u8(rdram, byte, static_cast<std::uint8_t>(load_u8(rdram, byte) | (1u << (bit % 8))));
        }
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
