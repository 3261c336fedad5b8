// Axis-aligned boxes against the planes of a view volume.

#include "game/functions.hpp"
#include "view_planes.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// The first product when the two are equal.
float smaller(float first, float second) { return second < first ? second : first; }

// The box's smallest n·p over its corners, axis by axis; box {min x, y, z, max x, y, z}.
float lowest_dot(const std::uint8_t* rdram, std::uint32_t plane, std::uint32_t box) {
    float m = 0.0f;
    for (std::uint32_t axis = 0; axis < 12; axis += 4) {
        const float n = vexo::load_f32(rdram, plane + axis);
        const float low = n * vexo::load_f32(rdram, box + axis);
        const float high = n * vexo::load_f32(rdram, box + 12 + axis);
        m = axis == 0 ? smaller(low, high) : m + smaller(low, high);
    }
    return m;
}

bool reaches_below(const std::uint8_t* rdram, std::uint32_t plane, std::uint32_t box) {
    return !(lowest_dot(rdram, plane, box) > vexo::load_f32(rdram, plane + view_plane::distance));
}

}  // namespace

// a0 six planes, a1 box: v0 0 as soon as the box lies wholly beyond one plane, else 1.
GAME_FUNCTION(view_helper_a) {
    const std::uint32_t planes = vexo::arg_u32(ctx, 0);
    const std::uint32_t box = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < view_plane::set_count; ++i) {
        if (!reaches_below(rdram, planes + view_plane::size * i, box)) {
            vexo::return_s32(ctx, 0);
            return;
        }
    }
    vexo::return_s32(ctx, 1);
}

// a0 plane, a1 box: v0 1 when some corner of the box is inside the plane.
GAME_FUNCTION(view_box_below_plane) {
    vexo::return_s32(ctx, lowest_dot(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)) <=
                                  vexo::load_f32(rdram, vexo::arg_u32(ctx, 0) + view_plane::distance)
                              ? 1
                              : 0);
}

}  // namespace game
