// Whole matrices built from other data: the inverse of an affine matrix, a basis whose
// row 2 follows a direction, and rotations about an axis or from three Euler angles. The
// destination is always another matrix than the inputs.

#include "game_math.hpp"
#include "matrix_layout.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::element;
using math::Vec3;

// Each of these constants is a game-memory address. The routines load their floats from there on
// every call instead of using literals, so results follow whatever that memory holds.
constexpr std::uint32_t inverse_one = 0x800FA130;
constexpr std::uint32_t axis_rotation_one = 0x800FA390;
constexpr std::uint32_t euler_one = 0x800FA394;

namespace basis {
// Three floats read as one Vec3. Row 0 is built from its cross product with the direction unless
// the near test holds.
constexpr std::uint32_t reference = 0x800FA134;  // three floats
constexpr std::uint32_t near_below = 0x800FA140;
constexpr std::uint32_t near_above = 0x800FA144;
constexpr std::uint32_t preset_x = 0x800FA148;
// Row i is rescaled so that its length becomes the float at row_unit + 4 * i.
constexpr std::uint32_t row_unit = 0x800FA14C;  // one word per row
constexpr std::uint32_t one = 0x800FA158;
}  // namespace basis

// The 3x3 part from nine values, column 3 and row 3 zero but m[3][3] = one.
void store_linear(std::uint8_t* rdram, std::uint32_t m, const float (&linear)[3][3], float one) {
    // All sixteen elements are written, so nothing previously in m survives: the 3x3 block comes
    // from linear, m[3][3] is one, and every other element is zero.
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            float value = (r == 3 && c == 3) ? one : 0.0f;
            if (r < 3 && c < 3) value = linear[r][c];
            math::store_element(rdram, m, r, c, value);
        }
    }
}

}  // namespace

// a0 destination, a1 source: the inverse of the affine source, or its copy when singular.
GAME_FUNCTION(math_mtx_build_a) {
    const std::uint32_t d = vexo::arg_u32(ctx, 0);
    const std::uint32_t src = vexo::arg_u32(ctx, 1);
    // All sixteen source elements are read into locals first, so every formula below uses only the
    // local copy.
    float s[4][4];
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) s[r][c] = vexo::load_f32(rdram, src + element(r, c));
    }
    // Determinant of the upper 3x3 by cofactor expansion; row 3 and column 3 don't enter it. A 3x3
    // identity gives det = 1.
    const float det =
        (((((s[1][1] * s[0][0]) * s[2][2] - (s[2][1] * s[0][0]) * s[1][2]) - (s[0][1] * s[1][0]) * s[2][2]) +
          (s[1][0] * s[2][1]) * s[0][2]) +
         s[1][2] * (s[0][1] * s[2][0])) -
        s[0][2] * (s[2][0] * s[1][1]);
    // Only an exactly zero determinant takes the copy path. Tiny non-zero values still divide.
    if (det == 0.0f) {
        // Copies matrix_bytes as whole words, bit for bit.
        for (std::uint32_t i = 0; i < math::matrix_bytes; i += 4)
            vexo::store_u32(rdram, d + i, vexo::load_u32(rdram, src + i));
        return;
    }
    const float one = vexo::load_f32(rdram, inverse_one);
    const float r = one / det;
    // Each 3x3 element is a cofactor times r, placed transposed, which gives the 3x3 inverse
    // scaled by one. Column 3 of rows 0-2 is zeroed among these stores.
    math::store_element(rdram, d, 0, 0, r * (s[1][1] * s[2][2] - s[2][1] * s[1][2]));
    math::store_element(rdram, d, 0, 1, ((s[0][2] * s[2][1]) - (s[2][2] * s[0][1])) * r);
    math::store_element(rdram, d, 0, 3, 0.0f);
    math::store_element(rdram, d, 0, 2, ((s[0][1] * s[1][2]) - (s[1][1] * s[0][2])) * r);
    math::store_element(rdram, d, 1, 0, ((s[2][0] * s[1][2]) + ((-s[1][0]) * s[2][2])) * r);
    math::store_element(rdram, d, 1, 1, ((s[0][0] * s[2][2]) - (s[2][0] * s[0][2])) * r);
    math::store_element(rdram, d, 1, 3, 0.0f);
    math::store_element(rdram, d, 1, 2, ((s[0][2] * s[1][0]) - (s[1][2] * s[0][0])) * r);
    math::store_element(rdram, d, 2, 0, (-((s[2][0] * s[1][1]) + ((-s[1][0]) * s[2][1]))) * r);
    math::store_element(rdram, d, 2, 1, ((s[2][0] * s[0][1]) + ((-s[0][0]) * s[2][1])) * r);
    math::store_element(rdram, d, 2, 3, 0.0f);
    math::store_element(rdram, d, 2, 2, (-((s[1][0] * s[0][1]) + ((-s[0][0]) * s[1][1]))) * r);
    // Row 3 becomes minus the source translation times the inverted 3x3. For example, a 3x3
    // identity with translation (2, 3, 4) and r = 1 gives row 3 = (-2, -3, -4).
    math::store_element(
        rdram, d, 3, 0,
        ((((((s[2][1] * (-s[1][0])) * s[3][2] + (s[1][0] * s[2][2]) * s[3][1]) + (s[1][1] * s[2][0]) * s[3][2]) -
           s[3][1] * (s[1][2] * s[2][0])) -
          (s[1][1] * s[3][0]) * s[2][2]) +
         (s[3][0] * s[2][1]) * s[1][2]) *
            r);
    math::store_element(
        rdram, d, 3, 1,
        ((((((s[2][1] * s[0][0]) * s[3][2] - (s[0][0] * s[2][2]) * s[3][1]) - (s[0][1] * s[2][0]) * s[3][2]) +
           s[3][1] * (s[0][2] * s[2][0])) +
          (s[0][1] * s[3][0]) * s[2][2]) -
         (s[3][0] * s[2][1]) * s[0][2]) *
            r);
    math::store_element(
        rdram, d, 3, 2,
        (((s[3][0] * s[1][1]) * s[0][2]) -
         (((((s[1][1] * s[0][0]) * s[3][2] - (s[0][0] * s[1][2]) * s[3][1]) - s[3][2] * (s[0][1] * s[1][0])) +
           s[3][1] * (s[0][2] * s[1][0])) +
          (s[0][1] * s[3][0]) * s[1][2])) *
            r);
    // m[3][3] is the loaded constant, not a computed value.
    math::store_element(rdram, d, 3, 3, one);
}

// a0 destination, a1 direction d: an orthonormal basis with row 2 along d, row 0 across
// the reference vector (or the preset x axis when d lies near it).
GAME_FUNCTION(math_mtx_from_dir_b) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t dir = vexo::arg_u32(ctx, 1);
    const Vec3 d = math::load_vec3(rdram, dir);
    const Vec3 ref = math::load_vec3(rdram, basis::reference);

    // When d.y is negative, -d.y is compared with near_below; otherwise d.y is compared with
    // near_above. A NaN d.y fails both branches, so near is false.
    const bool near = d.y < 0.0f ? -d.y >= vexo::load_f32(rdram, basis::near_below)
                                 : (d.y >= 0.0f && d.y >= vexo::load_f32(rdram, basis::near_above));
    // Near case: row 0 is (preset_x, 0, 0) instead of the cross product with the reference.
    if (near) {
        math::store_element(rdram, m, 0, 1, 0.0f);
        math::store_element(rdram, m, 0, 2, 0.0f);
        math::store_element(rdram, m, 0, 0, vexo::load_f32(rdram, basis::preset_x));
    } else {
        // Row 0 = ref x d.
        math::store_element(rdram, m, 0, 0, (d.z * ref.y) - (d.y * ref.z));
        math::store_element(rdram, m, 0, 1, (d.x * ref.z) - (d.z * ref.x));
        math::store_element(rdram, m, 0, 2, (d.y * ref.x) - (d.x * ref.y));
    }
    // Row 0 is read back from m so that both branches feed the same cross product.
    const Vec3 row0{vexo::load_f32(rdram, m + element(0, 0)), vexo::load_f32(rdram, m + element(0, 1)),
                    vexo::load_f32(rdram, m + element(0, 2))};
    // Row 1 = row0 x d.
    math::store_element(rdram, m, 1, 0, (d.z * row0.y) - (d.y * row0.z));
    math::store_element(rdram, m, 1, 1, (d.x * row0.z) - (d.z * row0.x));
    math::store_element(rdram, m, 1, 2, (d.y * row0.x) - (d.x * row0.y));
    // Row 2 is dir copied as raw words. It is normalised only in the loop below.
    for (std::uint32_t j = 0; j < 3; ++j) vexo::store_u32(rdram, m + element(2, j), vexo::load_u32(rdram, dir + 4 * j));

    // A zero-length row is skipped and stays zero. This happens when d is parallel to ref off the
    // near path: row 0 is then zero, so row 1 is too.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const Vec3 row = math::load_vec3(rdram, m + element(i, 0));
        const float len = math::call_sqrtf(rdram, ctx, ((row.y * row.y) + (row.x * row.x)) + (row.z * row.z));
        if (len == 0.0f) continue;
        const float k = vexo::load_f32(rdram, basis::row_unit + 4 * i) / len;
        math::store_vec3(rdram, m + element(i, 0), {row.x * k, row.y * k, k * row.z});
    }
    // Column 3 and row 3 are zeroed, and m[3][3] comes from basis::one.
    for (std::uint32_t i = 0; i < 3; ++i) math::store_element(rdram, m, i, 3, 0.0f);
    for (std::uint32_t j = 0; j < 3; ++j) math::store_element(rdram, m, 3, j, 0.0f);
    math::store_element(rdram, m, 3, 3, vexo::load_f32(rdram, basis::one));
}

// a0 destination, a1 angle, a2, a3 and the stack word the axis, used as it is.
GAME_FUNCTION(math_mtx_rot_axis) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const float angle = math::float_arg(ctx, 1);
    const float x = math::float_arg(ctx, 2);
    const float y = math::float_arg(ctx, 3);
    const float z = math::stack_float_arg(rdram, ctx, 0);
    // sinf and cosf are each called once for the angle.
    const float s = math::call_sinf(rdram, ctx, angle);
    const float c = math::call_cosf(rdram, ctx, angle);
    const float k = vexo::load_f32(rdram, axis_rotation_one);
    // The axis is not normalised, so a non-unit axis makes every element scale with it. For the
    // axis (0, 0, 1) and k = 1, the top-left 2x2 block is (c, s; -s, c) and element [2][2] is 1.
    const float kc = k - c;
    const float linear[3][3] = {
        {((k - (x * x)) * c) + (x * x), ((x * y) * kc) + (z * s), (kc * (x * z)) - (y * s)},
        {((x * y) * kc) - (z * s), ((k - (y * y)) * c) + (y * y), (x * s) + ((y * z) * kc)},
        {(y * s) + (kc * (x * z)), ((y * z) * kc) - (x * s), (z * z) + ((k - (z * z)) * c)},
    };
    // The constant k fills m[3][3] as well as standing for unity in the formulas above.
    store_linear(rdram, m, linear, k);
}

// a0 destination, a1-a3 the angles about x, y and z: x applied first, then y, then z.
GAME_FUNCTION(math_mtx_from_euler) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const float ax = math::float_arg(ctx, 1);
    const float ay = math::float_arg(ctx, 2);
    const float az = math::float_arg(ctx, 3);
    const float sx = math::call_sinf(rdram, ctx, ax);
    const float cx = math::call_cosf(rdram, ctx, ax);
    const float sy = math::call_sinf(rdram, ctx, ay);
    const float cy = math::call_cosf(rdram, ctx, ay);
    const float sz = math::call_sinf(rdram, ctx, az);
    const float cz = math::call_cosf(rdram, ctx, az);
    // sx * sy is used by rows 1 and 2, so it is computed once.
    const float sxsy = sx * sy;
    // With ax = ay = 0 this reduces to rows (cz, sz, 0), (-sz, cz, 0) and (0, 0, 1).
    const float linear[3][3] = {
        {cy * cz, cy * sz, -sy},
        {(cz * sxsy) - (sz * cx), (sxsy * sz) + (cz * cx), cy * sx},
        {((sy * cx) * cz) + (sx * sz), ((sy * cx) * sz) - (cz * sx), cy * cx},
    };
    // Column 3 and row 3 are zero, and m[3][3] is the float loaded from euler_one.
    store_linear(rdram, m, linear, vexo::load_f32(rdram, euler_one));
}

}  // namespace game
