// Spline tables of the camera paths: the natural cubic spline solver, the routine that
// turns a run of points and keys into a table, and the reading of a position at a key.
// Keys are expected to ascend; the position follows the curve at the speed of its
// segment lengths.

#include <array>
#include <bit>

#include "../math/float_call.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "spline_table_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace st = spline_table;

float f32_at(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t i) {
    return vexo::load_f32(rdram, array + 4 * i);
}

void set_f32(std::uint8_t* rdram, std::uint32_t array, std::uint32_t i, float value) {
    vexo::store_f32(rdram, array + 4 * i, value);
}

// Three float arrays of n elements from the game heap, given back in the order they were
// taken. The heap can refuse one when it stays full after reclaiming cached data: the
// solve is then skipped and the curve keeps straight segments.
class Scratch {
public:
    Scratch(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t n) : rdram_(rdram), ctx_(ctx) {
        for (std::uint32_t& array : arrays_) array = abi::call(rdram, ctx, mem_alloc, {4 * n});
    }
    ~Scratch() {
        for (std::uint32_t array : arrays_) {
            if (array != 0) abi::call(rdram_, ctx_, mem_free, {array});
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool complete() const { return arrays_[0] != 0 && arrays_[1] != 0 && arrays_[2] != 0; }
    std::uint32_t operator[](std::size_t i) const { return arrays_[i]; }

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::array<std::uint32_t, 3> arrays_{};
};

struct Vec3 {
    float x;
    float y;
    float z;
};

Vec3 vec_at(const std::uint8_t* rdram, std::uint32_t addr) {
    return {vexo::load_f32(rdram, addr), vexo::load_f32(rdram, addr + 4), vexo::load_f32(rdram, addr + 8)};
}

void store_vec(std::uint8_t* rdram, std::uint32_t addr, Vec3 v) {
    vexo::store_f32(rdram, addr, v.x);
    vexo::store_f32(rdram, addr + 4, v.y);
    vexo::store_f32(rdram, addr + 8, v.z);
}

std::uint32_t entry_at(std::uint32_t first, std::uint32_t i) { return first + st::entry_bytes * i; }

// The solver over one field of the entries (as values) against another (as knots), the
// result into a third field.
void solve_field(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first, std::uint32_t n, const Scratch& scratch,
                 std::uint32_t value_field, std::uint32_t knot_field, std::uint32_t result_field) {
    const std::uint32_t values = scratch[0], knots = scratch[1], out = scratch[2];
    for (std::uint32_t i = 0; i < n; ++i) {
        set_f32(rdram, values, i, vexo::load_f32(rdram, entry_at(first, i) + value_field));
        set_f32(rdram, knots, i, vexo::load_f32(rdram, entry_at(first, i) + knot_field));
    }
    abi::call(rdram, ctx, spline_second_derivs, {n, values, knots, out});
    for (std::uint32_t i = 0; i < n; ++i)
        vexo::store_f32(rdram, entry_at(first, i) + result_field, f32_at(rdram, out, i));
}

void zero_second_derivatives(std::uint8_t* rdram, std::uint32_t entry) {
    store_vec(rdram, entry + st::point_d2, {0.0f, 0.0f, 0.0f});
    vexo::store_f32(rdram, entry + st::length_d2, 0.0f);
}

}  // namespace

// a0 n, a1 values y, a2 knots x, a3 result: the second derivatives of the natural cubic
// spline through (x[i], y[i]), 0 at both ends. A repeated knot leaves them all 0.
GAME_FUNCTION(spline_second_derivs) {
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const std::uint32_t y = vexo::arg_u32(ctx, 1);
    const std::uint32_t x = vexo::arg_u32(ctx, 2);
    const std::uint32_t d2 = vexo::arg_u32(ctx, 3);
    if (n < 1) return;
    if (n == 1) {
        set_f32(rdram, d2, 0, 0.0f);
        return;
    }
    const auto count = static_cast<std::uint32_t>(n);
    const Scratch scratch(rdram, ctx, count);
    if (!scratch.complete()) {
        for (std::uint32_t i = 0; i < count; ++i) set_f32(rdram, d2, i, 0.0f);
        return;
    }
    const std::uint32_t diag = scratch[0], rhs = scratch[1], h = scratch[2];
    bool degenerate = false;
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        float d = 2.0f * (f32_at(rdram, x, i + 1) - f32_at(rdram, x, i - 1));
        if (d == 0.0f) {
            d = vexo::load_f32(rdram, st::zero_diagonal_stand_in);
            degenerate = true;
        }
        set_f32(rdram, diag, i, d);
    }
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        float step = f32_at(rdram, x, i + 1) - f32_at(rdram, x, i);
        if (step == 0.0f) {
            step = vexo::load_f32(rdram, st::zero_interval_stand_in);
            degenerate = true;
        }
        set_f32(rdram, h, i, step);
    }
    const float factor = vexo::load_f32(rdram, st::rhs_factor);
    for (std::uint32_t i = 1; i + 1 < count; ++i) {
        const float ahead = (f32_at(rdram, y, i + 1) - f32_at(rdram, y, i)) / f32_at(rdram, h, i);
        const float behind = (f32_at(rdram, y, i) - f32_at(rdram, y, i - 1)) / f32_at(rdram, h, i - 1);
        set_f32(rdram, rhs, i, factor * (ahead - behind));
    }
    for (std::uint32_t i = 1; i + 2 < count; ++i) {
        const float hi = f32_at(rdram, h, i);
        const float di = f32_at(rdram, diag, i);
        set_f32(rdram, rhs, i + 1, f32_at(rdram, rhs, i + 1) - hi * f32_at(rdram, rhs, i) / di);
        set_f32(rdram, diag, i + 1, f32_at(rdram, diag, i + 1) - hi * hi / di);
    }
    for (std::uint32_t i = 0; i < count; ++i) set_f32(rdram, d2, i, 0.0f);
    if (degenerate) return;
    for (std::uint32_t i = count - 2; i >= 1; --i) {
        const float next = f32_at(rdram, d2, i + 1);
        set_f32(rdram, d2, i, (f32_at(rdram, rhs, i) - f32_at(rdram, h, i) * next) / f32_at(rdram, diag, i));
    }
}

// a0 n, a1 n points (x, y, z), a2 n keys, a3 the table (room for 8 + 36 n bytes): the
// header and every entry, with arc lengths and the second derivatives of the
// coordinates over the length and of the length over the key.
GAME_FUNCTION(spline_table_build) {
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const std::uint32_t points = vexo::arg_u32(ctx, 1);
    const std::uint32_t keys = vexo::arg_u32(ctx, 2);
    const std::uint32_t table = vexo::arg_u32(ctx, 3);
    const std::uint32_t first = table + st::entries;
    vexo::store_u32(rdram, table + st::element_size, st::entry_bytes);
    vexo::store_u32(rdram, table + st::count, static_cast<std::uint32_t>(n));
    if (n < 1) return;
    if (n == 1) {
        store_vec(rdram, first + st::point, vec_at(rdram, points));
        zero_second_derivatives(rdram, first);
        vexo::store_f32(rdram, first + st::length, 0.0f);
        vexo::store_f32(rdram, first + st::key, 0.0f);
        return;
    }
    const auto count = static_cast<std::uint32_t>(n);
    const Scratch scratch(rdram, ctx, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        store_vec(rdram, entry_at(first, i) + st::point, vec_at(rdram, points + st::stored_point_bytes * i));
        vexo::store_f32(rdram, entry_at(first, i) + st::key, f32_at(rdram, keys, i));
    }
    vexo::store_f32(rdram, first + st::length, 0.0f);
    float length = 0.0f;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const Vec3 a = vec_at(rdram, entry_at(first, i) + st::point);
        const Vec3 b = vec_at(rdram, entry_at(first, i + 1) + st::point);
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        length = length + math::call_f32(rdram, ctx, sqrtf, dx * dx + dy * dy + dz * dz);
        vexo::store_f32(rdram, entry_at(first, i + 1) + st::length, length);
    }
    if (!scratch.complete()) {
        for (std::uint32_t i = 0; i < count; ++i) zero_second_derivatives(rdram, entry_at(first, i));
        return;
    }
    for (std::uint32_t k = 0; k < 3; ++k)
        solve_field(rdram, ctx, first, count, scratch, st::point + 4 * k, st::length, st::point_d2 + 4 * k);
    solve_field(rdram, ctx, first, count, scratch, st::length, st::key, st::length_d2);
}

// a0 output vector, a1 first entry, a2 n, a3 the key t (float bits): v0 = the output,
// the position on the curve at t. Keys outside the table give its end points.
GAME_FUNCTION(spline_table_eval) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t first = vexo::arg_u32(ctx, 1);
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const float t = std::bit_cast<float>(vexo::arg_u32(ctx, 3));
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
    auto key = [&](std::uint32_t i) { return vexo::load_f32(rdram, entry_at(first, i) + st::key); };
    auto len = [&](std::uint32_t i) { return vexo::load_f32(rdram, entry_at(first, i) + st::length); };
    if (n < 1) {
        store_vec(rdram, out, {0.0f, 0.0f, 0.0f});
        return;
    }
    const auto count = static_cast<std::uint32_t>(n);
    if (count == 1 || t <= key(0)) {
        store_vec(rdram, out, vec_at(rdram, first + st::point));
        return;
    }
    const std::uint32_t last = count - 1;
    if (t >= key(last)) {
        store_vec(rdram, out, vec_at(rdram, entry_at(first, last) + st::point));
        return;
    }
    // Keys that do not ascend (or a key that is not a number) may leave no segment around
    // t: the last one is taken then.
    std::uint32_t i = last - 1;
    for (std::uint32_t k = 0; k < last; ++k) {
        if (key(k) <= t && t < key(k + 1)) {
            i = k;
            break;
        }
    }
    const float lp = i == 0 ? 0.0f : len(i) - len(i - 1);
    const float lc = len(i + 1) - len(i);
    const float ln = i == last - 1 ? 0.0f : len(i + 2) - len(i + 1);
    const float m0 = lp < lc ? lp : lc;
    const float m1 = ln <= lc ? ln : lc;
    const float span = key(i + 1) - key(i);
    const float u = span == 0.0f ? 0.0f : (t - key(i)) / span;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float s = (vexo::load_f32(rdram, st::blend_unit) - u) * len(i) + u * len(i + 1) +
                    (u3 - 2.0f * u2 + u) * (m0 - lc) + (u3 - u2) * (m1 - lc);

    std::uint32_t j = last - 1;
    for (std::uint32_t k = 0; k < last; ++k) {
        if (len(k) <= s && s < len(k + 1)) {
            j = k;
            break;
        }
    }
    const float hj = len(j + 1) - len(j);
    const float b = hj == 0.0f ? 0.0f : (s - len(j)) / hj;
    const float a = vexo::load_f32(rdram, st::interpolation_unit) - b;
    const float hj_squared = hj * hj;
    const float curvature_factor = vexo::load_f32(rdram, st::curvature_factor);
    const std::uint32_t ej = entry_at(first, j), ek = entry_at(first, j + 1);
    Vec3 result{};
    float* const components[] = {&result.x, &result.y, &result.z};
    for (std::uint32_t c = 0; c < 3; ++c) {
        const float pj = vexo::load_f32(rdram, ej + st::point + 4 * c);
        const float pk = vexo::load_f32(rdram, ek + st::point + 4 * c);
        const float dj = vexo::load_f32(rdram, ej + st::point_d2 + 4 * c);
        const float dk = vexo::load_f32(rdram, ek + st::point_d2 + 4 * c);
        *components[c] =
            a * pj + b * pk + ((a * a * a - a) * dj + (b * b * b - b) * dk) * hj_squared * curvature_factor;
    }
    store_vec(rdram, out, result);
}

}  // namespace game
