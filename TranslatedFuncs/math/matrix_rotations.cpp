// Rotations about one axis: whole rotation matrices, and rotations applied in place from
// the left (two axis rows, columns 0-2) or from the right (two columns, all four rows).
// Each routine calls sinf, then cosf, with the angle in a1.

#include "game_math.hpp"
#include "matrix_layout.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::element;

struct SinCos {
    float s;
    float c;
};

SinCos sin_cos_of_a1(std::uint8_t* rdram, MipsContext* ctx) {
    const float angle = math::float_arg(ctx, 1);
    const float s = math::call_sinf(rdram, ctx, angle);
    return {s, math::call_cosf(rdram, ctx, angle)};
}

// The rotation about the axis `fixed` (0 = x, 1 = y, 2 = z): K on its diagonal place and at
// m[3][3], c on the two others, s at m[first][second] and -s mirrored, zero elsewhere.
void store_rotation(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t fixed, std::uint32_t first,
                    std::uint32_t second, std::uint32_t one_word) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const SinCos sc = sin_cos_of_a1(rdram, ctx);
    const float one = vexo::load_f32(rdram, one_word);
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            float value = 0.0f;
            if (r == c) value = (r == fixed || r == 3) ? one : sc.c;
            if (r == first && c == second) value = sc.s;
            if (r == second && c == first) value = -sc.s;
            vexo::store_f32(rdram, m + element(r, c), value);
        }
    }
}

// Turns two lines of the matrix into each other: a' = c.a + s.b, b' = c.b - s.a, with s
// negated when `reverse`. Rows (M = R . M) take columns 0-2, columns (M = M . R) all four
// rows; all old values of an element pair are read before it is written.
enum class Lines { rows, columns };

void turn(std::uint8_t* rdram, MipsContext* ctx, Lines lines, std::uint32_t a, std::uint32_t b, bool reverse) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    SinCos sc = sin_cos_of_a1(rdram, ctx);
    if (reverse) sc.s = -sc.s;
    const std::uint32_t count = lines == Lines::rows ? 3 : 4;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t at_a = m + (lines == Lines::rows ? element(a, k) : element(k, a));
        const std::uint32_t at_b = m + (lines == Lines::rows ? element(b, k) : element(k, b));
        const float ma = vexo::load_f32(rdram, at_a);
        const float mb = vexo::load_f32(rdram, at_b);
        vexo::store_f32(rdram, at_a, sc.c * ma + sc.s * mb);
        vexo::store_f32(rdram, at_b, sc.c * mb - sc.s * ma);
    }
}

}  // namespace

// a0 matrix, a1 angle.
GAME_FUNCTION(math_mtx_rot_x) { store_rotation(rdram, ctx, 0, 1, 2, 0x800FA3A0); }
GAME_FUNCTION(math_mtx_rot_y) { store_rotation(rdram, ctx, 1, 2, 0, 0x800FA3A4); }
GAME_FUNCTION(math_mtx_rot_z) { store_rotation(rdram, ctx, 2, 0, 1, 0x800FA3A8); }

// a0 matrix, a1 angle: M = R . M.
GAME_FUNCTION(math_mtx_prerotate_x) { turn(rdram, ctx, Lines::rows, 1, 2, false); }
GAME_FUNCTION(math_mtx_prerotate_y) { turn(rdram, ctx, Lines::rows, 0, 2, true); }
GAME_FUNCTION(math_mtx_prerotate_z) { turn(rdram, ctx, Lines::rows, 0, 1, false); }

// a0 matrix, a1 angle: M = M . R; the translation row turns too.
GAME_FUNCTION(math_mtx_postrotate_x) { turn(rdram, ctx, Lines::columns, 1, 2, true); }
GAME_FUNCTION(math_mtx_postrotate_y) { turn(rdram, ctx, Lines::columns, 0, 2, false); }
GAME_FUNCTION(math_mtx_postrotate_z) { turn(rdram, ctx, Lines::columns, 0, 1, true); }

}  // namespace game
