// The player's eye orientation and eye transform, built from the record's angle fields: a
// roll, a pitch and a heading sum, each turned into a quaternion about its axis.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;

// Angle factor k of player_orient_quat; each angle is multiplied by it before its sine and cosine.
constexpr std::uint32_t orient_angle_scale = 0x800FE0C8;
// Lower bound of the eye height in obj_build_transform.
constexpr std::uint32_t lowest_eye_height = 0x800FE0CC;
// Angle factor k of obj_build_transform.
constexpr std::uint32_t transform_angle_scale = 0x800FE0D0;

// One 4x4 matrix of floats.
constexpr std::uint32_t matrix_bytes = 64;

// Field order matches the 16 bytes that store_quat writes, with w last.
struct Quat {
    float x, y, z, w;
};

void store_quat(std::uint8_t* rdram, std::uint32_t at, Quat q) {
    vexo::store_f32(rdram, at, q.x);
    vexo::store_f32(rdram, at + 4, q.y);
    vexo::store_f32(rdram, at + 8, q.z);
    vexo::store_f32(rdram, at + 12, q.w);
}

float field(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t offset) {
    return load_f32(rdram, record + offset);
}

// The three axis quaternions of the record's angle sums, each angle scaled by k. The game
// evaluates them in the order roll, pitch, heading.
struct AxisTurns {
    Quat roll;
    Quat pitch;
    Quat heading;
};

// Roll is roll_decay plus settle_value, pitch is pitch_decay plus view_pitch less timer_source,
// heading is the sum of three fields. Each quaternion holds the sine in its axis component (roll
// z, pitch x, heading y) and the cosine in w.
AxisTurns axis_turns(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, float k) {
    const float roll = field(rdram, record, bigrec::roll_decay) + field(rdram, record, bigrec::settle_value);
    const float pitch = field(rdram, record, bigrec::pitch_decay) + field(rdram, record, bigrec::view_pitch) -
                        field(rdram, record, bigrec::timer_source);
    const float heading = field(rdram, record, bigrec::heading) + field(rdram, record, bigrec::pending_yaw) +
                          field(rdram, record, bigrec::heading_decay);
    AxisTurns turns{};
    const float rs = math::call_sinf(rdram, ctx, k * roll);
    turns.roll = {0.0f, 0.0f, rs, math::call_cosf(rdram, ctx, k * roll)};
    const float ps = math::call_sinf(rdram, ctx, k * pitch);
    turns.pitch = {ps, 0.0f, 0.0f, math::call_cosf(rdram, ctx, k * pitch)};
    const float hs = math::call_sinf(rdram, ctx, k * heading);
    turns.heading = {0.0f, hs, 0.0f, math::call_cosf(rdram, ctx, k * heading)};
    return turns;
}

// Writes the product of the quaternions at a and b to out, all addresses in game memory.
void quat_mul(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, std::uint32_t a, std::uint32_t b) {
    abi::call(rdram, ctx, math_quat_mul, {out, a, b});
}

}  // namespace

// a0 player record, a1 result quaternion: body x heading x pitch x roll.
GAME_FUNCTION(player_orient_quat) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const AxisTurns turns = axis_turns(rdram, ctx, record, load_f32(rdram, orient_angle_scale));

    // The quaternions go on the game stack because math_quat_mul works on game addresses.
    abi::StackFrame frame(ctx, 5 * math::quat_bytes);
    const std::uint32_t roll = frame.at(0);
    const std::uint32_t pitch = frame.at(math::quat_bytes);
    const std::uint32_t heading = frame.at(2 * math::quat_bytes);
    const std::uint32_t first = frame.at(3 * math::quat_bytes);
    const std::uint32_t second = frame.at(4 * math::quat_bytes);
    store_quat(rdram, roll, turns.roll);
    store_quat(rdram, pitch, turns.pitch);
    store_quat(rdram, heading, turns.heading);
    // Pitch times heading first, then that times the body quaternion in the record, then roll
    // times the result.
    quat_mul(rdram, ctx, first, pitch, heading);
    quat_mul(rdram, ctx, second, first, record + bigrec::orient);
    quat_mul(rdram, ctx, out, roll, second);
}

// a0 player record, a1 result matrix: the eye orientation, raised by the eye height, turned
// by the body and moved to the eye point.
GAME_FUNCTION(obj_build_transform) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);

    // Eye height is smoothed_value plus the eye offset's y less view_offset, clamped up to the
    // lowest height.
    float eye_height = field(rdram, record, bigrec::smoothed_value) + field(rdram, record, bigrec::eye_offset + 4) -
                       field(rdram, record, bigrec::view_offset);
    const float lowest = load_f32(rdram, lowest_eye_height);
    if (eye_height < lowest) eye_height = lowest;
    const float eye_x = field(rdram, record, bigrec::pos) + field(rdram, record, bigrec::eye_offset);
    // The eye point's y is the position alone; the height enters through the raise matrix instead.
    const float eye_y = field(rdram, record, bigrec::pos + 4);
    const float eye_z = field(rdram, record, bigrec::pos + 8) + field(rdram, record, bigrec::eye_offset + 8);

    const AxisTurns turns = axis_turns(rdram, ctx, record, load_f32(rdram, transform_angle_scale));

    abi::StackFrame frame(ctx, 5 * math::quat_bytes + 6 * matrix_bytes);
    const std::uint32_t roll = frame.at(0);
    const std::uint32_t pitch = frame.at(math::quat_bytes);
    const std::uint32_t heading = frame.at(2 * math::quat_bytes);
    const std::uint32_t first = frame.at(3 * math::quat_bytes);
    const std::uint32_t orientation = frame.at(4 * math::quat_bytes);
    const std::uint32_t matrices = frame.at(5 * math::quat_bytes);
    const std::uint32_t rotation = matrices;
    const std::uint32_t raise = matrices + matrix_bytes;
    const std::uint32_t body = matrices + 2 * matrix_bytes;
    const std::uint32_t place = matrices + 3 * matrix_bytes;
    const std::uint32_t product_a = matrices + 4 * matrix_bytes;
    const std::uint32_t product_b = matrices + 5 * matrix_bytes;

    store_quat(rdram, roll, turns.roll);
    store_quat(rdram, pitch, turns.pitch);
    store_quat(rdram, heading, turns.heading);
    quat_mul(rdram, ctx, first, pitch, heading);
    // Here the orientation is roll times (pitch times heading) without the body quaternion, which
    // is applied as its own matrix.
    quat_mul(rdram, ctx, orientation, roll, first);

    abi::call(rdram, ctx, math_quat_to_mtx, {orientation, rotation});
    // math::bits passes the float bit patterns as integer arguments.
    abi::call(rdram, ctx, math_mtx_translation, {raise, 0, math::bits(eye_height), 0});
    abi::call(rdram, ctx, math_quat_to_mtx, {record + bigrec::orient, body});
    abi::call(rdram, ctx, math_mtx_translation, {place, math::bits(eye_x), math::bits(eye_y), math::bits(eye_z)});
    // The chain multiplies rotation by raise, then by body, then by place, each product written to
    // the first argument.
    abi::call(rdram, ctx, math_mtx_build_b, {product_a, rotation, raise});
    abi::call(rdram, ctx, math_mtx_build_b, {product_b, product_a, body});
    abi::call(rdram, ctx, math_mtx_build_b, {out, product_b, place});
}

}  // namespace game
