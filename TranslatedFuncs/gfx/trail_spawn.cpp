// Starting a trail element for an owner with a given definition and shape table.

#include <initializer_list>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "trail_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 trail system, a1 owner, a2 trail definition, a3 first shape table. Nothing happens
// when no element is free.
GAME_FUNCTION(draw3d_trail_spawn) {
    using vexo::store_u32;
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = vexo::arg_u32(ctx, 1);
    const std::uint32_t def = vexo::arg_u32(ctx, 2);
    const std::uint32_t shapes = vexo::arg_u32(ctx, 3);
    const std::uint32_t e = abi::call(rdram, ctx, dlist_pool_take, {system + trail::element_pool});
    if (e == 0) return;
    for (std::uint32_t i = 0; i < 12; i += 4) store_u32(rdram, e + trail::nodes + i, 0);
    store_u32(rdram, e + trail::flags, trail::flag_spawned);
    store_u32(rdram, e + trail::owner, owner);
    store_u32(rdram, e + trail::sub_id, 0xFFFFFFFFu);
    store_u32(rdram, e + trail::definition, def);
    store_u32(rdram, e + trail::first_shapes, shapes);
    store_u32(rdram, e + trail::second_shapes, 0);
    store_u32(rdram, e + trail::life, vexo::load_u32(rdram, def + trail::def_life));
    for (std::uint32_t zeroed :
         {trail::running_v, trail::total_length, trail::frames_since_node, trail::clock_enable, trail::clock})
        store_u32(rdram, e + zeroed, 0);
    store_u32(rdram, e + trail::random_frame, 0xFFFFFFFFu);
    const std::int16_t texture = vexo::load_s16(rdram, def + trail::def_texture_id);
    store_u32(rdram, e + trail::texture_id, static_cast<std::uint32_t>(static_cast<std::int32_t>(texture)));
    if (texture != -1)
        abi::call(rdram, ctx, tex_helper_a,
                  {e + trail::image, static_cast<std::uint32_t>(static_cast<std::int32_t>(texture))});
    const std::uint32_t count = owner + trail::owner_spawned_count;
    vexo::store_u8(rdram, count, static_cast<std::uint8_t>(vexo::load_u8(rdram, count) + 1));
}

}  // namespace game
