// The returning-weapon model of effect elements: after its outbound time the weapon turns
// back toward its thrower and is caught at the catch point of the thrower's large record.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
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

// When the large record's current kind equals this value, a catch also stores the caught value
// into word_64c.
constexpr std::int32_t current_type_caught_value = 1;

// A point given in the thrower's frame, in world space.
Vec3 thrower_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large, Vec3 local) {
    // The local point goes into a temporary stack slot, is transformed there in place by the large
    // record, and is read back.
    abi::StackFrame frame(ctx, math::vec3_bytes);
    math::store_vec3(rdram, frame.at(0), local);
    abi::call(rdram, ctx, bigrec_xform_point, {large, frame.at(0)});
    return math::load_vec3(rdram, frame.at(0));
}

void catch_weapon(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t large, Vec3 at) {
    // A caught weapon is placed on the catch point and its lifetime set to 1. The thrower's large
    // record gets its effect-end flag and the catch sound plays.
    math::store_vec3(rdram, element + el::position, at);
    vexo::store_u16(rdram, element + el::lifetime, 1);
    vexo::store_u32(rdram, large + bigrec::effect_end_flag, 1);
    abi::call(rdram, ctx, snd_req_server_a_ex, {fs::sound_weapon_caught});
    if (vexo::load_s32(rdram, large + bigrec::cur_kind) == current_type_caught_value)
        vexo::store_f32(rdram, large + bigrec::word_64c, constant(rdram, fs::weapon::caught_value));
}

// Turns the weapon toward its thrower; false when it was caught. A weapon without a thrower,
// or whose thrower has no large record, keeps its course.
bool fly_back(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    using namespace fs::weapon;
    const std::uint32_t thrower = vexo::load_u32(rdram, element + el::owner);
    if (thrower == 0) return true;
    const std::uint32_t large = vexo::load_u32(rdram, thrower + object::linked_object);
    if (large == 0) return true;
    const Vec3 position = math::load_vec3(rdram, element + el::position);
    const Vec3 direction = math::load_vec3(rdram, element + el::direction);
    // The current speed is kept so the turned velocity has the same magnitude.
    const float speed = fs::length(rdram, ctx, math::load_vec3(rdram, element + el::velocity));
    abi::StackFrame frame(ctx, 2 * math::quat_bytes);
    const std::uint32_t q_from = frame.at(0);
    const std::uint32_t q_to = frame.at(math::quat_bytes);
    fs::quat_of(rdram, ctx, q_from, direction);

    const Vec3 catch_at = thrower_point(rdram, ctx, large, math::load_vec3(rdram, catch_point));
    const float distance = fs::length(rdram, ctx, fs::sub(catch_at, position));
    const float radius = constant(rdram, fs::weapon_catch_radius);
    Vec3 goal;
    // Within the radius plus the outer margin, the weapon is caught if it is inside radius *
    // inner_factor or its age is no longer below catch_age. Otherwise it heads straight for the
    // catch point.
    if (distance <= radius + constant(rdram, outer_margin)) {
        const bool outside_inner = distance >= radius * constant(rdram, inner_factor);
        if (!outside_inner || !(vexo::load_f32(rdram, element + el::age) < constant(rdram, catch_age))) {
            catch_weapon(rdram, ctx, element, large, catch_at);
            return false;
        }
        goal = fs::sub(catch_at, position);
    } else {
        // Farther out, it heads for a point behind the thrower. The point is built in the
        // thrower's frame, but its height is then replaced by the thrower's own height plus h.
        const float h = fs::call_f0(rdram, ctx, util_1361, thrower) * constant(rdram, height_factor);
        Vec3 behind = thrower_point(rdram, ctx, large, {constant(rdram, return_x), h, -radius});
        behind.y = vexo::load_f32(rdram, large + object::position + 4) + h;
        goal = fs::sub(behind, position);
    }

    const Vec3 d = fs::unit(rdram, ctx, goal, constant(rdram, goal_length));
    fs::quat_of(rdram, ctx, q_to, d);
    // Both quaternions are normalised before the turn.
    abi::call(rdram, ctx, math_quat_normalize, {q_to});
    abi::call(rdram, ctx, math_quat_normalize, {q_from});
    const Vec3 d2 = fs::unit(rdram, ctx, d, constant(rdram, angle_goal_length));
    const Vec3 u = fs::unit(rdram, ctx, direction, constant(rdram, angle_direction_length));
    // The angle between goal and heading picks the turn share: turn_small below small_angle, else
    // turn_large.
    const float angle = math::call_arccos(rdram, ctx, fs::dot(d2, u));
    const float fraction = constant(rdram, angle < constant(rdram, small_angle) ? turn_small : turn_large);
    const Vec3 turned = fs::turn(rdram, ctx, q_from, q_to, fraction, constant(rdram, forward));
    math::store_vec3(rdram, element + el::direction, turned);
    math::store_vec3(rdram, element + el::velocity, fs::scale(turned, speed));
    return true;
}

// The weapon flies at its fixed speed; old enough, it no longer hurts on contact.
void settle_speed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    using namespace fs::weapon;
    // Rescales the velocity to a fixed speed, overriding the speed fly_back kept. When the
    // components sum to zero, x is set to still_x before scaling.
    Vec3 v = fs::unit(rdram, ctx, math::load_vec3(rdram, element + el::velocity), constant(rdram, velocity_length));
    if (v.x + v.y + v.z == 0.0f) v.x = constant(rdram, still_x);
    math::store_vec3(rdram, element + el::velocity, fs::scale(v, constant(rdram, speed)));
    // From harmless_age on, response bytes 1 and 2 are cleared; byte 0 is kept.
    if (vexo::load_f32(rdram, element + el::age) >= constant(rdram, harmless_age)) {
        vexo::store_u8(rdram, element + el::responses + 1, 0);
        vexo::store_u8(rdram, element + el::responses + 2, 0);
    }
}

}  // namespace

// a0 element (id 60), owned by its thrower or by none.
GAME_FUNCTION(fx_steer_return) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    // During the outbound time only the loop sound is kept and there is no turning. After it, a
    // caught weapon returns at once and skips the speed, acceleration and wobble steps.
    if (vexo::load_f32(rdram, element + el::age) <= constant(rdram, fs::weapon_outbound_time)) {
        fs::keep_loop_sound(rdram, ctx, element, fs::sound_weapon_loop);
    } else if (!fly_back(rdram, ctx, element)) {
        return;
    }
    settle_speed(rdram, ctx, element);
    abi::call(rdram, ctx, fx_element_accelerate, {element});
    // The wobble factor 1.0 is passed as its float bit pattern.
    abi::call(rdram, ctx, fx_element_wobble, {element, math::bits(1.0f)});
}

}  // namespace game
