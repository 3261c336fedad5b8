// Loads of counted tables and of entries of offset-table files, built on res_get.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "heap_records.hpp"
#include "queue_lock.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;

constexpr std::uint32_t level_table_flags = 0x1B;  // fixed, kept, bits 0x8 and 0x10
constexpr std::uint32_t count_word_size = 4;

std::uint32_t get(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cart, std::uint32_t size, std::uint32_t flags,
                  std::uint32_t job_argument, std::uint32_t job_function, std::uint32_t sync) {
    return call(rdram, ctx, res_get, {cart, cart, size, flags, job_argument, job_function, 0, sync});
}

// A count word followed by that many words, with 8 bytes allowed for header and rounding:
// the count word is read first, then the whole table is loaded. A count whose table no
// heap block can hold is refused. v0 = the header, whose data address goes to `out`.
std::uint32_t load_counted(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, std::uint32_t cart,
                           std::uint32_t flags, std::uint32_t sync) {
    const std::uint32_t first = get(rdram, ctx, cart, count_word_size, flags, 0, 0, sync);
    if (first == 0) return 0;
    const std::uint64_t count = vexo::load_u32(rdram, vexo::load_u32(rdram, first + heap::block::mem));
    {
        queue_lock::ManagerLock lock(rdram, ctx);
        call(rdram, ctx, mem_release_block, {first});
    }
    const std::uint64_t size = (count * 4 + 15) & ~std::uint64_t{7};
    if (!heap::region_block::fits(size)) return 0;
    const std::uint32_t table = get(rdram, ctx, cart, static_cast<std::uint32_t>(size), flags, 0, 0, sync);
    if (table == 0) return 0;
    vexo::store_u32(rdram, out, vexo::load_u32(rdram, table + heap::block::mem));
    return table;
}

}  // namespace

// a0 out pointer, a1 cartridge address: a table that stays for the level, loaded blocking.
GAME_FUNCTION(res_load_counted) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t cart = vexo::arg_u32(ctx, 1);
    vexo::return_s32(ctx, static_cast<std::int32_t>(load_counted(rdram, ctx, out, cart, level_table_flags, 1)));
}

// a0 out pointer, a1 cartridge address, a3 synchronous flag: an evictable table.
GAME_FUNCTION(res_load_counted_b) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t cart = vexo::arg_u32(ctx, 1);
    const std::uint32_t sync = vexo::arg_u32(ctx, 3);
    vexo::return_s32(ctx, static_cast<std::int32_t>(load_counted(rdram, ctx, out, cart, 0, sync)));
}

// a0 offset table, a1 entry index, a2 cartridge base, a3 job argument; stack: job function.
// Loads the entry blocking; v0 = its header or 0.
GAME_FUNCTION(res_load_table_entry) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::uint32_t index = vexo::arg_u32(ctx, 1);
    const std::uint32_t base = vexo::arg_u32(ctx, 2);
    const std::uint32_t job_argument = vexo::arg_u32(ctx, 3);
    const std::uint32_t job_function = vexo::stack_arg_u32(rdram, ctx, 0);
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t size_out = frame.at(0);
    const std::uint32_t address = call(rdram, ctx, chunk_ptr_size_rebased, {table, base, index, size_out});
    const std::uint32_t size = vexo::load_u32(rdram, size_out);
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              get(rdram, ctx, address, size, level_table_flags, job_argument, job_function, 1)));
}

}  // namespace game
