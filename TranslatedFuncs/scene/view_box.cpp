// The box test against the six planes of a view volume.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t plane_count = 6;
constexpr std::uint32_t plane_size = 16;  // f32 nx, ny, nz, d

// The first product when the two are equal.
float smaller(float first, float second) { return second < first ? second : first; }

}  // namespace

// a0 six planes, a1 box {min x, y, z, max x, y, z}: v0 0 as soon as the box lies wholly
// beyond one plane, else 1.
GAME_FUNCTION(view_helper_a) {
    const std::uint32_t planes = vexo::arg_u32(ctx, 0);
    const std::uint32_t box = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < plane_count; ++i) {
        const std::uint32_t plane = planes + plane_size * i;
        float m = 0.0f;
        for (std::uint32_t axis = 0; axis < 12; axis += 4) {
            const float n = vexo::load_f32(rdram, plane + axis);
            const float low = n * vexo::load_f32(rdram, box + axis);
            const float high = n * vexo::load_f32(rdram, box + 12 + axis);
            m = axis == 0 ? smaller(low, high) : m + smaller(low, high);
        }
        if (m > vexo::load_f32(rdram, plane + 12)) {
            vexo::return_s32(ctx, 0);
            return;
        }
    }
    vexo::return_s32(ctx, 1);
}

}  // namespace game
