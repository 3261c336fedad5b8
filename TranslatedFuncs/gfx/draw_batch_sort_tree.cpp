// The material-sorted trees and their routines reached by game address.

#include "draw_batch_sort_tree.hpp"

#include <initializer_list>

#include "draw_batch_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace node = draw_batch::node;
using vexo::load_u32;
using vexo::store_u32;

// Because find stopped at parent with an empty left slot, no existing key lies between parent's
// list predecessor and the new key, so splicing the node in just before parent keeps the list in
// ascending order.
void link_before(std::uint8_t* rdram, std::uint32_t list_head_word, std::uint32_t node, std::uint32_t parent) {
    const std::uint32_t previous = load_u32(rdram, parent + node::previous);
    store_u32(rdram, node + node::previous, previous);
    store_u32(rdram, node + node::next, parent);
    if (previous != 0) store_u32(rdram, previous + node::next, node);
    store_u32(rdram, parent + node::previous, node);
    // If parent was first in the list, the new smaller node becomes the new head.
    if (load_u32(rdram, list_head_word) == parent) store_u32(rdram, list_head_word, node);
}

// No head update is needed, because the node goes after a node that is already linked.
void link_after(std::uint8_t* rdram, std::uint32_t node, std::uint32_t parent) {
    const std::uint32_t next = load_u32(rdram, parent + node::next);
    store_u32(rdram, node + node::next, next);
    if (next != 0) store_u32(rdram, next + node::previous, node);
    store_u32(rdram, node + node::previous, parent);
    store_u32(rdram, parent + node::next, node);
}

}  // namespace

namespace sort_tree {

std::uint32_t find(const std::uint8_t* rdram, std::uint32_t root_word, std::uint32_t key) {
    std::uint32_t current = load_u32(rdram, root_word);
    while (current != 0) {
        const std::uint32_t current_key = load_u32(rdram, current + node::key);
        if (current_key == key) return current;
        // The comparison is unsigned; keys below go left, and equal or greater keys go right, the
        // same rule insert uses.
        const std::uint32_t child = load_u32(rdram, current + (key < current_key ? node::left : node::right));
        if (child == 0) return current;
        current = child;
    }
    // This is reached only when the root word is 0.
    return 0;
}

void insert(std::uint8_t* rdram, std::uint32_t list_head_word, std::uint32_t root_word, std::uint32_t node,
            std::uint32_t parent) {
    // Every new node is a leaf; stale child links from an earlier use of its pool slot are
    // cleared.
    store_u32(rdram, node + node::left, 0);
    store_u32(rdram, node + node::right, 0);
    // In an empty tree the node becomes both the root and the only member of the list.
    if (parent == 0) {
        store_u32(rdram, root_word, node);
        store_u32(rdram, list_head_word, node);
        store_u32(rdram, node + node::previous, 0);
        store_u32(rdram, node + node::next, 0);
        return;
    }
    // An equal key would go right, matching find; node_for never inserts a key that already
    // exists.
    if (load_u32(rdram, node + node::key) < load_u32(rdram, parent + node::key)) {
        store_u32(rdram, parent + node::left, node);
        link_before(rdram, list_head_word, node, parent);
    } else {
        store_u32(rdram, parent + node::right, node);
        link_after(rdram, node, parent);
    }
}

}  // namespace sort_tree

// a0 root word, a1 key: v0 and a0 = the node found or the parent for a new one.
GAME_FUNCTION(gfx_sort_find) {
    const std::uint32_t found = sort_tree::find(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, static_cast<std::int32_t>(found));
    // The result is copied into a0 as well, for game callers that read it from there.
    ctx->gpr[vexo::reg::a0] = ctx->gpr[vexo::reg::v0];
}

// a0 list head word, a1 root word, a2 new node, a3 parent.
GAME_FUNCTION(gfx_sort_insert) {
    sort_tree::insert(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2),
                      vexo::arg_u32(ctx, 3));
}

// The body is shorter than the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx_sort_clear) {
    for (const std::uint32_t word : {draw_batch::opaque_root, draw_batch::blended_root, draw_batch::opaque_list,
                                     draw_batch::blended_list}) {
        // This empties both trees, but the node and item pool counts are left as they are.
        store_u32(rdram, word, 0);
    }
}

}  // namespace game
