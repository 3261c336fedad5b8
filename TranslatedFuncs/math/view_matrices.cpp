// The game's own view matrices: side, up and forward vectors in columns 0-2, the eye's
// projections onto them, negated, in row 3.

#include "../support/abi.hpp"
#include "game_math.hpp"
#include "matrix_layout.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::element;
using math::Vec3;

namespace look {
// Three words each: the least length, the unit numerator, the preset x.
constexpr std::uint32_t forward = 0x800FA15C;
constexpr std::uint32_t side = 0x800FA168;
constexpr std::uint32_t up_unit = 0x800FA178;  // f64
constexpr std::uint32_t one = 0x800FA180;
}  // namespace look

namespace look_b {
constexpr std::uint32_t forward_unit = 0x800FA450;  // f64
constexpr std::uint32_t side_preset = 0x800FA458;
constexpr std::uint32_t unit = 0x800FA460;  // f64
constexpr std::uint32_t one = 0x800FA468;
}  // namespace look_b

// k = numerator / length in double, rounded to single.
float double_quotient(double numerator, float length) {
    return static_cast<float>(numerator / static_cast<double>(length));
}

// v scaled to the unit numerator over its length when that is above the least length,
// otherwise (NaN too) the preset (x, 0, 0).
Vec3 unit_or_preset(const std::uint8_t* rdram, Vec3 v, float len, std::uint32_t words) {
    if (!(len > vexo::load_f32(rdram, words))) return {vexo::load_f32(rdram, words + 8), 0.0f, 0.0f};
    const float k = vexo::load_f32(rdram, words + 4) / len;
    return {v.x * k, v.y * k, k * v.z};
}

void store_view(std::uint8_t* rdram, std::uint32_t m, Vec3 side, Vec3 up, Vec3 forward, float one) {
    const Vec3 columns[3] = {side, up, forward};
    for (std::uint32_t c = 0; c < 3; ++c) {
        vexo::store_f32(rdram, m + element(0, c), columns[c].x);
        vexo::store_f32(rdram, m + element(1, c), columns[c].y);
        vexo::store_f32(rdram, m + element(2, c), columns[c].z);
        vexo::store_f32(rdram, m + element(c, 3), 0.0f);
    }
    vexo::store_f32(rdram, m + element(3, 3), one);
}

}  // namespace

// a0 destination, a1 eye, a2 target, a3 up vector. A target at the eye and an up vector
// along the line of sight take the preset forward and side vectors.
GAME_FUNCTION(math_mtx_lookat) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const Vec3 e = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    const Vec3 t = math::load_vec3(rdram, vexo::arg_u32(ctx, 2));
    const Vec3 u = math::load_vec3(rdram, vexo::arg_u32(ctx, 3));

    Vec3 f{t.x - e.x, t.y - e.y, t.z - e.z};
    f = unit_or_preset(rdram, f, math::call_sqrtf(rdram, ctx, ((f.x * f.x) + (f.y * f.y)) + (f.z * f.z)),
                       look::forward);

    Vec3 s{(f.z * u.y) - (f.y * u.z), (u.z * f.x) - (f.z * u.x), (f.y * u.x) - (f.x * u.y)};
    s = unit_or_preset(rdram, s, math::call_sqrtf(rdram, ctx, ((s.y * s.y) + (s.x * s.x)) + (s.z * s.z)), look::side);
    Vec3 v{(f.y * s.z) - (s.y * f.z), (f.z * s.x) - (s.z * f.x), (f.x * s.y) - (s.x * f.y)};
    const float len = math::call_sqrtf(rdram, ctx, ((v.y * v.y) + (v.x * v.x)) + (v.z * v.z));
    const float k = double_quotient(vexo::load_f64(rdram, look::up_unit), len);
    v = {v.x * k, v.y * k, k * v.z};

    store_view(rdram, m, s, v, f, vexo::load_f32(rdram, look::one));
    vexo::store_f32(rdram, m + element(3, 0), -(((e.x * s.x) + (e.y * s.y)) + (e.z * s.z)));
    vexo::store_f32(rdram, m + element(3, 1), -(((e.x * v.x) + (e.y * v.y)) + (e.z * v.z)));
    vexo::store_f32(rdram, m + element(3, 2), -(((f.x * e.x) + (f.y * e.y)) + (f.z * e.z)));
}

// a0 destination; a1-a3 eye; stack words 0-2 target, 3-5 up vector. An up vector along the
// line of sight takes the preset side vector; a target at the eye is not tested.
GAME_FUNCTION(math_mtx_lookat_b) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    auto stack = [&](unsigned n) { return math::stack_float_arg(rdram, ctx, n); };
    const Vec3 e{math::float_arg(ctx, 1), math::float_arg(ctx, 2), math::float_arg(ctx, 3)};
    const Vec3 t{stack(0), stack(1), stack(2)};
    const Vec3 u{stack(3), stack(4), stack(5)};
    abi::call(rdram, ctx, guMtxIdentF, {m});

    Vec3 l{t.x - e.x, t.y - e.y, t.z - e.z};
    float k = double_quotient(vexo::load_f64(rdram, look_b::forward_unit),
                              math::call_sqrtf(rdram, ctx, (l.x * l.x + l.y * l.y) + l.z * l.z));
    l = {l.x * k, l.y * k, l.z * k};

    Vec3 r{l.z * u.y - l.y * u.z, u.z * l.x - l.z * u.x, l.y * u.x - l.x * u.y};
    if (r.x == 0.0f && r.y == 0.0f && r.z == 0.0f) r.x = vexo::load_f32(rdram, look_b::side_preset);
    const double unit = vexo::load_f64(rdram, look_b::unit);
    k = double_quotient(unit, math::call_sqrtf(rdram, ctx, (r.y * r.y + r.x * r.x) + r.z * r.z));
    r = {r.x * k, r.y * k, r.z * k};

    Vec3 up{r.z * l.y - r.y * l.z, l.z * r.x - r.z * l.x, r.y * l.x - r.x * l.y};
    k = double_quotient(unit, math::call_sqrtf(rdram, ctx, (up.y * up.y + up.x * up.x) + up.z * up.z));
    up = {up.x * k, up.y * k, up.z * k};

    store_view(rdram, m, r, up, l, vexo::load_f32(rdram, look_b::one));
    vexo::store_f32(rdram, m + element(3, 0), -((r.x * e.x + r.y * e.y) + r.z * e.z));
    vexo::store_f32(rdram, m + element(3, 1), -((e.x * up.x + e.y * up.y) + e.z * up.z));
    vexo::store_f32(rdram, m + element(3, 2), -((e.x * l.x + e.y * l.y) + l.z * e.z));
}

}  // namespace game
