// Chunked block pools: fixed-size elements handed out from heap chunks that are added on
// demand, each chunk keeping its free elements in a chain of word indices.

#include <cstdint>

#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "block_pool_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace bp = block_pool;
namespace ch = block_pool::chunk;

std::int32_t s32_at(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_s32(rdram, addr); }
void put_s32(std::uint8_t* rdram, std::uint32_t addr, std::int32_t value) {
    vexo::store_u32(rdram, addr, static_cast<std::uint32_t>(value));
}

// At least 4 bytes, a multiple of 4 (the comparison is unsigned, as the game makes it).
std::int32_t rounded_element_size(std::int32_t requested) {
    const auto size = static_cast<std::uint32_t>(requested);
    return static_cast<std::int32_t>(size < 5 ? 4 : (size + 3) & ~3u);
}

// A chunk of `count` free elements chained in address order, or 0 when the heap has no room.
std::uint32_t new_chunk(std::uint8_t* rdram, MipsContext* ctx, std::int32_t count, std::int32_t size) {
    const auto bytes = static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(count) + ch::overhead;
    const std::uint32_t chunk = abi::call(rdram, ctx, mem_alloc, {bytes});
    if (chunk == 0) return 0;
    put_s32(rdram, chunk + ch::count, count);
    put_s32(rdram, chunk + ch::element_size, size);
    put_s32(rdram, chunk + ch::free_count, count);
    put_s32(rdram, chunk + ch::first_free, 0);
    const std::int32_t words = size / 4;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::uint32_t element = chunk + ch::elements + static_cast<std::uint32_t>(k * size);
        put_s32(rdram, element, k + 1 < count ? (k + 1) * words : ch::no_element);
    }
    return chunk;
}

std::uint32_t chunk_with_free_element(const std::uint8_t* rdram, std::uint32_t pool) {
    for (std::uint32_t k = vexo::load_u32(rdram, pool + bp::chunks + intrusive_list::head); k != 0;
         k = vexo::load_u32(rdram, k + ch::next)) {
        if (s32_at(rdram, k + ch::free_count) > 0) return k;
    }
    return 0;
}

}  // namespace

// a0 pool: v0 a free element, or 0 when the pool must grow and the heap has no room.
GAME_FUNCTION(blkpool_alloc) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    std::uint32_t chunk = chunk_with_free_element(rdram, pool);
    if (chunk == 0) {
        std::int32_t count = s32_at(rdram, pool + bp::grow_count);
        if (count < 1) count = bp::default_grow_count;
        chunk = new_chunk(rdram, ctx, count, rounded_element_size(s32_at(rdram, pool + bp::element_size)));
        if (chunk == 0) {
            vexo::return_s32(ctx, 0);
            return;
        }
        abi::call(rdram, ctx, list_push_back, {pool + bp::chunks, chunk});
    }
    const std::int32_t index = s32_at(rdram, chunk + ch::first_free);
    const std::uint32_t element = chunk + ch::elements + 4 * static_cast<std::uint32_t>(index);
    put_s32(rdram, chunk + ch::free_count, s32_at(rdram, chunk + ch::free_count) - 1);
    put_s32(rdram, chunk + ch::first_free, s32_at(rdram, element));
    const std::uint32_t on_create = vexo::load_u32(rdram, pool + bp::on_create);
    if (on_create != 0) abi::call_at(rdram, ctx, on_create, {element});
    vexo::return_s32(ctx, static_cast<std::int32_t>(element));
}

// a0 pool, a1 element size, a2 elements of a first chunk (none when not above 0), a3
// elements per later chunk, stack: free-empty flag, creation and release callbacks. A first
// chunk the heap cannot supply is left out; the pool then grows on its first allocation.
GAME_FUNCTION(blkpool_init) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const std::int32_t size = rounded_element_size(static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
    const auto first_count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    put_s32(rdram, pool + bp::element_size, size);
    vexo::store_u32(rdram, pool + bp::grow_count, vexo::arg_u32(ctx, 3));
    vexo::store_u32(rdram, pool + bp::free_empty_chunks, vexo::stack_arg_u32(rdram, ctx, 0));
    vexo::store_u32(rdram, pool + bp::on_create, vexo::stack_arg_u32(rdram, ctx, 1));
    vexo::store_u32(rdram, pool + bp::on_release, vexo::stack_arg_u32(rdram, ctx, 2));
    abi::call(rdram, ctx, list_init, {pool + bp::chunks, ch::prev, ch::next});
    if (first_count <= 0) return;
    const std::uint32_t chunk = new_chunk(rdram, ctx, first_count, size);
    if (chunk != 0) abi::call(rdram, ctx, list_push_front, {pool + bp::chunks, chunk});
}

// a0 pool: frees every chunk without release callbacks; the pool needs blkpool_init again.
GAME_FUNCTION(blkpool_destroy) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    for (std::uint32_t k = vexo::load_u32(rdram, pool + bp::chunks + intrusive_list::head); k != 0;
         k = vexo::load_u32(rdram, pool + bp::chunks + intrusive_list::head)) {
        abi::call(rdram, ctx, list_drop_head, {pool + bp::chunks});
        abi::call(rdram, ctx, mem_free, {k});
    }
}

// a0 pool, a1 element or 0. An element no chunk of the pool holds is left alone.
GAME_FUNCTION(blkpool_free) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const std::uint32_t element = vexo::arg_u32(ctx, 1);
    if (element == 0) return;
    std::uint32_t chunk = vexo::load_u32(rdram, pool + bp::chunks + intrusive_list::head);
    std::int32_t index = 0;
    for (; chunk != 0; chunk = vexo::load_u32(rdram, chunk + ch::next)) {
        index = static_cast<std::int32_t>(element - chunk - ch::elements) >> 2;
        const std::int32_t last = s32_at(rdram, chunk + ch::count) * s32_at(rdram, chunk + ch::element_size) / 4 - 1;
        if (index >= 0 && index <= last) break;
    }
    if (chunk == 0) return;
    put_s32(rdram, element, s32_at(rdram, chunk + ch::first_free));
    put_s32(rdram, chunk + ch::first_free, index);
    const std::int32_t free_count = s32_at(rdram, chunk + ch::free_count) + 1;
    put_s32(rdram, chunk + ch::free_count, free_count);
    const std::uint32_t on_release = vexo::load_u32(rdram, pool + bp::on_release);
    if (on_release != 0) abi::call_at(rdram, ctx, on_release, {element});
    if (vexo::load_u32(rdram, pool + bp::free_empty_chunks) != 0 && free_count == s32_at(rdram, chunk + ch::count)) {
        abi::call(rdram, ctx, list_remove, {pool + bp::chunks, chunk});
        abi::call(rdram, ctx, mem_free, {chunk});
    }
}

}  // namespace game
