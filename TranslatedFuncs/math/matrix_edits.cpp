// Edits of a float matrix in place or into a copy: translation and scale edits, reading the
// translation and the row lengths back, exchanges of the y and z rows or columns, and the
// projection along a direction onto a horizontal plane.

#include "game_math.hpp"
#include "matrix_layout.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::element;
using math::float_arg;

constexpr std::uint32_t scaled_copy_one = 0x800FA39C;
constexpr std::uint32_t swapped_rows_one = 0x800FA3AC;
constexpr std::uint32_t swapped_columns_one = 0x800FA3B0;
constexpr std::uint32_t plane_projection_one = 0x800FA398;

void exchange(std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t word = vexo::load_u32(rdram, a);
    vexo::store_u32(rdram, a, vexo::load_u32(rdram, b));
    vexo::store_u32(rdram, b, word);
}

// Column 3 of an affine result: (0, 0, 0, the routine's word).
void finish_affine(std::uint8_t* rdram, std::uint32_t m, std::uint32_t one) {
    for (std::uint32_t i = 0; i < 3; ++i) math::store_element(rdram, m, i, 3, 0.0f);
    math::store_element(rdram, m, 3, 3, vexo::load_f32(rdram, one));
}

}  // namespace

// a0 matrix, a1 vector out: row 3.
GAME_FUNCTION(math_mtx_get_translation) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    math::store_vec3(
        rdram, vexo::arg_u32(ctx, 1),
        {math::load_element(rdram, m, 3, 0), math::load_element(rdram, m, 3, 1), math::load_element(rdram, m, 3, 2)});
}

// a0 matrix, a1 vector out: the lengths of rows 0, 1 and 2.
GAME_FUNCTION(math_mtx_get_scale) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float sq = (math::load_element(rdram, m, i, 0) * math::load_element(rdram, m, i, 0) +
                          math::load_element(rdram, m, i, 1) * math::load_element(rdram, m, i, 1)) +
                         math::load_element(rdram, m, i, 2) * math::load_element(rdram, m, i, 2);
        vexo::store_f32(rdram, out + 4 * i, math::call_sqrtf(rdram, ctx, sq));
    }
}

// a0 matrix, a1-a3 added to the translation.
GAME_FUNCTION(math_mtx_translate) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    for (std::uint32_t j = 0; j < 3; ++j)
        math::store_element(rdram, m, 3, j, math::load_element(rdram, m, 3, j) + float_arg(ctx, 1 + j));
}

// a0 matrix, a1-a3 a translation applied before the matrix (M = T . M).
GAME_FUNCTION(math_mtx_pretranslate) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const float dx = float_arg(ctx, 1);
    const float dy = float_arg(ctx, 2);
    const float dz = float_arg(ctx, 3);
    for (std::uint32_t j = 0; j < 3; ++j) {
        math::store_element(rdram, m, 3, j,
                            ((dx * math::load_element(rdram, m, 0, j) + dy * math::load_element(rdram, m, 1, j)) +
                             dz * math::load_element(rdram, m, 2, j)) +
                                math::load_element(rdram, m, 3, j));
    }
}

// a0 matrix, a1-a3 the factors of rows 0, 1 and 2 (columns 0-2).
GAME_FUNCTION(math_mtx_scale_rows) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float s = float_arg(ctx, 1 + i);
        for (std::uint32_t j = 0; j < 3; ++j)
            math::store_element(rdram, m, i, j, math::load_element(rdram, m, i, j) * s);
    }
}

// a0 matrix, a1-a3 the factors of columns 0, 1 and 2 in all four rows (M = M . S).
GAME_FUNCTION(math_mtx_scale_columns) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t j = 0; j < 3; ++j)
            math::store_element(rdram, m, r, j, math::load_element(rdram, m, r, j) * float_arg(ctx, 1 + j));
    }
}

// a0 out, a1 in, a2, a3 and the stack word sx, sy, sz: rows 0-2 scaled, row 3 copied.
GAME_FUNCTION(math_mtx_scaled_copy) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t in = vexo::arg_u32(ctx, 1);
    const float s[3] = {float_arg(ctx, 2), float_arg(ctx, 3), math::stack_float_arg(rdram, ctx, 0)};
    for (std::uint32_t i = 0; i < 3; ++i) {
        for (std::uint32_t j = 0; j < 3; ++j)
            math::store_element(rdram, out, i, j, s[i] * math::load_element(rdram, in, i, j));
    }
    for (std::uint32_t j = 0; j < 3; ++j) math::store_element(rdram, out, 3, j, math::load_element(rdram, in, 3, j));
    finish_affine(rdram, out, scaled_copy_one);
}

// a0 matrix: rows 1 and 2 exchanged in columns 0-2.
GAME_FUNCTION(math_mtx_swap_rows_yz) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    for (std::uint32_t j = 0; j < 3; ++j) exchange(rdram, m + element(1, j), m + element(2, j));
}

// a0 out, a1 in: the copy with rows 1 and 2 exchanged.
GAME_FUNCTION(math_mtx_copy_swap_rows_yz) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t in = vexo::arg_u32(ctx, 1);
    constexpr std::uint32_t source_row[4] = {0, 2, 1, 3};
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (std::uint32_t j = 0; j < 3; ++j)
            math::store_element(rdram, out, i, j, math::load_element(rdram, in, source_row[i], j));
    }
    finish_affine(rdram, out, swapped_rows_one);
}

// a0 matrix: columns 1 and 2 exchanged in all four rows.
GAME_FUNCTION(math_mtx_swap_cols_yz) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    for (std::uint32_t r = 0; r < 4; ++r) exchange(rdram, m + element(r, 1), m + element(r, 2));
}

// a0 out, a1 in: the copy with columns 1 and 2 exchanged.
GAME_FUNCTION(math_mtx_copy_swap_cols_yz) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t in = vexo::arg_u32(ctx, 1);
    constexpr std::uint32_t source_column[3] = {0, 2, 1};
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t j = 0; j < 3; ++j)
            math::store_element(rdram, out, r, j, math::load_element(rdram, in, r, source_column[j]));
    }
    finish_affine(rdram, out, swapped_columns_one);
}

// a0 out, a1 direction v, a2 plane height h: moves each point along v onto y = h. v.y is
// not tested: zero gives infinite or NaN elements.
GAME_FUNCTION(math_mtx_plane_project_y) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const math::Vec3 v = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const float h = float_arg(ctx, 2);
    const float one = vexo::load_f32(rdram, plane_projection_one);
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) math::store_element(rdram, m, r, c, (r == c && r != 1) ? one : 0.0f);
    }
    const float q = one / v.y;
    const float a = v.x * q;
    const float b = v.z * q;
    math::store_element(rdram, m, 3, 1, h);
    math::store_element(rdram, m, 1, 1, 0.0f);
    math::store_element(rdram, m, 1, 0, -a);
    math::store_element(rdram, m, 1, 2, -b);
    math::store_element(rdram, m, 3, 0, h * a);
    math::store_element(rdram, m, 3, 2, b * h);
}

}  // namespace game
