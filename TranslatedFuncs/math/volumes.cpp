// Level volumes: the record of a box, sphere or cone volume with its matrices and world
// box, the direction and strength at a point inside it, and the shared wave table read by
// the frame counter.

#include <cmath>
#include <cstdint>

#include "../support/abi.hpp"
#include "game_math.hpp"
#include "volume_records.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::Vec3;

namespace constant {
// Each entry is the game-memory address of a constant that is read at use, not the value itself.
// The unsigned_offsets entries are doubles; the rest are floats.
constexpr std::uint32_t position_scale = 0x800FA580;
constexpr std::uint32_t angle_scale = 0x800FA584;
constexpr std::uint32_t box_up = 0x800FA588;
constexpr std::uint32_t box_angle_scale = 0x800FA58C;
constexpr std::uint32_t scale_scale = 0x800FA5A8;
constexpr std::uint32_t width_scale = 0x800FA5AC;
constexpr std::uint32_t param_scale = 0x800FA5B8;
constexpr std::uint32_t unsigned_offsets[3] = {0x800FA5B0, 0x800FA5C0, 0x800FA5C8};  // doubles
constexpr std::uint32_t negative_limits[3] = {0x800FA590, 0x800FA598, 0x800FA5A0};
constexpr std::uint32_t positive_limits[3] = {0x800FA594, 0x800FA59C, 0x800FA5A4};
constexpr std::uint32_t corner_low = 0x800FA5D0;
constexpr std::uint32_t corner_high[3] = {0x800FA5D4, 0x800FA5D8, 0x800FA5DC};
constexpr std::uint32_t inside_high = 0x800FA5F0;
constexpr std::uint32_t inside_low = 0x800FA5F4;
constexpr std::uint32_t sphere_index = 0x800FA5F8;
constexpr std::uint32_t cone_index = 0x800FA5FC;
constexpr std::uint32_t full_strength = 0x800FA600;
constexpr std::uint32_t unit = 0x800FA604;
constexpr std::uint32_t outside_x = 0x800FA608;
}  // namespace constant

// Float tables, indexed by table_entry.
constexpr std::uint32_t sphere_table = 0x80104B24;
constexpr std::uint32_t cone_table = 0x80104C28;

// Reads three consecutive s32 words at at, at + 4 and at + 8, converts each to float and
// multiplies it by scale. For example, words 10, -4 and 0 with scale 0.5 give (5, -2, 0).
Vec3 scaled_words(const std::uint8_t* rdram, std::uint32_t at, float scale) {
    return {static_cast<float>(vexo::load_s32(rdram, at)) * scale, static_cast<float>(vexo::load_s32(rdram, at + 4)) * scale,
            static_cast<float>(vexo::load_s32(rdram, at + 8)) * scale};
}

// The float is passed as its raw bit pattern in the second integer argument slot, after the matrix
// address.
void call_matrix(std::uint8_t* rdram, MipsContext* ctx, MipsFunction f, std::uint32_t m, float a) {
    abi::call(rdram, ctx, f, {m, math::bits(a)});
}

// Reads the float at table + 4 times the word that math::truncate_word gives for position. For
// example, a word of 3 reads table + 12.
float table_entry(const std::uint8_t* rdram, std::uint32_t table, float position) {
    return vexo::load_f32(rdram, table + 4 * math::truncate_word(position));
}

// Reads the signed byte at wave_table + index.
std::int8_t wave(const std::uint8_t* rdram, std::uint32_t index) {
    return vexo::load_s8(rdram, volume::wave_table + index);
}

}  // namespace

// a0 volume record, a1 definition: the record with its matrices and world box.
GAME_FUNCTION(coll_mtx_chain) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t def = vexo::arg_u32(ctx, 1);
    const std::uint8_t shape = vexo::load_u8(rdram, def + volume::def::shape);
    // The shape is stored first because coll_volume_sample later dispatches on rec::shape.
    vexo::store_u8(rdram, out + volume::rec::shape, shape);
    const Vec3 p = scaled_words(rdram, def + volume::def::position, vexo::load_f32(rdram, constant::position_scale));
    const std::uint32_t to_world = out + volume::rec::to_world;

    // Nine vec3 slots. Slots 0 to 7 receive the projected corners, and slot 8 is reused as scratch
    // for the up vector and for each unprojected corner.
    abi::StackFrame frame(ctx, 9 * math::vec3_bytes);  // the eight corners, then one point
    Vec3 r{0.0f, 0.0f, 0.0f};
    // A box gets its own z then y rotation, used only to project an up vector into rec::direction.
    // r stays zero, so the main matrix's rotation steps below get angle 0 for a box.
    if (shape == volume::shape::box) {
        const Vec3 a = scaled_words(rdram, def + volume::def::angles, vexo::load_f32(rdram, constant::box_angle_scale));
        // to_world serves as scratch here; it is rebuilt from identity further down, so the box
        // rotation does not leak into it.
        abi::call(rdram, ctx, game::math_mtx_identity, {to_world});
        call_matrix(rdram, ctx, game::math_mtx_postrotate_z, to_world, a.x);
        call_matrix(rdram, ctx, game::math_mtx_postrotate_y, to_world, a.y);
        const std::uint32_t up = frame.at(8 * math::vec3_bytes);
        math::store_vec3(rdram, up, {0.0f, vexo::load_f32(rdram, constant::box_up), 0.0f});
        abi::call(rdram, ctx, game::math_mtx_project_point, {to_world, up, out + volume::rec::direction});
    } else {
        r = scaled_words(rdram, def + volume::def::angles, vexo::load_f32(rdram, constant::angle_scale));
    }

    const float angles[3] = {r.x, r.y, r.z};
    std::uint8_t unrotated = 1;
    // unrotated is cleared when any axis angle exceeds its limit. A negative angle is negated and
    // compared with negative_limits[i]; any other angle is compared with positive_limits[i].
    for (std::uint32_t i = 0; i < 3; ++i) {
        if ((angles[i] < 0.0f && -angles[i] > vexo::load_f32(rdram, constant::negative_limits[i])) ||
            (angles[i] >= 0.0f && angles[i] > vexo::load_f32(rdram, constant::positive_limits[i]))) {
            unrotated = 0;
        }
    }
    vexo::store_u8(rdram, out + volume::rec::unrotated, unrotated);

    const Vec3 s = scaled_words(rdram, def + volume::def::scale, vexo::load_f32(rdram, constant::scale_scale));
    const float width_scale = vexo::load_f32(rdram, constant::width_scale);
    // Doubles the s32 before scaling. For example, a word of 12 gives 24 times width_scale.
    const auto width = [&](std::uint32_t at) {
        const auto f = static_cast<float>(vexo::load_s32(rdram, def + at));
        return (f + f) * width_scale;
    };
    vexo::store_f32(rdram, out + volume::rec::width, width(volume::def::width));
    vexo::store_f32(rdram, out + volume::rec::width2, width(volume::def::width2));
    const float param_scale = vexo::load_f32(rdram, constant::param_scale);
    // A word with its top bit set gets the double at unsigned_offsets[i] added before the
    // narrowing to float and the scaling.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::int32_t word = vexo::load_s32(rdram, def + volume::def::params + 4 * i);
        double value = word;
        if (word < 0) value += vexo::load_f64(rdram, constant::unsigned_offsets[i]);
        vexo::store_f32(rdram, out + volume::rec::params + 4 * i, static_cast<float>(value) * param_scale);
    }
    vexo::store_u8(rdram, out + volume::rec::byte37, vexo::load_u8(rdram, def + volume::def::byte37));
    vexo::store_u8(rdram, out + volume::rec::byte3b, vexo::load_u8(rdram, def + volume::def::byte3b));
    vexo::store_u8(rdram, out + volume::rec::byte4b, vexo::load_u8(rdram, def + volume::def::byte4b));

    // The order of steps is identity, column scale, rotations about z, y and x, then translation
    // to p. to_local is then derived from the finished to_world.
    abi::call(rdram, ctx, game::math_mtx_identity, {to_world});
    abi::call(rdram, ctx, game::math_mtx_scale_columns, {to_world, math::bits(s.x), math::bits(s.y), math::bits(s.z)});
    call_matrix(rdram, ctx, game::math_mtx_postrotate_z, to_world, r.z);
    call_matrix(rdram, ctx, game::math_mtx_postrotate_y, to_world, r.y);
    call_matrix(rdram, ctx, game::math_mtx_postrotate_x, to_world, r.x);
    abi::call(rdram, ctx, game::math_mtx_translate, {to_world, math::bits(p.x), math::bits(p.y), math::bits(p.z)});
    abi::call(rdram, ctx, game::math_mtx_build_a, {out + volume::rec::to_local, to_world});

    const float low = vexo::load_f32(rdram, constant::corner_low);
    // Bit 0 of i picks the high x, bit 1 the high y and bit 2 the high z. For example, i = 5 gives
    // (high x, low, high z). Each corner is written to slot 8 and projected into slot i.
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t corner = frame.at(8 * math::vec3_bytes);
        math::store_vec3(rdram, corner,
                         {(i & 1) ? vexo::load_f32(rdram, constant::corner_high[0]) : low,
                          (i & 2) ? vexo::load_f32(rdram, constant::corner_high[1]) : low,
                          (i & 4) ? vexo::load_f32(rdram, constant::corner_high[2]) : low});
        abi::call(rdram, ctx, game::math_mtx_project_point, {to_world, corner, frame.at(math::vec3_bytes * i)});
    }
    // The eight projected world points give the record's world-space bounding box.
    abi::call(rdram, ctx, game::coll_bbox_points, {out + volume::rec::box, 8, frame.at(0)});
}

// a0 volume, a1-a3 point in the volume's frame, stack words the direction and strength
// outputs: v0 = 1 inside with a unit direction and a strength, 0 outside.
GAME_FUNCTION(coll_volume_sample) {
    const std::uint32_t vol = vexo::arg_u32(ctx, 0);
    const float x = math::float_arg(ctx, 1);
    const float y = math::float_arg(ctx, 2);
    const float z = math::float_arg(ctx, 3);
    const std::uint32_t dir_out = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t strength_out = vexo::stack_arg_u32(rdram, ctx, 1);
    // Every local coordinate must lie strictly between low and high, or the point is outside. A
    // NaN coordinate fails the comparisons and so also counts as outside.
    const float high = vexo::load_f32(rdram, constant::inside_high);
    const float low = vexo::load_f32(rdram, constant::inside_low);
    // Writes the direction (outside_x, 0, 0) and strength 0, then returns 0.
    const auto outside = [&] {
        math::store_vec3(rdram, dir_out, {vexo::load_f32(rdram, constant::outside_x), 0.0f, 0.0f});
        vexo::store_f32(rdram, strength_out, 0.0f);
        vexo::return_s32(ctx, 0);
    };
    if (!(low < x && x < high) || !(low < y && y < high) || !(low < z && z < high)) return outside();

    const std::uint8_t shape = vexo::load_u8(rdram, vol + volume::rec::shape);
    float s = 0.0f;
    // For a box, s is the largest absolute coordinate. For example, (0.2, -0.7, 0.5) gives 0.7.
    if (shape == volume::shape::box) {
        float m = std::fabs(z);
        if (std::fabs(y) > m) m = std::fabs(y);
        if (m < std::fabs(x)) m = std::fabs(x);
        s = m;
    } else if (shape == volume::shape::sphere) {
        // q is the squared distance from the origin. It is checked against the same high bound,
        // and the table is indexed by q scaled.
        const float q = (y * y + x * x) + z * z;
        if (q > high) return outside();
        s = table_entry(rdram, sphere_table, q * vexo::load_f32(rdram, constant::sphere_index));
    } else if (shape == volume::shape::cone) {
        // The cone opens along +x. A point is outside when x <= 0 or when y² + z² exceeds x². For
        // example, (2, 1, 1) gives r2 = 2 < 4, so it is inside.
        const float r2 = z * z + y * y;
        if (x <= 0.0f || x * x < r2) return outside();
        s = table_entry(rdram, cone_table, r2 * vexo::load_f32(rdram, constant::cone_index)) / x;
    }
    // Any other shape leaves s at 0. With d = full - s, a width above d gives the fraction d / w,
    // and otherwise full. For example, d = 0.2 with w = 0.5 gives 0.4.
    const float full = vexo::load_f32(rdram, constant::full_strength);
    const float d = full - s;
    const float w = vexo::load_f32(rdram, vol + volume::rec::width);
    const float strength = w > d ? d / w : full;

    // A box reports its stored direction, and the other shapes report the point itself. The raw
    // vector is written first and rescaled to length unit only when its norm is nonzero, so a zero
    // vector stays as written.
    Vec3 v = shape == volume::shape::box ? math::load_vec3(rdram, vol + volume::rec::direction) : Vec3{x, y, z};
    math::store_vec3(rdram, dir_out, v);
    const float n = math::call_sqrtf(rdram, ctx, (v.y * v.y + v.x * v.x) + v.z * v.z);
    if (n != 0.0f) {
        const float k = vexo::load_f32(rdram, constant::unit) / n;
        v = {v.x * k, v.y * k, v.z * k};
        math::store_vec3(rdram, dir_out, v);
    }
    vexo::store_f32(rdram, strength_out, strength);
    vexo::return_s32(ctx, 1);
}

// a0 volume: f0 = the wave table's entry at the volume's phase and the frame counter.
GAME_FUNCTION(coll_volume_wave) {
    // The phase byte offsets the counter by (b % 7) * 16 + 16, and the sum is taken mod
    // wave_period. For example, b = 9 and counter 100 give 48 + 100 = 148, and 148 % 90 = 58.
    const std::uint32_t b = vexo::load_u8(rdram, vexo::arg_u32(ctx, 0) + volume::rec::phase);
    const auto sum = static_cast<std::int32_t>((b % 7) * 16 + 16 + vexo::load_u32(rdram, volume::frame_counter));
    const std::int32_t index = abi::div_s32_unguarded(sum, static_cast<std::int32_t>(volume::wave_period)).remainder;
    math::return_f32(ctx, static_cast<float>(wave(rdram, static_cast<std::uint32_t>(index))));
}

// v0 = bit 0 of the wave table's entry at the frame counter.
GAME_FUNCTION(wave_blink_bit) {
    // The counter is reduced mod wave_period without a phase offset. Only bit 0 of the signed
    // entry is returned.
    vexo::return_s32(ctx, wave(rdram, vexo::load_u32(rdram, volume::frame_counter) % volume::wave_period) & 1);
}

}  // namespace game
