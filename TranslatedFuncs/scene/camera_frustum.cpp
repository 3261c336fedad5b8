// A camera's view volume in world space: the eye and the four far corners, the six planes
// through them, the box around the five points and a box around the eye.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_calls.hpp"
#include "camera_hooks.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using camera_calls::f32_at;

constexpr std::uint32_t corner_scale = 0x800FB49C;    // f32
constexpr std::uint32_t eye_box_height = 0x800FB4A0;  // f64, the eye box's height per unit of reach

constexpr std::uint32_t point_count = 5;
constexpr std::uint32_t points_bytes = point_count * math::vec3_bytes;

}  // namespace

// a0 camera: frustum points, planes and boxes, once it has been updated.
GAME_FUNCTION(view_aspect) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    if (vexo::load_u32(rdram, cam + camera::updated) == 0) return;
    const float ex = f32_at(rdram, cam + camera::far_half_width) * f32_at(rdram, corner_scale);
    const float ey = f32_at(rdram, cam + camera::far_half_height) * f32_at(rdram, corner_scale);
    const float far = f32_at(rdram, cam + camera::far_distance);

    const abi::StackFrame f(ctx, points_bytes);
    const std::uint32_t points = f.at(0);
    const math::Vec3 camera_space[point_count] = {
        {0.0f, 0.0f, 0.0f}, {ex, ey, far}, {-ex, ey, far}, {ex, -ey, far}, {-ex, -ey, far}};
    for (std::uint32_t i = 0; i < point_count; ++i)
        math::store_vec3(rdram, points + math::vec3_bytes * i, camera_space[i]);
    const float reach = math::call_sqrtf(rdram, ctx, ex * ex + ey * ey + far * far);

    varkon::run_stretch_points_hook(rdram, points, point_count);

    const std::uint32_t world = cam + camera::frustum_points;
    abi::call(rdram, ctx, math_mtx_xform_points, {cam + camera::camera_to_world, points, world, point_count});
    abi::call(rdram, ctx, view_float_a,
              {cam + camera::frustum_planes, world, world + 12, world + 24, world + 36, world + 48});
    abi::call(rdram, ctx, coll_bbox_points, {cam + camera::frustum_box, point_count, world});

    const math::Vec3 eye = math::load_vec3(rdram, world);
    const double height = camera_calls::f64_at(rdram, eye_box_height) * reach;
    const std::uint32_t box = cam + camera::eye_box;
    math::store_vec3(rdram, box, {eye.x - reach, static_cast<float>(eye.y - height), eye.z - reach});
    math::store_vec3(rdram, box + 12, {eye.x + reach, static_cast<float>(eye.y + height), eye.z + reach});
}

}  // namespace game
