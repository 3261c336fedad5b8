// The seeker model of effect elements: a humming shot that circles in on its target's aim
// point, turning harder the nearer it gets, and snaps onto it at close range.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_steering_records.hpp"
#include "fx_steering_turn.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using math::Vec3;
namespace fs = fx_steering;
namespace el = effect::element;
using fs::constant;

void stop_loop_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    const std::uint32_t node = vexo::load_u32(rdram, element + el::loop_sound);
    // Does nothing when no loop sound is held. Otherwise the node is removed from the sound
    // state's list and the field is cleared, so it is not removed twice.
    if (node == 0) return;
    abi::call(rdram, ctx, snd_list_remove, {abi::call(rdram, ctx, snd_state_addr, {}), node});
    vexo::store_u32(rdram, element + el::loop_sound, 0);
}

// The share of the turn toward the goal: the nearer, the larger.
float seeker_fraction(const std::uint8_t* rdram, float distance) {
    using namespace fs::seeker;
    // At or beyond full_turn_distance, the share is the fixed turn_far. Nearer, it is turn_nearest
    // minus factor * scale * (distance beyond turn_base_distance). Anything closer than the base
    // distance gets turn_nearest itself.
    if (distance >= constant(rdram, full_turn_distance)) return constant(rdram, turn_far);
    float beyond = distance - constant(rdram, turn_base_distance);
    if (beyond < 0.0f) beyond = 0.0f;
    return constant(rdram, turn_nearest) - constant(rdram, turn_factor) * beyond * constant(rdram, turn_scale);
}

// Turns the element toward its target; false when it snapped onto it at close range.
bool seek(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t target) {
    using namespace fs::seeker;
    const Vec3 position = math::load_vec3(rdram, element + el::position);
    const float speed = fs::length(rdram, ctx, math::load_vec3(rdram, element + el::velocity));
    abi::StackFrame frame(ctx, 2 * math::quat_bytes);
    const std::uint32_t q_from = frame.at(0);
    const std::uint32_t q_to = frame.at(math::quat_bytes);
    fs::quat_of(rdram, ctx, q_from, math::load_vec3(rdram, element + el::direction));
    Vec3 aim = math::load_vec3(rdram, target + fs::aim_point);
    float distance = fs::length(rdram, ctx, fs::sub(aim, position));
    // Within close_distance the heading snaps onto the line to the aim point and keeps its speed.
    // Returning false makes the caller skip acceleration and wobble.
    if (distance < constant(rdram, close_distance)) {
        fs::quat_of(rdram, ctx, q_to, fs::sub(aim, position));
        const Vec3 snapped = fs::rotate_forward(rdram, ctx, q_to, constant(rdram, snap_forward));
        math::store_vec3(rdram, element + el::direction, snapped);
        math::store_vec3(rdram, element + el::velocity, fs::scale(snapped, speed));
        return false;
    }
    // Beyond far_distance the aim point is raised by close_distance, and the distance is
    // recomputed so the turn share uses the raised point.
    if (distance > constant(rdram, far_distance)) {
        aim.y += constant(rdram, close_distance);
        distance = fs::length(rdram, ctx, fs::sub(aim, position));
    }
    fs::quat_of(rdram, ctx, q_to, fs::unit(rdram, ctx, fs::sub(aim, position), constant(rdram, goal_length)));
    const float fraction = seeker_fraction(rdram, distance);
    abi::call(rdram, ctx, math_quat_normalize, {q_to});
    abi::call(rdram, ctx, math_quat_normalize, {q_from});
    const Vec3 turned = fs::turn(rdram, ctx, q_from, q_to, fraction, constant(rdram, forward));
    math::store_vec3(rdram, element + el::direction, turned);
    math::store_vec3(rdram, element + el::velocity, fs::scale(turned, speed));
    return true;
}

}  // namespace

// a0 element (ids 48, 49, 50, 4004).
GAME_FUNCTION(fx_steer_seeker) {
    using namespace fs::seeker;
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    // An element riding its target loses its loop sound and is not steered, accelerated or
    // wobbled.
    if ((vexo::load_u32(rdram, element + el::flags) & el::flag_rides_target) != 0) {
        stop_loop_sound(rdram, ctx, element);
        return;
    }
    // The loop sound is kept only while the lifetime is above sound_lifetime.
    if (static_cast<float>(vexo::load_s16(rdram, element + el::lifetime)) > constant(rdram, sound_lifetime))
        fs::keep_loop_sound(rdram, ctx, element, fs::sound_seeker_loop);
    const std::uint32_t target = vexo::load_u32(rdram, element + el::target);
    // Seeking happens only with a target and once the age passes start_age. A snap returns before
    // acceleration.
    if (target != 0 && vexo::load_f32(rdram, element + el::age) > constant(rdram, start_age) &&
        !seek(rdram, ctx, element, target))
        return;
    abi::call(rdram, ctx, fx_element_accelerate, {element});
    abi::call(rdram, ctx, fx_element_wobble, {element, math::bits(1.0f)});
}

}  // namespace game
