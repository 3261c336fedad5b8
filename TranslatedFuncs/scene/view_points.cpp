// Points and point lists against the six planes of a view volume.

#include <cstdint>

#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "view_planes.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// Unordered comparisons (NaN) count as outside.
bool inside(const std::uint8_t* rdram, std::uint32_t plane, std::uint32_t point) {
    const math::Vec3 n = math::load_vec3(rdram, plane);
    const math::Vec3 p = math::load_vec3(rdram, point);
    return n.x * p.x + n.y * p.y + n.z * p.z <= vexo::load_f32(rdram, plane + view_plane::distance);
}

// Every tested plane must have at least one point of the list inside it.
bool some_point_inside_each(const std::uint8_t* rdram, std::uint32_t set, std::int32_t count, std::uint32_t points,
                            bool with_far_plane) {
    if (count <= 0) return false;
    for (std::uint32_t i = 0; i < view_plane::set_count; ++i) {
        if (!with_far_plane && i == view_plane::far_plane) continue;
        bool found = false;
        for (std::int32_t k = 0; k < count && !found; ++k) {
            found = inside(rdram, set + view_plane::size * i, points + math::vec3_bytes * static_cast<std::uint32_t>(k));
        }
        if (!found) return false;
    }
    return true;
}

}  // namespace

// a0 plane set, a1 point: v0 1 when the point is inside every plane.
GAME_FUNCTION(view_point_in_frustum) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < view_plane::set_count; ++i) {
        if (!inside(rdram, set + view_plane::size * i, point)) {
            vexo::return_s32(ctx, 0);
            return;
        }
    }
    vexo::return_s32(ctx, 1);
}

// a0 plane set, a1 point count, a2 points: v0 0 when all points lie beyond one plane.
GAME_FUNCTION(view_points_in_frustum) {
    vexo::return_s32(ctx, some_point_inside_each(rdram, vexo::arg_u32(ctx, 0), static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)),
                                                 vexo::arg_u32(ctx, 2), true));
}

// As above without the far plane.
GAME_FUNCTION(view_points_in_frustum_no_far) {
    vexo::return_s32(ctx, some_point_inside_each(rdram, vexo::arg_u32(ctx, 0), static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)),
                                                 vexo::arg_u32(ctx, 2), false));
}

}  // namespace game
