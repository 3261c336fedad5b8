// Two-way lists {head, tail, count} of nodes {previous, next}, and the node pool that moves
// nodes between a free and a used list.

#include <cstdint>

#include "game/functions.hpp"
#include "two_way_list_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace tl = two_way_list;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

void add_to_count(std::uint8_t* rdram, std::uint32_t list, std::int32_t delta) {
    vexo::store_u32(rdram, list + tl::count, word(rdram, list + tl::count) + static_cast<std::uint32_t>(delta));
}

void clear(std::uint8_t* rdram, std::uint32_t list) {
    vexo::store_u32(rdram, list + tl::head, 0);
    vexo::store_u32(rdram, list + tl::tail, 0);
    vexo::store_u32(rdram, list + tl::count, 0);
}

// `end` is the list end the node joins (head or tail), `outward` its link away from the
// list, `inward` its link toward the old end.
void insert_at_end(std::uint8_t* rdram, std::uint32_t list, std::uint32_t node, std::uint32_t end,
                   std::uint32_t outward, std::uint32_t inward) {
    if (vexo::load_s32(rdram, list + tl::count) == 0) {
        vexo::store_u32(rdram, list + tl::head, node);
        vexo::store_u32(rdram, list + tl::tail, node);
        vexo::store_u32(rdram, node + tl::node::prev, 0);
        vexo::store_u32(rdram, node + tl::node::next, 0);
    } else {
        const std::uint32_t old_end = word(rdram, list + end);
        vexo::store_u32(rdram, node + outward, 0);
        vexo::store_u32(rdram, node + inward, old_end);
        vexo::store_u32(rdram, old_end + outward, node);
        vexo::store_u32(rdram, list + end, node);
    }
    add_to_count(rdram, list, 1);
}

void prepend(std::uint8_t* rdram, std::uint32_t list, std::uint32_t node) {
    insert_at_end(rdram, list, node, tl::head, tl::node::prev, tl::node::next);
}

void append(std::uint8_t* rdram, std::uint32_t list, std::uint32_t node) {
    insert_at_end(rdram, list, node, tl::tail, tl::node::next, tl::node::prev);
}

// The node's own links keep their values.
void unlink(std::uint8_t* rdram, std::uint32_t list, std::uint32_t node) {
    const std::uint32_t prev = word(rdram, node + tl::node::prev);
    const std::uint32_t next = word(rdram, node + tl::node::next);
    if (next != 0) vexo::store_u32(rdram, next + tl::node::prev, prev);
    if (prev != 0) vexo::store_u32(rdram, prev + tl::node::next, next);
    if (word(rdram, list + tl::head) == node) vexo::store_u32(rdram, list + tl::head, next);
    if (word(rdram, list + tl::tail) == node) vexo::store_u32(rdram, list + tl::tail, prev);
    add_to_count(rdram, list, -1);
}

}  // namespace

GAME_FUNCTION(dlist_init) { clear(rdram, vexo::arg_u32(ctx, 0)); }

GAME_FUNCTION(dlist_prepend) { prepend(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

GAME_FUNCTION(dlist_append) { append(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

GAME_FUNCTION(dlist_remove) { unlink(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 pool, a1 first node, a2 node stride, a3 number of nodes: all of them on the free list.
GAME_FUNCTION(dlist_pool_init) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const std::uint32_t first = vexo::arg_u32(ctx, 1);
    const std::uint32_t stride = vexo::arg_u32(ctx, 2);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    clear(rdram, pool + tl::pool::free_list);
    clear(rdram, pool + tl::pool::used_list);
    for (std::int32_t i = 0; i < count; ++i) {
        append(rdram, pool + tl::pool::free_list, first + static_cast<std::uint32_t>(i) * stride);
    }
}

// a0 pool: v0 the free list's head, now at the tail of the used list, or 0.
GAME_FUNCTION(dlist_pool_take) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const std::uint32_t node = word(rdram, pool + tl::pool::free_list + tl::head);
    if (node != 0) {
        unlink(rdram, pool + tl::pool::free_list, node);
        append(rdram, pool + tl::pool::used_list, node);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(node));
}

// a0 pool, a1 node of the used list: back to the tail of the free list.
GAME_FUNCTION(dlist_pool_give) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const std::uint32_t node = vexo::arg_u32(ctx, 1);
    unlink(rdram, pool + tl::pool::used_list, node);
    append(rdram, pool + tl::pool::free_list, node);
}

}  // namespace game
