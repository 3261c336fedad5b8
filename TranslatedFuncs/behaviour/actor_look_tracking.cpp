// Look-tracking: an actor turns the joints of its model's look range toward its target,
// or toward the alert point while it is alerted, spreading the turn over the joints.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::bits;
using math::Vec3;

constexpr std::uint32_t load_name = 0x800FB9C0;
// Read as a double: the height from util_1361 is scaled by it before being added to the raised
// position height.
constexpr std::uint32_t eye_height_scale = 0x800FB9D8;  // f64
constexpr std::uint32_t yaw_low = 0x800FB9E0, yaw_high = 0x800FB9E4;
constexpr std::uint32_t pitch_low = 0x800FB9E8, pitch_high = 0x800FB9EC;
constexpr std::uint32_t turn_rate = 0x800FB9F0;
// In the alerted state this point is looked at instead of the target's eye, so an alerted actor
// can look without any target.
constexpr std::uint32_t alert_point = 0x80105940;

// Model record fields: the look range's first and last joint and its joint count.
constexpr std::uint32_t range_first = 0x18, range_last = 0x19, range_count = 0x1A;
// These are words on the actor and hold each joint's share of the turn, so the whole turn is the
// share times the joint count.
constexpr std::uint32_t look_yaw = 0x24, look_pitch = 0x28;  // f32, per joint
constexpr std::uint32_t state_flag_looks = 0x2;
constexpr std::int8_t alerted_state = 12;

float clamped(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// Gives the position raised by the object's height offset plus util_1361's f0 times the eye scale;
// x and z stay as they are.
Vec3 eye_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const Vec3 p = math::load_vec3(rdram, obj + object::position);
    const float raised = p.y + vexo::load_f32(rdram, obj + object::height_offset);
    abi::call(rdram, ctx, util_1361, {obj});
    const float height = vexo::fpr_f32(ctx, 0);
    return {p.x, static_cast<float>(raised + height * vexo::load_f64(rdram, eye_height_scale)), p.z};
}

// Moves the joints' shared total toward the target and spreads it again.
void approach_total(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field, float n, float target) {
    abi::StackFrame frame(ctx, 8);
    vexo::store_f32(rdram, frame.at(0), n * vexo::load_f32(rdram, field));
    abi::call(rdram, ctx, math_approach_ptr, {frame.at(0), bits(target), vexo::load_u32(rdram, turn_rate)});
    vexo::store_f32(rdram, field, vexo::load_f32(rdram, frame.at(0)) / n);
}

}  // namespace

// a2 a float (bits) added to the pitch target.
GAME_FUNCTION(actor_shared_a) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const float pitch_extra = math::float_arg(ctx, 2);
    const std::uint32_t key = vexo::load_u32(rdram, obj + object::model_item);
    const std::uint32_t item = abi::call(rdram, ctx, res_get,
                                         {key, key, vexo::load_u32(rdram, obj + object::model_item_size), 0, 0, 0, load_name, 1});
    // Without a model resource the function returns early and both stored shares keep their last
    // values.
    if (item == 0) return;
    const std::uint32_t model = abi::call(rdram, ctx, chunk_ptr, {vexo::load_u32(rdram, item), 0});
    // A first or last joint byte of -1 means the model has no look range.
    if (vexo::load_s8(rdram, model + range_last) == -1 || vexo::load_s8(rdram, model + range_first) == -1) return;
    const std::int8_t joints = vexo::load_s8(rdram, model + range_count);
    // Returning on zero joints keeps n from becoming a divisor of zero in approach_total.
    if (joints == 0) return;

    float yaw = 0.0f, pitch = 0.0f;
    const std::int8_t state = vexo::load_s8(rdram, actor + brain::current_id);
    const std::uint32_t target = vexo::load_u32(rdram, actor + brain::reference_object);
    // Looking needs the entry's look flag, nonzero hit points, and either a target or the alerted
    // state.
    const bool looks = (vexo::load_u32(rdram, actor + brain::entry_flags) & state_flag_looks) != 0 &&
                       vexo::load_s32(rdram, actor + brain::hit_points) != 0 && (target != 0 || state == alerted_state);
    if (looks) {
        const Vec3 eye = eye_of(rdram, ctx, obj);
        const Vec3 look = state == alerted_state ? math::load_vec3(rdram, alert_point) : eye_of(rdram, ctx, target);
        abi::call(rdram, ctx, obj_angle_to_point, {obj, bits(look.x), bits(look.y), bits(look.z)});
        // The angle in f0 is negated before it is clamped to the yaw limits.
        yaw = clamped(-vexo::fpr_f32(ctx, 0), vexo::load_f32(rdram, yaw_low), vexo::load_f32(rdram, yaw_high));
        abi::StackFrame frame(ctx, 0x10);
        math::store_vec3(rdram, frame.at(0), {look.x - eye.x, look.y - eye.y, look.z - eye.z});
        abi::call(rdram, ctx, math_vec_pitch_angle, {frame.at(0)});
        pitch = clamped(vexo::fpr_f32(ctx, 0), vexo::load_f32(rdram, pitch_low), vexo::load_f32(rdram, pitch_high));
    }
    // The extra pitch is added even when the actor is not looking. Then the yaw total relaxes
    // toward 0 and the pitch total toward the extra.
    pitch += pitch_extra;

    const float n = static_cast<float>(joints);
    approach_total(rdram, ctx, actor + look_yaw, n, yaw);
    approach_total(rdram, ctx, actor + look_pitch, n, pitch);
}

}  // namespace game
