// The tracking model of effect elements: a fixed share of the turn toward the target's
// position every frame.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "fx_element_records.hpp"
#include "fx_steering_records.hpp"
#include "fx_steering_turn.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 element: without a target nothing changes.
GAME_FUNCTION(fx_steer_track) {
    namespace fs = fx_steering;
    namespace el = effect::element;
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = vexo::load_u32(rdram, element + el::target);
    // Without a target it returns before acceleration too.
    if (target == 0) return;
    const math::Vec3 position = math::load_vec3(rdram, element + el::position);
    const float speed = fs::length(rdram, ctx, math::load_vec3(rdram, element + el::velocity));
    abi::StackFrame frame(ctx, 2 * math::quat_bytes);
    const std::uint32_t q_from = frame.at(0);
    const std::uint32_t q_to = frame.at(math::quat_bytes);
    // Aims at the target's object position with no height offset.
    const math::Vec3 to_target = fs::sub(math::load_vec3(rdram, target + object::position), position);
    fs::quat_of(rdram, ctx, q_to, fs::unit(rdram, ctx, to_target, vexo::load_f32(rdram, fs::tracker::goal_length)));
    fs::quat_of(rdram, ctx, q_from, math::load_vec3(rdram, element + el::direction));
    // The same constant serves as both the turn share and the forward argument of the turn.
    const float k = vexo::load_f32(rdram, fs::tracker::turn);
    const math::Vec3 turned = fs::turn(rdram, ctx, q_from, q_to, k, k);
    math::store_vec3(rdram, element + el::direction, turned);
    // The new velocity keeps the old speed along the turned direction.
    math::store_vec3(rdram, element + el::velocity, fs::scale(turned, speed));
    abi::call(rdram, ctx, fx_element_accelerate, {element});
}

}  // namespace game
