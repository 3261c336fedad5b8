// Per-frame steering of effect elements: the model by effect id, and the generic homing that
// turns an element toward its target by at most its entry's turn rate.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "fx_element_records.hpp"
#include "fx_steering_records.hpp"
#include "fx_system_records.hpp"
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
namespace en = effect::entry;

// A player that is busy gets aimed at another height of its body.
bool aimed_high(const std::uint8_t* rdram, std::uint32_t target) {
    // Only an actor carrying player flags qualifies. It counts as busy when its second factor is
    // non-zero or its state is either of the two busy states.
    if (vexo::load_u8(rdram, target + object::record_class) != fs::kind_actor) return false;
    if ((vexo::load_u32(rdram, target + object::flags) & fs::player_flags) == 0) return false;
    const std::int32_t state = vexo::load_s32(rdram, target + bigrec::player_state);
    return vexo::load_u32(rdram, target + bigrec::second_factor) != 0 || state == fs::busy_state_a ||
           state == fs::busy_state_b;
}

Vec3 homing_aim_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target) {
    Vec3 p = math::load_vec3(rdram, target + object::position);
    // The aim point is the target's position raised by its kind value, then by util_1361 times the
    // busy or normal height constant.
    p.y += fs::call_f0(rdram, ctx, obj_kind_value, target);
    const float c = vexo::load_f32(rdram, aimed_high(rdram, target) ? fs::homing::busy_height : fs::homing::height);
    p.y += fs::call_f0(rdram, ctx, util_1361, target) * c;
    return p;
}

void home_in(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t target, float turn_rate) {
    const Vec3 position = math::load_vec3(rdram, element + el::position);
    const Vec3 direction = math::load_vec3(rdram, element + el::direction);
    const float speed = fs::length(rdram, ctx, math::load_vec3(rdram, element + el::velocity));
    const Vec3 aim = homing_aim_point(rdram, ctx, target);

    abi::StackFrame frame(ctx, 2 * math::quat_bytes);
    const std::uint32_t q_from = frame.at(0);
    const std::uint32_t q_to = frame.at(math::quat_bytes);
    const Vec3 d = fs::unit(rdram, ctx, fs::sub(aim, position), vexo::load_f32(rdram, fs::homing::goal_length));
    fs::quat_of(rdram, ctx, q_to, d);
    fs::quat_of(rdram, ctx, q_from, direction);
    const Vec3 u = fs::unit(rdram, ctx, direction, vexo::load_f32(rdram, fs::homing::direction_length));
    const float angle = math::call_arccos(rdram, ctx, fs::dot(u, d));
    const float most = turn_rate * vexo::load_f32(rdram, fs::homing::rate_scale);
    // The allowed turn is turn_rate * rate_scale. When it is less than the angle, the share is
    // allowed / angle, so 0.1 against 0.4 gives 0.25. Otherwise the full_turn constant is used.
    const float fraction = most < angle ? most / angle : vexo::load_f32(rdram, fs::homing::full_turn);
    const Vec3 turned =
        fs::turn(rdram, ctx, q_from, q_to, fraction, vexo::load_f32(rdram, fs::homing::forward));
    math::store_vec3(rdram, element + el::direction, turned);
    math::store_vec3(rdram, element + el::velocity, fs::scale(turned, speed));
}

void steer_generic(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    const std::uint32_t target = vexo::load_u32(rdram, element + el::target);
    const std::uint32_t entry = vexo::load_u32(rdram, element + el::definition);
    // Homing runs only with a target, the entry's homing flag, and a non-zero signed turn rate.
    const std::int16_t turn_rate = vexo::load_s16(rdram, entry + en::steering_word);
    const bool homing = (vexo::load_u32(rdram, entry + en::flags) & fs::entry_homing) != 0;
    if (target != 0 && homing && turn_rate != 0) home_in(rdram, ctx, element, target, static_cast<float>(turn_rate));

    // Flags are read after homing. Acceleration and wobble each run unless their own flag bit is
    // set, whether or not the element homed.
    const std::uint32_t flags = vexo::load_u32(rdram, element + el::flags);
    if ((flags & fs::no_acceleration) == 0) abi::call(rdram, ctx, fx_element_accelerate, {element});
    if ((flags & fs::no_wobble) == 0) abi::call(rdram, ctx, fx_element_wobble, {element, math::bits(1.0f)});
}

}  // namespace

// a0 element: steers it by the model of its effect id.
GAME_FUNCTION(fx_element_steer) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    // The special models do their own acceleration and return. The tracker's model never calls
    // wobble, and every other id gets the generic steering.
    switch (vexo::load_u16(rdram, element + el::effect_id)) {
        case fs::id_returning_weapon:
            abi::call(rdram, ctx, fx_steer_return, {element});
            return;
        case fs::id_seeker_a:
        case fs::id_seeker_b:
        case fs::id_seeker_c:
        case fs::id_seeker_d:
            abi::call(rdram, ctx, fx_steer_seeker, {element});
            return;
        case fs::id_tracker:
            abi::call(rdram, ctx, fx_steer_track, {element});
            return;
        default:
            steer_generic(rdram, ctx, element);
    }
}

}  // namespace game
