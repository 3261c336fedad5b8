// The trail system's pools and lists, set up afresh for every scene: the free trail nodes,
// the element and timed-call pools, the ground marks' free list and kind lists.

#include <cstdint>

#include "../gfx/ground_mark_records.hpp"
#include "../gfx/trail_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gm = ground_mark;

constexpr std::uint32_t timed_record_bytes = 28;
constexpr std::uint32_t mark_bytes = 80;
constexpr std::uint32_t list_header_bytes = 20;

// Ground marks link through their first two words, the next mark first: the mark walks
// follow word +0 from a list's head.
constexpr std::uint32_t mark_prev_link = 4;
constexpr std::uint32_t mark_next_link = gm::next;

}  // namespace

// a0 trail system record (0x8015B168 in play).
GAME_FUNCTION(scene_lists_init) {
    const std::uint32_t b = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, dlist_pool_init,
              {b + trail::element_pool, b + trail::element_records, trail::element_bytes, trail::element_count});
    abi::call(rdram, ctx, dlist_pool_init,
              {b + trail::timed_pool, b + trail::timed_records, timed_record_bytes, trail::timed_count});
    abi::call(rdram, ctx, dlist_init, {b + trail::free_nodes});
    for (std::uint32_t i = 0; i < trail::node_count; ++i) {
        abi::call(rdram, ctx, dlist_append, {b + trail::free_nodes, b + trail::node_records + trail::node_bytes * i});
    }
    abi::call(rdram, ctx, list_init, {b + gm::free_list, mark_prev_link, mark_next_link});
    for (std::uint32_t kind = 0; kind < gm::kind_count; ++kind) {
        abi::call(rdram, ctx, list_init,
                  {b + gm::kind_lists + list_header_bytes * kind, mark_prev_link, mark_next_link});
    }
    for (std::uint32_t i = 0; i < gm::record_count; ++i) {
        abi::call(rdram, ctx, list_push_back, {b + gm::free_list, b + gm::records + mark_bytes * i});
    }
    vexo::store_u32(rdram, b + trail::vertices_free, 0);
    abi::call(rdram, ctx, draw3d_trail_frame_update, {b});
}

}  // namespace game
