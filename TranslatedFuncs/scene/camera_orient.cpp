// A camera's orientation: the quaternions of its pitch, yaw and roll over its base
// orientation and the camera-to-world matrix, shaken by its own and the camera set's shake
// sources; inside a running sequence the sequence's roll replaces shake and jitter.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_calls.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "shake_set_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using camera_calls::bits;
using camera_calls::f32_at;

// These game-data f32 scales multiply each angle before its sine and cosine: the first on the free
// path, the second inside a sequence.
constexpr std::uint32_t half_angle_scale = 0x800FB494;           // f32
constexpr std::uint32_t sequence_half_angle_scale = 0x800FB498;  // f32

constexpr std::uint32_t quat = math::quat_bytes;
constexpr std::uint32_t matrix = 64;

// The routine's locals on the game stack.
namespace frame {
constexpr std::uint32_t jitter = 0x00;        // f32 x 3
constexpr std::uint32_t shake = 0x10;         // f32 x 3
constexpr std::uint32_t shake_turned = 0x20;  // f32 x 3
constexpr std::uint32_t q_roll = 0x30;
constexpr std::uint32_t q_pitch = q_roll + quat;
constexpr std::uint32_t q_yaw = q_pitch + quat;
constexpr std::uint32_t q_pitch_yaw = q_yaw + quat;
constexpr std::uint32_t q_full = q_pitch_yaw + quat;
constexpr std::uint32_t m_turn = q_full + quat;
constexpr std::uint32_t m_lift = m_turn + matrix;
constexpr std::uint32_t m_base = m_lift + matrix;
constexpr std::uint32_t m_a = m_base + matrix;
constexpr std::uint32_t m_b = m_a + matrix;
constexpr std::uint32_t size = m_b + matrix;
}  // namespace frame

// The field order pitch, roll, yaw matches the brace initialisation in view_camera_orient.
struct Angles {
    float pitch;
    float roll;
    float yaw;
};

// Stores four consecutive f32 in x, y, z, w order.
void store_quat(std::uint8_t* rdram, std::uint32_t at, float x, float y, float z, float w) {
    vexo::store_f32(rdram, at, x);
    vexo::store_f32(rdram, at + 4, y);
    vexo::store_f32(rdram, at + 8, z);
    vexo::store_f32(rdram, at + 12, w);
}

// Roll, pitch and yaw quaternions of the half angles (angle × scale), and their product
// pitch × yaw.
void build_quaternions(std::uint8_t* rdram, MipsContext* ctx, const abi::StackFrame& f, const Angles& a, float scale) {
    // Each quaternion turns about one axis: roll puts its sine in z, pitch in x and yaw in y, with
    // the cosine in w. The combined pitch-yaw result goes to q_pitch_yaw.
    const float r = a.roll * scale;
    store_quat(rdram, f.at(frame::q_roll), 0.0f, 0.0f, camera_calls::noted_sinf(rdram, ctx, r),
               math::call_cosf(rdram, ctx, r));
    const float p = a.pitch * scale;
    store_quat(rdram, f.at(frame::q_pitch), camera_calls::noted_sinf(rdram, ctx, p), 0.0f, 0.0f,
               math::call_cosf(rdram, ctx, p));
    const float y = a.yaw * scale;
    store_quat(rdram, f.at(frame::q_yaw), 0.0f, camera_calls::noted_sinf(rdram, ctx, y), 0.0f,
               math::call_cosf(rdram, ctx, y));
    abi::call(rdram, ctx, math_quat_mul, {f.at(frame::q_pitch_yaw), f.at(frame::q_pitch), f.at(frame::q_yaw)});
}

// The point's three floats are passed as raw words, along with the address of the shared sum.
void apply_source(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t source, std::uint32_t point, std::uint32_t sum) {
    abi::call(rdram, ctx, shake_source_apply,
              {source, vexo::load_u32(rdram, point), vexo::load_u32(rdram, point + 4), vexo::load_u32(rdram, point + 8),
               sum});
}

// The shake offset at the camera, from its own source and, for cameras other than the main
// one, from every active source of the camera set; the own channels step once here.
void gather_shake(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, std::uint32_t sum) {
    // The camera's own source is applied first, then its three shake channels are stepped. Only
    // after that does the main camera return early.
    apply_source(rdram, ctx, cam + camera::shake_source, cam + camera::shake_position, sum);
    for (std::uint32_t i = 0; i < 3; ++i) {
        abi::call(rdram, ctx, view_helper_b, {cam + camera::shake_channels + camera::shake::channel_size * i});
    }
    if (cam == camera::main_camera) return;
    for (std::uint32_t s = vexo::load_u32(rdram, camera_set::shakes::active_head_word); s != 0;
         s = vexo::load_u32(rdram, s + camera::shake::source_next)) {
        apply_source(rdram, ctx, s, cam + camera::position, sum);
    }
}

void orient_free(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, const abi::StackFrame& f, Angles& a) {
    // Jitter adds to pitch and roll before the quaternions are built. Its middle word is not an
    // angle: it is added to the height of the final translation.
    const std::uint32_t jitter = f.at(frame::jitter);
    abi::call(rdram, ctx, view_zone_jitter, {cam, jitter});
    a.pitch += f32_at(rdram, jitter);
    a.roll += f32_at(rdram, jitter + 8);
    build_quaternions(rdram, ctx, f, a, f32_at(rdram, half_angle_scale));

    // The kept orientation is pitch-yaw over the base orientation, and the full orientation adds
    // roll. q_full combines roll and pitch-yaw without the base and feeds m_turn.
    abi::call(rdram, ctx, math_quat_mul,
              {cam + camera::orientation, f.at(frame::q_pitch_yaw), cam + camera::base_orientation});
    abi::call(rdram, ctx, math_quat_mul,
              {cam + camera::full_orientation, f.at(frame::q_roll), cam + camera::orientation});
    abi::call(rdram, ctx, math_quat_mul, {f.at(frame::q_full), f.at(frame::q_roll), f.at(frame::q_pitch_yaw)});
    abi::call(rdram, ctx, math_quat_to_mtx, {f.at(frame::q_full), f.at(frame::m_turn)});
    // m_lift is a translation by the eye height on y alone.
    abi::call(rdram, ctx, math_mtx_translation,
              {f.at(frame::m_lift), 0, vexo::load_u32(rdram, cam + camera::eye_height), 0});
    abi::call(rdram, ctx, math_quat_to_mtx, {cam + camera::base_orientation, f.at(frame::m_base)});

    const std::uint32_t shake = f.at(frame::shake);
    // The sum starts at zero because every source adds into it.
    math::store_vec3(rdram, shake, {0.0f, 0.0f, 0.0f});
    gather_shake(rdram, ctx, cam, shake);
    // The shake offset is transformed through the matrix built from turn and base before it is
    // added to the body position.
    abi::call(rdram, ctx, math_mtx_build_b, {f.at(frame::m_a), f.at(frame::m_turn), f.at(frame::m_base)});
    abi::call(rdram, ctx, math_mtx_xform_point, {f.at(frame::m_a), shake, f.at(frame::shake_turned)});
    const math::Vec3 turned = math::load_vec3(rdram, f.at(frame::shake_turned));
    const math::Vec3 body = math::load_vec3(rdram, cam + camera::position);

    // camera_to_world is built from turn, lift and base, then from a translation to the body
    // position plus the turned shake and the jitter height.
    abi::call(rdram, ctx, math_mtx_build_b, {f.at(frame::m_a), f.at(frame::m_turn), f.at(frame::m_lift)});
    abi::call(rdram, ctx, math_mtx_build_b, {f.at(frame::m_b), f.at(frame::m_a), f.at(frame::m_base)});
    abi::call(rdram, ctx, math_mtx_translation,
              {f.at(frame::m_a), bits(body.x + turned.x), bits(body.y + f32_at(rdram, jitter + 4) + turned.y),
               bits(body.z + turned.z)});
    abi::call(rdram, ctx, math_mtx_build_b, {cam + camera::camera_to_world, f.at(frame::m_b), f.at(frame::m_a)});
}

void orient_in_sequence(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, const abi::StackFrame& f,
                        const Angles& a) {
    // Inside a sequence there is no jitter or shake. The base orientation is not combined: the
    // orientation is the plain pitch-yaw quaternion, copied word by word.
    build_quaternions(rdram, ctx, f, a, f32_at(rdram, sequence_half_angle_scale));
    for (std::uint32_t word = 0; word < quat; word += 4) {
        vexo::store_u32(rdram, cam + camera::orientation + word,
                        vexo::load_u32(rdram, f.at(frame::q_pitch_yaw) + word));
    }
    abi::call(rdram, ctx, math_quat_mul,
              {cam + camera::full_orientation, f.at(frame::q_roll), cam + camera::orientation});
    abi::call(rdram, ctx, math_quat_to_mtx, {f.at(frame::q_pitch_yaw), f.at(frame::m_turn)});
    const math::Vec3 body = math::load_vec3(rdram, cam + camera::position);
    abi::call(rdram, ctx, math_mtx_translation, {f.at(frame::m_a), bits(body.x), bits(body.y), bits(body.z)});
    abi::call(rdram, ctx, math_mtx_build_b, {cam + camera::camera_to_world, f.at(frame::m_turn), f.at(frame::m_a)});
    // The sequence's value, returned in f0, is negated and applied as a z rotation over the
    // finished matrix.
    const float roll = camera_calls::call_f0(rdram, ctx, current_rec_value_b, {});
    abi::call(rdram, ctx, math_mtx_prerotate_z, {cam + camera::camera_to_world, bits(-roll)});
}

}  // namespace

// a0 camera: its orientation quaternions and camera-to-world matrix, once it has been updated.
GAME_FUNCTION(view_camera_orient) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    // A camera whose updated word is 0 is left untouched.
    if (vexo::load_u32(rdram, cam + camera::updated) == 0) return;
    Angles a{f32_at(rdram, cam + camera::pitch), f32_at(rdram, cam + camera::roll),
             f32_at(rdram, cam + camera::yaw) + f32_at(rdram, cam + camera::yaw_extra)};
    const abi::StackFrame f(ctx, frame::size);
    // A nonzero result from float_helper_1257 selects the sequence path.
    if (abi::call(rdram, ctx, float_helper_1257, {}) == 0) {
        orient_free(rdram, ctx, cam, f, a);
    } else {
        orient_in_sequence(rdram, ctx, cam, f, a);
    }
    // On the free path, pitch_used and roll_used hold the angles after jitter was added.
    vexo::store_f32(rdram, cam + camera::pitch_used, a.pitch);
    vexo::store_f32(rdram, cam + camera::roll_used, a.roll);
    vexo::store_f32(rdram, cam + camera::yaw_used, f32_at(rdram, cam + camera::yaw));
}

}  // namespace game
