// The point transform of the game's 4x4 float matrices (row vectors on the left, the
// translation in row 3).

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// Each component is stored before the next is computed, and the source is read again
// for each one: a destination equal to the source sees the components already written.
GAME_FUNCTION(math_mtx_xform_point) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t p = vexo::arg_u32(ctx, 1);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    auto element = [&](std::uint32_t row, std::uint32_t column) { return vexo::load_f32(rdram, m + 16 * row + 4 * column); };
    for (std::uint32_t j = 0; j < 3; ++j) {
        const float x = vexo::load_f32(rdram, p);
        const float y = vexo::load_f32(rdram, p + 4);
        const float z = vexo::load_f32(rdram, p + 8);
        const float sum = ((x * element(0, j) + y * element(1, j)) + z * element(2, j)) + element(3, j);
        vexo::store_f32(rdram, out + 4 * j, sum);
    }
}

}  // namespace game
