// The game's 4x4 float matrices: identity, translation and scale matrices, copies and
// products. Products store each element before computing the next, reading the operands
// again for each one, so a destination that is also an operand sees what was written.

#include "game_math.hpp"
#include "matrix_layout.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::element;

constexpr std::uint32_t identity_one = 0x800FA360;
constexpr std::uint32_t translation_one = 0x800FA388;
constexpr std::uint32_t scale_one = 0x800FA38C;
constexpr std::uint32_t affine_product_one = 0x800FA184;

// Zero everywhere but the diagonal and `t` in row 3, columns 0-2.
void store_diagonal(std::uint8_t* rdram, std::uint32_t m, const float (&diagonal)[4], const float (&t)[3]) {
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            float value = r == c ? diagonal[r] : 0.0f;
            if (r == 3 && c < 3) value = t[c];
            vexo::store_f32(rdram, m + element(r, c), value);
        }
    }
}

}  // namespace

// a0 matrix.
GAME_FUNCTION(math_mtx_identity) {
    const float one = vexo::load_f32(rdram, identity_one);
    store_diagonal(rdram, vexo::arg_u32(ctx, 0), {one, one, one, one}, {0.0f, 0.0f, 0.0f});
}

// a0 matrix, a1-a3 the translation.
GAME_FUNCTION(math_mtx_translation) {
    const float one = vexo::load_f32(rdram, translation_one);
    store_diagonal(rdram, vexo::arg_u32(ctx, 0), {one, one, one, one},
                   {math::float_arg(ctx, 1), math::float_arg(ctx, 2), math::float_arg(ctx, 3)});
}

// a0 matrix, a1-a3 the scale of each axis.
GAME_FUNCTION(math_mtx_scale) {
    store_diagonal(
        rdram, vexo::arg_u32(ctx, 0),
        {math::float_arg(ctx, 1), math::float_arg(ctx, 2), math::float_arg(ctx, 3), vexo::load_f32(rdram, scale_one)},
        {0.0f, 0.0f, 0.0f});
}

// a0 destination, a1 source: 16 words, first to last.
GAME_FUNCTION(math_mtx_copy) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t in = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < math::matrix_bytes; i += 4)
        vexo::store_u32(rdram, out + i, vexo::load_u32(rdram, in + i));
}

// a0 destination, a1 source (another matrix): the copy with its 3x3 part transposed.
GAME_FUNCTION(math_mtx_copy_transpose3) {
    math_mtx_copy(rdram, ctx);
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t in = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < 3; ++i) {
        for (std::uint32_t j = 0; j < 3; ++j)
            vexo::store_f32(rdram, out + element(i, j), math::load_element(rdram, in, j, i));
    }
}

// a0 = a1 . a2, all four columns.
GAME_FUNCTION(math_mtx_mul) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t a = vexo::arg_u32(ctx, 1);
    const std::uint32_t b = vexo::arg_u32(ctx, 2);
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (std::uint32_t j = 0; j < 4; ++j) {
            const float sum = ((math::load_element(rdram, a, i, 0) * math::load_element(rdram, b, 0, j) +
                                math::load_element(rdram, a, i, 1) * math::load_element(rdram, b, 1, j)) +
                               math::load_element(rdram, a, i, 2) * math::load_element(rdram, b, 2, j)) +
                              math::load_element(rdram, a, i, 3) * math::load_element(rdram, b, 3, j);
            vexo::store_f32(rdram, out + element(i, j), sum);
        }
    }
}

// a0 = a1 . a2 for affine matrices: column 3 of the operands is taken as (0, 0, 0, 1).
GAME_FUNCTION(math_mtx_build_b) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t a = vexo::arg_u32(ctx, 1);
    const std::uint32_t b = vexo::arg_u32(ctx, 2);
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (std::uint32_t j = 0; j < 3; ++j) {
            float sum = (math::load_element(rdram, a, i, 0) * math::load_element(rdram, b, 0, j) +
                         math::load_element(rdram, a, i, 1) * math::load_element(rdram, b, 1, j)) +
                        math::load_element(rdram, a, i, 2) * math::load_element(rdram, b, 2, j);
            if (i == 3) sum = sum + math::load_element(rdram, b, 3, j);
            vexo::store_f32(rdram, out + element(i, j), sum);
        }
    }
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_f32(rdram, out + element(i, 3), 0.0f);
    vexo::store_f32(rdram, out + element(3, 3), vexo::load_f32(rdram, affine_product_one));
}

}  // namespace game
