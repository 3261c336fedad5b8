// Vector and turning steps shared by the steering models of effect elements.

#include "fx_steering_turn.hpp"

#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_steering_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::fx_steering {

namespace {
namespace el = effect::element;
constexpr std::uint32_t matrix_bytes = 64;
constexpr std::uint32_t sound_follow_none = 0xFFFFFFFF;
}  // namespace

// Puts the record in the first argument register, calls the game function, then reads its float
// result from FPR 0.
float call_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t record) {
    abi::call(rdram, ctx, function, {record});
    return vexo::fpr_f32(ctx, 0);
}

math::Vec3 sub(math::Vec3 a, math::Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

math::Vec3 scale(math::Vec3 v, float k) { return {v.x * k, v.y * k, v.z * k}; }

float dot(math::Vec3 a, math::Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The square root goes through the game's own sqrtf rather than the host library.
float length(std::uint8_t* rdram, MipsContext* ctx, math::Vec3 v) {
    return math::call_sqrtf(rdram, ctx, dot(v, v));
}

// A zero vector is returned unchanged, which avoids dividing by zero. For example, v = (3, 0, 4)
// with to_length 10 has length 5, so it is scaled by 2 to (6, 0, 8).
math::Vec3 unit(std::uint8_t* rdram, MipsContext* ctx, math::Vec3 v, float to_length) {
    const float current = length(rdram, ctx, v);
    if (current == 0.0f) return v;
    return scale(v, to_length / current);
}

void quat_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, math::Vec3 direction) {
    // The direction is written to stack space because math_quat_from_dir takes the vector's
    // address, not its value.
    abi::StackFrame frame(ctx, math::vec3_bytes);
    math::store_vec3(rdram, frame.at(0), direction);
    abi::call(rdram, ctx, math_quat_from_dir, {out, frame.at(0)});
}

math::Vec3 rotate_forward(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t q, float forward) {
    // One frame holds three things in order: the matrix built from q, the point (0, 0, forward),
    // and the turned result that is read back.
    abi::StackFrame frame(ctx, matrix_bytes + 2 * math::vec3_bytes);
    const std::uint32_t matrix = frame.at(0);
    const std::uint32_t point = frame.at(matrix_bytes);
    const std::uint32_t turned = frame.at(matrix_bytes + math::vec3_bytes);
    abi::call(rdram, ctx, math_quat_to_mtx, {q, matrix});
    math::store_vec3(rdram, point, {0.0f, 0.0f, forward});
    abi::call(rdram, ctx, math_mtx_xform_point, {matrix, point, turned});
    return math::load_vec3(rdram, turned);
}

math::Vec3 turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t q_from, std::uint32_t q_to, float fraction,
                float forward) {
    abi::StackFrame frame(ctx, math::quat_bytes);
    // The blended quaternion goes into stack space. The fraction travels as raw float bits in an
    // integer argument slot.
    abi::call(rdram, ctx, math_quat_slerp, {frame.at(0), math::bits(fraction), q_from, q_to});
    return rotate_forward(rdram, ctx, frame.at(0), forward);
}

void keep_loop_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint16_t sound_id) {
    const std::uint32_t node = vexo::load_u32(rdram, element + el::loop_sound);
    // When no node is attached, the code skips the release step and goes straight to starting the
    // sound.
    if (node != 0) {
        const bool same = vexo::load_u32(rdram, node + node_sound_id) == sound_id;
        const bool active = vexo::load_s32(rdram, node + node_handle) != -1;
        if (same && active) return;
        // The old node is handed to fx_helper_a before a new one is started, so the element never
        // holds two loop nodes.
        abi::call(rdram, ctx, fx_helper_a, {element});
    }
    const std::uint32_t sound_list = abi::call(rdram, ctx, snd_state_addr, {});
    const std::uint32_t position = element + el::position;
    // The element's position address is passed twice, and the returned node is stored on the
    // element for the next call to check.
    const std::uint32_t started =
        abi::call(rdram, ctx, snd_list_add, {sound_list, sound_id, position, position, sound_follow_none});
    vexo::store_u32(rdram, element + el::loop_sound, started);
}

}  // namespace game::fx_steering
