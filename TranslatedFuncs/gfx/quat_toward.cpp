// The rotation that turns the up axis onto a direction, as a quaternion.

#include <cstdint>

#include "../math/game_math.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

inline constexpr std::uint32_t axis_unit = 0x800F1FB8;  // f32
inline constexpr std::uint32_t half = 0x800F1FBC;       // f32

}  // namespace

// a0 quaternion out (x, y, z, w), a1-a3 direction (floats).
GAME_FUNCTION(draw3d_quat_toward) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const math::Vec3 d{math::float_arg(ctx, 1), math::float_arg(ctx, 2), math::float_arg(ctx, 3)};
    const float k = vexo::load_f32(rdram, axis_unit);
    const math::Vec3 r{0.0f, k, 0.0f};
    math::Vec3 axis{r.y * d.z - r.z * d.y, r.z * d.x - r.x * d.z, r.x * d.y - r.y * d.x};
    const float len = math::call_sqrtf(rdram, ctx, axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (len == 0.0f) {
        math::store_vec3(rdram, out, {0.0f, 0.0f, 0.0f});
        vexo::store_f32(rdram, out + 12, k);
        return;
    }
    const float scale = k / len;
    axis = {axis.x * scale, axis.y * scale, axis.z * scale};
    const float angle = math::call_arccos(rdram, ctx, r.x * d.x + r.y * d.y + r.z * d.z);
    const float h = angle * vexo::load_f32(rdram, half);
    const float s = math::call_sinf(rdram, ctx, h);
    vexo::store_f32(rdram, math::half_angle_sine, s);
    math::store_vec3(rdram, out, {axis.x * s, axis.y * s, axis.z * s});
    vexo::store_f32(rdram, out + 12, math::call_cosf(rdram, ctx, h));
}

}  // namespace game
