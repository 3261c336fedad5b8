// Point and vector transforms by the game's 4x4 float matrices (row vectors on the left,
// the translation in row 3). The single-point forms store each component before computing
// the next and read the source again for each one: a destination equal to the source sees
// the components already written.

#include <initializer_list>

#include "game_math.hpp"
#include "matrix_layout.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

constexpr std::uint32_t projection_one = 0x800FA384;

// Column j of the point p times the matrix, with row 3 added.
float point_column(const std::uint8_t* rdram, std::uint32_t m, math::Vec3 p, std::uint32_t j) {
    return ((p.x * math::load_element(rdram, m, 0, j) + p.y * math::load_element(rdram, m, 1, j)) +
            p.z * math::load_element(rdram, m, 2, j)) +
           math::load_element(rdram, m, 3, j);
}

void xform_point(std::uint8_t* rdram, std::uint32_t m, std::uint32_t p, std::uint32_t out) {
    for (std::uint32_t j = 0; j < 3; ++j)
        vexo::store_f32(rdram, out + 4 * j, point_column(rdram, m, math::load_vec3(rdram, p), j));
}

}  // namespace

// a0 matrix, a1 source point, a2 destination point.
GAME_FUNCTION(math_mtx_xform_point) {
    xform_point(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2));
}

// a0 matrix, a1 source array, a2 destination array, a3 count. Each point is read whole
// before its results are stored, so the array may be transformed in place.
GAME_FUNCTION(math_mtx_xform_points) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    std::uint32_t in = vexo::arg_u32(ctx, 1);
    std::uint32_t out = vexo::arg_u32(ctx, 2);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    for (std::int32_t i = 0; i < count; ++i, in += math::vec3_bytes, out += math::vec3_bytes) {
        const math::Vec3 p = math::load_vec3(rdram, in);
        for (std::uint32_t j = 0; j < 3; ++j) vexo::store_f32(rdram, out + 4 * j, point_column(rdram, m, p, j));
    }
}

// a0 matrix, a1 source point, a2 destination point: the full 4x4 transform, divided by w
// through its reciprocal unless w is zero.
GAME_FUNCTION(math_mtx_project_point) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t p = vexo::arg_u32(ctx, 1);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    xform_point(rdram, m, p, out);
    const float w = point_column(rdram, m, math::load_vec3(rdram, p), 3);
    if (w == 0.0f) return;
    const float r = vexo::load_f32(rdram, projection_one) / w;
    for (const std::uint32_t offset : {0u, 8u, 4u})
        vexo::store_f32(rdram, out + offset, vexo::load_f32(rdram, out + offset) * r);
}

// a0 matrix, a1 source vector, a2 destination: the 3x3 part, no translation.
GAME_FUNCTION(math_mtx_rotate_vec) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    for (std::uint32_t j = 0; j < 3; ++j) {
        const math::Vec3 s = math::load_vec3(rdram, v);
        vexo::store_f32(rdram, out + 4 * j,
                        (s.x * math::load_element(rdram, m, 0, j) + s.y * math::load_element(rdram, m, 1, j)) +
                            s.z * math::load_element(rdram, m, 2, j));
    }
}

// a0 matrix, a1 source vector, a2 destination: the transposed 3x3 part.
GAME_FUNCTION(math_mtx_rotate_vec_t) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const math::Vec3 s = math::load_vec3(rdram, v);
        vexo::store_f32(rdram, out + 4 * i,
                        (math::load_element(rdram, m, i, 0) * s.x + math::load_element(rdram, m, i, 1) * s.y) +
                            math::load_element(rdram, m, i, 2) * s.z);
    }
}

}  // namespace game
