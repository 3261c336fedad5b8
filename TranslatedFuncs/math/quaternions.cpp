// Rotation quaternions (x, y, z, then the scalar part w): product, normalisation, matrix
// form, linear and spherical interpolation, a frame-time turn toward a target and the
// rotation that turns the z axis onto a direction.

#include <array>

#include "../support/abi.hpp"
#include "game_math.hpp"
#include "matrix_layout.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using Quat = std::array<float, 4>;

constexpr std::uint32_t normalize_unit = 0x800FA3D4;
constexpr std::uint32_t matrix_one = 0x800FA3D8;

namespace turn {
constexpr std::uint32_t rate = 0x800FA3DC;
constexpr std::uint32_t base = 0x800FA3E0;
constexpr std::uint32_t one = 0x800FA3E4;
}  // namespace turn

namespace slerp {
constexpr std::uint32_t linear_above = 0x800FA278;
constexpr std::uint32_t linear_unit = 0x800FA27C;
constexpr std::uint32_t one = 0x800FA280;
constexpr std::uint32_t one_b = 0x800FA274;
}  // namespace slerp

namespace from_dir {
constexpr std::uint32_t zero_w = 0x800FA2C0;
constexpr std::uint32_t unit = 0x800FA2C4;
constexpr std::uint32_t along_below = 0x800FA2C8;
constexpr std::uint32_t along_above = 0x800FA2CC;
constexpr std::uint32_t axis_unit = 0x800FA2D0;
constexpr std::uint32_t half = 0x800FA2D4;
}  // namespace from_dir

float component(const std::uint8_t* rdram, std::uint32_t q, std::uint32_t k) {
    return vexo::load_f32(rdram, q + 4 * k);
}

Quat load_quat(const std::uint8_t* rdram, std::uint32_t q) {
    return {component(rdram, q, 0), component(rdram, q, 1), component(rdram, q, 2), component(rdram, q, 3)};
}

void store_quat(std::uint8_t* rdram, std::uint32_t q, const Quat& value) {
    for (std::uint32_t k = 0; k < 4; ++k) vexo::store_f32(rdram, q + 4 * k, value[k]);
}

// Both interpolations: the arc toward q2 or toward -q2, whichever is shorter; each output
// component is computed from the inputs just before it is stored, so the destination may be
// an input. `linear_branch` enables the normalised linear blend of nearly equal quaternions.
void interpolate(std::uint8_t* rdram, MipsContext* ctx, bool linear_branch, std::uint32_t one_word) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const float t = math::float_arg(ctx, 1);
    const std::uint32_t q1 = vexo::arg_u32(ctx, 2);
    const std::uint32_t q2 = vexo::arg_u32(ctx, 3);
    const Quat a = load_quat(rdram, q1);
    const Quat b = load_quat(rdram, q2);
    const Quat n{-b[0], -b[1], -b[2], -b[3]};
    const float dot = ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + b[3] * a[3];
    const float dotn = ((a[1] * n[1] + a[0] * n[0]) + a[2] * n[2]) + a[3] * n[3];
    const bool toward_negated = dotn > dot;
    const float c = toward_negated ? dotn : dot;
    auto target = [&](std::uint32_t k) { return toward_negated ? n[k] : component(rdram, q2, k); };

    if (linear_branch && c > vexo::load_f32(rdram, slerp::linear_above)) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            const float from = component(rdram, q1, k);
            vexo::store_f32(rdram, out + 4 * k, ((target(k) - from) * t) + from);
        }
        const Quat o = load_quat(rdram, out);
        const float len =
            math::call_sqrtf(rdram, ctx, (((o[0] * o[0]) + (o[1] * o[1])) + (o[2] * o[2])) + (o[3] * o[3]));
        if (len == 0.0f) return;
        const float k = vexo::load_f32(rdram, slerp::linear_unit) / len;
        store_quat(rdram, out, {o[0] * k, o[1] * k, o[2] * k, k * o[3]});
        return;
    }

    const float one = vexo::load_f32(rdram, one_word);
    const float theta = math::call_arccos(rdram, ctx, c);
    const float s = math::call_sinf(rdram, ctx, theta);
    if (s == 0.0f) {
        for (std::uint32_t k = 0; k < 4; ++k) vexo::store_u32(rdram, out + 4 * k, vexo::load_u32(rdram, q1 + 4 * k));
        return;
    }
    const float r = one / s;
    const float w1 = math::call_sinf(rdram, ctx, (one - t) * theta) * r;
    const float w2 = math::call_sinf(rdram, ctx, t * theta) * r;
    for (std::uint32_t k = 0; k < 4; ++k)
        vexo::store_f32(rdram, out + 4 * k, (w2 * target(k)) + (w1 * component(rdram, q1, k)));
}

// Component k of q p, from p and q as they are in RDRAM now.
float product_component(const std::uint8_t* rdram, std::uint32_t p_at, std::uint32_t q_at, std::uint32_t k) {
    const Quat p = load_quat(rdram, p_at);
    const Quat q = load_quat(rdram, q_at);
    switch (k) {
        case 0:
            return ((q[3] * p[0] - q[2] * p[1]) + q[1] * p[2]) + q[0] * p[3];
        case 1:
            return ((q[2] * p[0] + q[3] * p[1]) - q[0] * p[2]) + q[1] * p[3];
        case 2:
            return (((-q[1]) * p[0] + q[0] * p[1]) + q[3] * p[2]) + q[2] * p[3];
        default:
            return (((-q[0]) * p[0] - q[1] * p[1]) - q[2] * p[2]) + q[3] * p[3];
    }
}

}  // namespace

// a0 out, a1 p, a2 q: out = q p. Each component is stored before the next reads p and q.
GAME_FUNCTION(math_quat_mul) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t p = vexo::arg_u32(ctx, 1);
    const std::uint32_t q = vexo::arg_u32(ctx, 2);
    for (std::uint32_t k = 0; k < 4; ++k) vexo::store_f32(rdram, out + 4 * k, product_component(rdram, p, q, k));
}

// a0 quaternion: scaled by K / its length; a zero length writes nothing.
GAME_FUNCTION(math_quat_normalize) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const Quat q = load_quat(rdram, at);
    const float n = math::call_sqrtf(rdram, ctx, ((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]) + q[3] * q[3]);
    if (n == 0.0f) return;
    const float k = vexo::load_f32(rdram, normalize_unit) / n;
    store_quat(rdram, at, {q[0] * k, q[1] * k, q[2] * k, q[3] * k});
}

// a0 quaternion, a1 matrix out: the rotation as a matrix, all 16 elements.
GAME_FUNCTION(math_quat_to_mtx) {
    const Quat q = load_quat(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t m = vexo::arg_u32(ctx, 1);
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float x2 = x + x, y2 = y + y, w2 = w + w;
    const float values[16] = {
        ((w * w + x * x) - y * y) - z * z,
        x2 * y + z * w2,
        z * x2 - y * w2,
        0.0f,
        x2 * y - z * w2,
        ((w * w - x * x) + y * y) - z * z,
        y2 * z + w2 * x,
        0.0f,
        y * w2 + z * x2,
        y2 * z - w2 * x,
        ((w * w - x * x) - y * y) + z * z,
        0.0f,
        0.0f,
        0.0f,
        0.0f,
        vexo::load_f32(rdram, matrix_one),
    };
    for (std::uint32_t i = 0; i < 16; ++i) vexo::store_f32(rdram, m + 4 * i, values[i]);
}

// a0 out, a1 fraction t, a2 p, a3 q: (q - p) t + p per component, not normalised.
GAME_FUNCTION(math_quat_lerp) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const float t = math::float_arg(ctx, 1);
    const std::uint32_t p = vexo::arg_u32(ctx, 2);
    const std::uint32_t q = vexo::arg_u32(ctx, 3);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const float from = component(rdram, p, k);
        vexo::store_f32(rdram, out + 4 * k, (component(rdram, q, k) - from) * t + from);
    }
}

// a0 current quaternion, a1 target: turned toward the target by this frame's step.
GAME_FUNCTION(math_quat_approach) {
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const std::uint32_t q = vexo::arg_u32(ctx, 1);
    const Quat a = load_quat(rdram, p);
    const Quat b = load_quat(rdram, q);
    const float d = ((b[0] * a[0] + b[1] * a[1]) + b[2] * a[2]) + b[3] * a[3];
    const float theta = math::call_arccos(rdram, ctx, d);
    if (theta == 0.0f) return;
    const float step = theta * vexo::load_f32(rdram, turn::rate) + vexo::load_f32(rdram, turn::base);
    const float rest = theta - step * vexo::load_f32(rdram, math::frame_time_factor);
    const float one = vexo::load_f32(rdram, turn::one);
    float t = one - rest / theta;
    if (t > one) {
        t = one;
    } else if (t < 0.0f) {
        t = 0.0f;
    }
    abi::StackFrame frame(ctx, math::quat_bytes);
    abi::call(rdram, ctx, math_quat_slerp, {frame.at(0), math::bits(t), p, q});
    for (std::uint32_t k = 0; k < 4; ++k) vexo::store_u32(rdram, p + 4 * k, vexo::load_u32(rdram, frame.at(4 * k)));
}

// a0 out, a1 fraction t, a2 q1 (t = 0), a3 q2 (t = 1).
GAME_FUNCTION(math_quat_slerp) { interpolate(rdram, ctx, true, slerp::one); }
GAME_FUNCTION(math_quat_slerp_b) { interpolate(rdram, ctx, false, slerp::one_b); }

// a0 out, a1 direction: the rotation turning the z axis onto the direction; v0 = a0.
// Directions along -z get the no-rotation result as those along +z do.
GAME_FUNCTION(math_quat_from_dir) {
    using namespace from_dir;
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const math::Vec3 d = math::load_vec3(rdram, vexo::arg_u32(ctx, 1));
    Quat result{};
    const float len = math::call_sqrtf(rdram, ctx, ((d.y * d.y) + (d.x * d.x)) + (d.z * d.z));
    if (len == 0.0f) {
        result = {0.0f, 0.0f, 0.0f, vexo::load_f32(rdram, zero_w)};
    } else {
        const float u = vexo::load_f32(rdram, unit);
        const float k = u / len;
        const math::Vec3 n{d.x * k, k * d.y, d.z * k};
        const math::Vec3 a{0.0f, 0.0f, u};
        const bool along = n.z < 0.0f ? -n.z > vexo::load_f32(rdram, along_below)
                                      : (n.z >= 0.0f && n.z > vexo::load_f32(rdram, along_above));
        if (along) {
            const float sn = math::call_sinf(rdram, ctx, 0.0f);
            vexo::store_f32(rdram, math::half_angle_sine, sn);
            result = {0.0f, 0.0f, n.z * sn, math::call_cosf(rdram, ctx, 0.0f)};
        } else {
            const float c = ((a.y * n.y) + (a.x * n.x)) + (a.z * n.z);
            const float theta = math::call_arccos(rdram, ctx, c);
            math::Vec3 w{(a.y * n.z) - (n.y * a.z), (n.x * a.z) - (n.z * a.x), (a.x * n.y) - (a.y * n.x)};
            const float wl = math::call_sqrtf(rdram, ctx, ((w.y * w.y) + (w.x * w.x)) + (w.z * w.z));
            if (wl != 0.0f) {
                const float kw = vexo::load_f32(rdram, axis_unit) / wl;
                w = {w.x * kw, w.y * kw, kw * w.z};
            }
            const float h = theta * vexo::load_f32(rdram, half);
            const float sh = math::call_sinf(rdram, ctx, h);
            vexo::store_f32(rdram, math::half_angle_sine, sh);
            result = {w.x * sh, sh * w.y, w.z * sh, math::call_cosf(rdram, ctx, h)};
        }
    }
    store_quat(rdram, out, result);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

}  // namespace game
