// The batch flush: every part of the batched model goes to the node of its material key
// in the opaque or the blended tree, and every queued instance becomes a draw item there.

#include "draw_batch_records.hpp"
#include "draw_batch_sort_tree.hpp"
#include "game/functions.hpp"
#include "material_flags.hpp"
#include "model_block_records.hpp"
#include "model_draw_parts.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"

namespace game {

namespace {

using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;
namespace node = draw_batch::node;
namespace item = draw_batch::item;
namespace entry = draw_batch::entry;

struct Tree {
    std::uint32_t root_word;
    std::uint32_t list_head_word;
};

// Opaque when none of the material's blend bits are set, blended otherwise, so one model's parts
// can be split between the two trees.
Tree tree_of(const std::uint8_t* rdram, std::uint32_t material_record) {
    if ((load_u32(rdram, material_record + material::flags) & material::flag::blend_bits) == 0) {
        return {draw_batch::opaque_root, draw_batch::opaque_list};
    }
    return {draw_batch::blended_root, draw_batch::blended_list};
}

// The node of the key, taken from the pool and linked in when the tree has none; 0 when
// the pool is used up.
std::uint32_t node_for(std::uint8_t* rdram, Tree tree, std::uint32_t key, std::uint32_t material_record) {
    // find returns either the node holding the key or the last node it visited; the key check
    // tells the two apart, and a result of 0 means an empty tree, which insert then turns into its
    // root.
    const std::uint32_t parent = sort_tree::find(rdram, tree.root_word, key);
    if (parent != 0 && load_u32(rdram, parent + node::key) == key) return parent;

    const std::int32_t used = load_s32(rdram, draw_batch::node_count);
    // A full pool returns 0, and gfx_batch_flush then stops at this part, so this part and every
    // later part of the model get no items.
    if (used == draw_batch::node_capacity) return 0;
    store_u32(rdram, draw_batch::node_count, static_cast<std::uint32_t>(used + 1));
    // Nodes come from the pool in order: with 3 used, the new node sits at nodes + 96.
    const std::uint32_t created = draw_batch::nodes + node::size * static_cast<std::uint32_t>(used);
    store_u32(rdram, created + node::key, key);
    store_u32(rdram, created + node::material, material_record);
    // A new node starts with an empty item list, which append_item recognises by a last_item of 0.
    store_u32(rdram, created + node::first_item, 0);
    store_u32(rdram, created + node::last_item, 0);
    sort_tree::insert(rdram, tree.list_head_word, tree.root_word, created, parent);
    return created;
}

// Keeps both ends of the node's item list so that each append is one store, and items stay in the
// order they were added; the first item goes into first_item.
void append_item(std::uint8_t* rdram, std::uint32_t owner, std::uint32_t new_item) {
    const std::uint32_t last = load_u32(rdram, owner + node::last_item);
    store_u32(rdram, last != 0 ? last + item::next : owner + node::first_item, new_item);
    store_u32(rdram, owner + node::last_item, new_item);
}

// Adds one item per queued entry, reading entry q at the same index gfx_batch_add wrote it. Once
// the item pool is full the loop keeps running but skips every remaining entry, so the node simply
// gets fewer items.
void add_items(std::uint8_t* rdram, std::uint32_t owner, std::int32_t entries, model_parts::Part part) {
    for (std::int32_t q = 0; q < entries; ++q) {
        const std::int32_t used = load_s32(rdram, draw_batch::item_count);
        if (used == draw_batch::item_capacity) continue;
        store_u32(rdram, draw_batch::item_count, static_cast<std::uint32_t>(used + 1));
        const std::uint32_t added = draw_batch::items + item::size * static_cast<std::uint32_t>(used);
        const std::uint32_t queued = draw_batch::entries + entry::size * static_cast<std::uint32_t>(q);
        store_u32(rdram, added + item::display_list, part.display_list);
        store_u32(rdram, added + item::matrix, load_u32(rdram, queued + entry::matrix));
        store_u32(rdram, added + item::lights, load_u32(rdram, queued + entry::lights));
        store_u32(rdram, added + item::segment2_base, load_u32(rdram, queued + entry::segment2_base));
        // Texture scales come from the part's material, not from the queued instance, so every
        // instance of a part shares them.
        vexo::store_u16(rdram, added + item::scale_s, vexo::load_u16(rdram, part.material + material::scale_s));
        vexo::store_u16(rdram, added + item::scale_t, vexo::load_u16(rdram, part.material + material::scale_t));
        store_u32(rdram, added + item::segment1_flag, load_u32(rdram, queued + entry::segment1_flag));
        store_u32(rdram, added + item::next, 0);
        append_item(rdram, owner, added);
    }
}

}  // namespace

GAME_FUNCTION(gfx_batch_flush) {
    const std::int32_t entries = load_s32(rdram, draw_batch::count);
    // An empty batch appends nothing and leaves the count at 0.
    if (entries == 0) return;
    const std::uint32_t block = model_parts::block_of(rdram, load_u32(rdram, draw_batch::model));
    // Only the low byte of the selector goes into the key, so selectors that differ only above
    // that byte share a node.
    const std::uint32_t selector_byte = load_u32(rdram, draw_batch::selector) & 0xFF;
    const std::int32_t parts = model_parts::part_count(rdram, block);
    for (std::int32_t p = 0; p < parts; ++p) {
        const model_parts::Part part = model_parts::part(rdram, ctx, block, p);
        // Example: sort id 0x0012 with selector byte 0x45 gives key 0x1245, so the ordered list
        // runs by sort id first and selector byte second.
        const std::uint32_t key =
            static_cast<std::uint32_t>(vexo::load_u16(rdram, part.material + material::sort_id)) << 8 | selector_byte;
        const std::uint32_t owner = node_for(rdram, tree_of(rdram, part.material), key, part.material);
        if (owner == 0) break;
        add_items(rdram, owner, entries, part);
    }
    // Model and selector stay stored, so the next gfx_batch_add with the same pair does not flush
    // again. Node and item counts are not reset here; they build up across flushes until
    // gfx_state_clear, and a later flush with a key already present appends to that node.
    store_u32(rdram, draw_batch::count, 0);
}

}  // namespace game
