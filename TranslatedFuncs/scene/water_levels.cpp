// Setting the height of the listed water triangles from outside the water move, and listing
// a level's water triangles into a caller's array.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"
#include "water_records.hpp"
#include "water_triangles.hpp"

namespace game {

// a0 address of the s32 count, a1 array of addresses with room for the list's 20 entries.
GAME_FUNCTION(view_water_collect) { water::gather(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 s32 height for every listed water triangle.
GAME_FUNCTION(view_water_set_level_all) {
    const auto height = static_cast<float>(static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)));
    for (std::uint32_t i = 0; i < water::listed_count(rdram); ++i) {
        water::set_height(rdram, water::listed(rdram, i), height);
    }
}

// a0 floor triangle, a1 its list index (the quads that show the triangle are found by its
// corners, so the index is not needed), a2 s32 height.
GAME_FUNCTION(view_water_set_level) {
    water::set_height(rdram, vexo::arg_u32(ctx, 0), static_cast<float>(static_cast<std::int32_t>(vexo::arg_u32(ctx, 2))));
}

}  // namespace game
