// Starting a trail element for an owner: with a given definition and shape table, or by
// definition id with the owner's kind deciding the flags.

#include <cstdint>
#include <initializer_list>

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "trail_records.hpp"
#include "trail_start.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::store_u32;

// The uint8 cast wraps 255 back to 0.
void increment_byte(std::uint8_t* rdram, std::uint32_t addr) {
    vexo::store_u8(rdram, addr, static_cast<std::uint8_t>(vexo::load_u8(rdram, addr) + 1));
}

// The definition byte indexes a global table of 4-byte shape table addresses.
std::uint32_t shape_table(const std::uint8_t* rdram, std::uint32_t def, std::uint32_t index_field) {
    return vexo::load_u32(rdram, trail::shape_tables + 4 * vexo::load_u8(rdram, def + index_field));
}

// Walks the live list through node_next and returns the first element whose owner and sub-id both
// match, or 0.
std::uint32_t find_live(const std::uint8_t* rdram, std::uint32_t system, std::uint32_t key, std::uint32_t sub_id) {
    for (std::uint32_t e = vexo::load_u32(rdram, system + trail::live_elements); e != 0;
         e = vexo::load_u32(rdram, e + trail::node_next)) {
        if (vexo::load_u32(rdram, e + trail::owner) == key && vexo::load_u32(rdram, e + trail::sub_id) == sub_id)
            return e;
    }
    return 0;
}

}  // namespace

std::int32_t trail::start_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t def) {
    // The three words at trail::nodes are zeroed, which leaves the element with an empty node
    // list.
    for (std::uint32_t i = 0; i < 12; i += 4) store_u32(rdram, e + trail::nodes + i, 0);
    store_u32(rdram, e + trail::definition, def);
    // Life is copied as raw 32-bit float bits.
    store_u32(rdram, e + trail::life, vexo::load_u32(rdram, def + trail::def_life));
    for (std::uint32_t zeroed :
         {trail::running_v, trail::total_length, trail::frames_since_node, trail::clock_enable, trail::clock})
        store_u32(rdram, e + zeroed, 0);
    // The -1 here is the value draw3d_trail_anim_frame mode 5 looks for before it picks a random
    // frame.
    store_u32(rdram, e + trail::random_frame, 0xFFFFFFFFu);
    // The texture id is sign-extended from 16 bits, and -1 means untextured, so no image reference
    // is fetched.
    const std::int32_t texture = vexo::load_s16(rdram, def + trail::def_texture_id);
    store_u32(rdram, e + trail::texture_id, static_cast<std::uint32_t>(texture));
    if (texture != -1) abi::call(rdram, ctx, tex_helper_a, {e + trail::image, static_cast<std::uint32_t>(texture)});
    // The texture id is returned so that callers can skip image work when it is -1.
    return texture;
}

// a0 trail system, a1 owner, a2 trail definition, a3 first shape table. Nothing happens
// when no element is free.
GAME_FUNCTION(draw3d_trail_spawn) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = vexo::arg_u32(ctx, 1);
    const std::uint32_t def = vexo::arg_u32(ctx, 2);
    const std::uint32_t shapes = vexo::arg_u32(ctx, 3);
    const std::uint32_t e = abi::call(rdram, ctx, dlist_pool_take, {system + trail::element_pool});
    // The pool gives 0 when it has no free element, and the owner's count stays unchanged.
    if (e == 0) return;
    store_u32(rdram, e + trail::flags, trail::flag_spawned);
    store_u32(rdram, e + trail::owner, owner);
    // A sub-id of -1 keeps find_live from matching this element for any real part number.
    store_u32(rdram, e + trail::sub_id, 0xFFFFFFFFu);
    store_u32(rdram, e + trail::first_shapes, shapes);
    store_u32(rdram, e + trail::second_shapes, 0);
    trail::start_element(rdram, ctx, e, def);
    // This count is the one draw3d_trail_detach lowers for flag_spawned elements.
    increment_byte(rdram, owner + trail::owner_spawned_count);
}

// a0 trail system, a1 owner object, a2 definition id. A multi-part owner keeps one element
// per part and adds a node to it at every call.
GAME_FUNCTION(draw3d_trail_attach) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = vexo::arg_u32(ctx, 1);
    const std::uint32_t def_id = vexo::arg_u32(ctx, 2);
    // The type word is read through the pointer stored at owner_type.
    const std::uint32_t type_word = vexo::load_u32(rdram, vexo::load_u32(rdram, owner + trail::owner_type));
    const bool multi_part = (type_word & trail::type_multi_part) != 0;
    const std::uint32_t key = vexo::load_u32(rdram, owner + trail::owner_key);
    const std::uint32_t part = vexo::load_u16(rdram, owner + trail::owner_part);
    // Only multi-part owners look for an existing element; every other owner takes a new one on
    // each call.
    std::uint32_t e = multi_part ? find_live(rdram, system, key, part) : 0;
    if (e == 0) {
        e = abi::call(rdram, ctx, dlist_pool_take, {system + trail::element_pool});
        if (e == 0) return;
        const std::uint32_t def = abi::call(rdram, ctx, scene_block74_entry, {world::record, def_id});
        store_u32(rdram, e + trail::first_shapes, shape_table(rdram, def, trail::def_first_shape));
        store_u32(rdram, e + trail::second_shapes, shape_table(rdram, def, trail::def_second_shape));
        std::uint32_t flags = trail::flag_attached;
        // The sign bit of the type word selects flag_scale_only.
        if (static_cast<std::int32_t>(type_word) < 0) flags |= trail::flag_scale_only;
        if (multi_part) flags |= trail::flag_node_owners;
        store_u32(rdram, e + trail::flags, flags);
        // Multi-part elements store the owner key and part number, which are what find_live
        // compares on later calls.
        store_u32(rdram, e + trail::owner, multi_part ? key : owner);
        store_u32(rdram, e + trail::sub_id, multi_part ? part : 0xFFFFFFFFu);
        // fx_draw_class_bits is called only when the definition has a texture.
        if (trail::start_element(rdram, ctx, e, def) != -1)
            abi::call(rdram, ctx, fx_draw_class_bits, {owner, e + trail::image});
    }
    // The attached count goes up on every call, whether the element is reused or new.
    increment_byte(rdram, owner + trail::owner_attached_count);
    if (!multi_part) return;
    // The 64-byte stack frame holds an identity matrix that is passed as the new node's transform.
    abi::StackFrame frame(ctx, 64);
    abi::call(rdram, ctx, math_mtx_identity, {frame.at(0)});
    const std::uint32_t node = abi::call(rdram, ctx, draw3d_trail_add_node, {system, e, frame.at(0), 0});
    // Each node records which owner object added it.
    if (node != 0) store_u32(rdram, node + trail::node_owner, owner);
}

// a0 trail system, a1 owner key, a2 sub-id: v0 the first live element of that owner part.
GAME_FUNCTION(draw3d_trail_find) {
    // Returns the element's address, or 0 when no live element matches.
    vexo::return_s32(ctx, static_cast<std::int32_t>(find_live(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1),
                                                              vexo::arg_u32(ctx, 2))));
}

// a1 element, a2 owner or 0: the image reference fetched again for a textured element.
GAME_FUNCTION(draw3d_trail_refresh_image) {
    const std::uint32_t e = vexo::arg_u32(ctx, 1);
    const std::uint32_t owner = vexo::arg_u32(ctx, 2);
    const std::int32_t texture = vexo::load_s32(rdram, e + trail::texture_id);
    // An untextured element has no image to fetch again.
    if (texture == -1) return;
    abi::call(rdram, ctx, tex_helper_a, {e + trail::image, static_cast<std::uint32_t>(texture)});
    if (owner != 0) abi::call(rdram, ctx, fx_draw_class_bits, {owner, e + trail::image});
}

}  // namespace game
