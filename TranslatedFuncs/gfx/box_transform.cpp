// An axis-aligned box carried through a matrix: the box that holds the transformed one.

#include <cstdint>

#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 matrix (rows of four floats, translation in row 3), a1 source box, a2 destination
// box (may be the source): minimum x, y, z then maximum x, y, z.
GAME_FUNCTION(gfx_box_transform) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t source = vexo::arg_u32(ctx, 1);
    float low[3];
    float high[3];
    for (std::uint32_t j = 0; j < 3; ++j) {
        low[j] = vexo::load_f32(rdram, source + 4 * j);
        high[j] = vexo::load_f32(rdram, source + 12 + 4 * j);
    }
    float out_low[3];
    float out_high[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        out_low[i] = out_high[i] = vexo::load_f32(rdram, m + 0x30 + 4 * i);
        for (std::uint32_t j = 0; j < 3; ++j) {
            const float e = vexo::load_f32(rdram, m + 16 * j + 4 * i);
            const float a = e * low[j];
            const float b = e * high[j];
            out_low[i] += b <= a ? b : a;
            out_high[i] += b <= a ? a : b;
        }
    }
    const std::uint32_t dest = vexo::arg_u32(ctx, 2);
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::store_f32(rdram, dest + 4 * i, out_low[i]);
        vexo::store_f32(rdram, dest + 12 + 4 * i, out_high[i]);
    }
}

}  // namespace game
