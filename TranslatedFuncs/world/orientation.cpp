// Orientation quaternions (x, y, z, w) for drawing and effects: the tilt that stands an
// object on its normal, the drawing orientation chosen by class and floor, and the turn
// that points an emitted effect from its emission point at a target.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "brain_records.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;


namespace tilt {
// Addresses of f32 values in game memory, read with load_f32 on each call. up_length is the y of
// the vertical vector used when the object's class takes no ground normal.
constexpr std::uint32_t up_length = 0x800F9338;
constexpr std::uint32_t axis_length = 0x800F933C;
constexpr std::uint32_t half_angle = 0x800F9340;
}  // namespace tilt

namespace solve {
// A measured slope above the value at slope_clamp is replaced by the value at clamped_slope. Any
// other slope is multiplied by the f64 at slope_factor.
constexpr std::uint32_t slope_clamp = 0x800F9368;
constexpr std::uint32_t clamped_slope = 0x800F936C;
constexpr std::uint32_t slope_factor = 0x800F9370;  // f64
constexpr std::uint32_t blend = 0x800F9378;
constexpr std::uint32_t identity_w = 0x800F937C;
// Plane record handed to the slope measure.
constexpr std::uint32_t plane_point = 0x18;
// slope_orientation writes only the point at +0x18 and the 12-byte normal at +0x48, which ends at
// +0x54. plane_size reserves 0x58 bytes for the whole record.
constexpr std::uint32_t plane_normal = 0x48;
constexpr std::uint32_t plane_size = 0x58;
}  // namespace solve

namespace aim {
// These are the lengths of a +z forward vector. forward_owned is in the owner's local space and
// goes through its orientation matrix; forward_unowned is used as it stands, in world space.
constexpr std::uint32_t forward_owned = 0x800F9318;
constexpr std::uint32_t forward_unowned = 0x800F931C;
constexpr std::uint32_t identity_w = 0x800F9320;
constexpr std::uint32_t eye_factor_busy = 0x800F9324;
constexpr std::uint32_t eye_factor = 0x800F9328;
constexpr std::uint32_t direction_length = 0x800F932C;
constexpr std::uint32_t axis_length = 0x800F9330;
constexpr std::uint32_t half_angle = 0x800F9334;
constexpr std::uint32_t target = object::brain + brain::reference_object;
// eye_factor counts player states 11 and 12 as busy.
constexpr std::int32_t busy_state_a = 11;
constexpr std::int32_t busy_state_b = 12;
// Room for a 4×4 matrix of f32.
constexpr std::uint32_t matrix_size = 64;
}  // namespace aim

constexpr std::uint32_t player_object = 0x80164770;  // the object list record

// In obj_tilt_quat, classes from object::class_actor up to this value stand on their ground
// normal. Every other class uses a vertical vector.
constexpr std::uint8_t class_with_normal_last = 3;

float length_of(std::uint8_t* rdram, MipsContext* ctx, Vec3 v) {
    return math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
}

// v scaled to `length`, or unchanged when it is zero.
Vec3 scaled_to(std::uint8_t* rdram, MipsContext* ctx, Vec3 v, float length) {
    // A zero vector comes back unchanged instead of being divided by zero. For example, a normal
    // straight up gives the axis {0, 0, 0}, and store_turn then writes x, y and z as 0.
    const float current = length_of(rdram, ctx, v);
    if (current == 0.0f) return v;
    const float f = length / current;
    return {v.x * f, v.y * f, v.z * f};
}

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The rotation by twice the half angle of arccos(cosine) × `half_factor` about `axis`.
void store_turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, Vec3 axis, float cosine, float half_factor) {
    // The quaternion is (axis × sin h, cos h), with h = arccos(cosine) × half_factor. The sine is
    // also written to the game word math::half_angle_sine, as slope_orientation does, so that word
    // holds the latest sine after each call.
    const float h = math::call_arccos(rdram, ctx, cosine) * half_factor;
    const float s = math::call_sinf(rdram, ctx, h);
    vexo::store_f32(rdram, math::half_angle_sine, s);
    math::store_vec3(rdram, out, {axis.x * s, axis.y * s, axis.z * s});
    // x, y and z fill out..out+11, and w goes at out+12.
    vexo::store_f32(rdram, out + 12, math::call_cosf(rdram, ctx, h));
}

// Each caller passes its own constant address for w: solve::identity_w or aim::identity_w.
void store_identity(std::uint8_t* rdram, std::uint32_t out, std::uint32_t w_constant) {
    math::store_vec3(rdram, out, {0.0f, 0.0f, 0.0f});
    vexo::store_f32(rdram, out + 12, vexo::load_f32(rdram, w_constant));
}

bool is_player_controlled(const std::uint8_t* rdram, std::uint32_t obj) {
    return (vexo::load_u32(rdram, obj + object::flags) & object::flag_player) != 0;
}

// The player's slope along its heading blended with its tilt.
void slope_orientation(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, std::uint32_t obj) {
    // The game functions called here take rdram addresses, so both quaternions and the plane
    // record live in a frame on the emulated stack. tilted sits at 0, sloped after one quaternion,
    // and the plane after two.
    abi::StackFrame frame(ctx, math::quat_bytes * 2 + solve::plane_size);
    const std::uint32_t tilted = frame.at(0);
    const std::uint32_t sloped = frame.at(math::quat_bytes);
    const std::uint32_t plane = frame.at(math::quat_bytes * 2);
    abi::call(rdram, ctx, obj_tilt_quat, {tilted, obj});
    const float heading = vexo::load_f32(rdram, obj + object::heading);
    // The slope is measured from the position toward the point offset by −(sin h, cos h). For
    // example, heading 0 gives the pair (x, z) and (x, z − 1).
    const float s = math::call_sinf(rdram, ctx, heading);
    const float c = math::call_cosf(rdram, ctx, heading);
    const Vec3 position = math::load_vec3(rdram, obj + object::position);
    // The plane's point takes its y from height_value, not from position.y.
    math::store_vec3(rdram, plane + solve::plane_point,
                     {position.x, vexo::load_f32(rdram, obj + object::height_value), position.z});
    math::store_vec3(rdram, plane + solve::plane_normal, math::load_vec3(rdram, obj + object::ground_normal));
    abi::call(rdram, ctx, coll_face_slope_angle,
              {plane, math::bits(position.x), math::bits(position.z), math::bits(position.x - s),
               math::bits(position.z - c)});
    // coll_face_slope_angle returns its measure in f0.
    const float p = vexo::fpr_f32(ctx, 0);
    // The product is formed in double and narrowed to float once.
    const float slope = p > vexo::load_f32(rdram, solve::slope_clamp)
                            ? vexo::load_f32(rdram, solve::clamped_slope)
                            : static_cast<float>(static_cast<double>(p) * vexo::load_f64(rdram, solve::slope_factor));
    const float blend = vexo::load_f32(rdram, solve::blend);
    // z is used as the full angle, not halved as in store_turn. blend serves both as this scale
    // and as the slerp factor below.
    const float z = slope * blend;
    const float sz = math::call_sinf(rdram, ctx, z);
    vexo::store_f32(rdram, math::half_angle_sine, sz);
    // The axis (c, 0, −s) is horizontal and at right angles to the heading direction (s, 0, c),
    // since c·s − s·c = 0. Heading 0 gives the axis (1, 0, 0).
    math::store_vec3(rdram, sloped, {c * sz, 0.0f, -s * sz});
    vexo::store_f32(rdram, sloped + 12, math::call_cosf(rdram, ctx, z));
    // Blends sloped and tilted into out, using the factor read from solve::blend.
    abi::call(rdram, ctx, math_quat_slerp, {out, math::bits(blend), sloped, tilted});
}

// The effect's target: the owner's reference object, else the object nearest the point.
std::uint32_t aim_target(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner, Vec3 point) {
    // A zero owner, or an owner whose reference word is 0, falls back to a nearest-object search
    // from the point. The search takes the point's address, so the point is copied into a frame. A
    // 0 result reaches fx_aim_orient as "no target".
    if (owner != 0) {
        const std::uint32_t held = vexo::load_u32(rdram, owner + aim::target);
        if (held != 0) return held;
    }
    abi::StackFrame frame(ctx, math::vec3_bytes);
    math::store_vec3(rdram, frame.at(0), point);
    return abi::call(rdram, ctx, obj_list_nearest, {player_object, frame.at(0)});
}

// The height of the target's eye above its position factor: raised for a busy player.
float eye_factor(const std::uint8_t* rdram, std::uint32_t target) {
    bool busy = false;
    // Only an actor with the player flag can be busy: it is busy when second_factor is non-zero or
    // its player state is 11 or 12.
    if (vexo::load_u8(rdram, target + object::record_class) == object::class_actor &&
        is_player_controlled(rdram, target)) {
        const std::int32_t state = vexo::load_s32(rdram, target + bigrec::player_state);
        busy = vexo::load_u32(rdram, target + bigrec::second_factor) != 0 || state == aim::busy_state_a ||
               state == aim::busy_state_b;
    }
    return vexo::load_f32(rdram, busy ? aim::eye_factor_busy : aim::eye_factor);
}

}  // namespace

// a0 the quaternion, a1 the object.
GAME_FUNCTION(obj_tilt_quat) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint8_t cls = vexo::load_u8(rdram, obj + object::record_class);
    // Classes class_actor..3 use their ground normal; any other class takes (0, up_length, 0).
    const Vec3 v = cls >= object::class_actor && cls <= class_with_normal_last
                       ? math::load_vec3(rdram, obj + object::ground_normal)
                       : Vec3{0.0f, vexo::load_f32(rdram, tilt::up_length), 0.0f};
    const float axis_length = vexo::load_f32(rdram, tilt::axis_length);
    const Vec3 up{0.0f, axis_length, 0.0f};
    // (v.z, 0, −v.x) points along up × v, horizontal and at right angles to v. For example, v =
    // (1, 0, 0) gives (0, 0, −1).
    const Vec3 axis = scaled_to(rdram, ctx, {v.z, 0.0f, -v.x}, axis_length);
    // The cosine is the raw dot product v.y × axis_length, with no division by the lengths.
    store_turn(rdram, ctx, out, axis, dot(v, up), vexo::load_f32(rdram, tilt::half_angle));
}

// a0 the quaternion, a1 the object: the orientation it is drawn with.
GAME_FUNCTION(obj_orient_solve) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint32_t floor = vexo::load_u32(rdram, obj + object::floor_ref);
    const bool actor = vexo::load_u8(rdram, obj + object::record_class) == object::class_actor;
    const std::uint32_t flags = vexo::load_u32(rdram, obj + object::flags);
    // The checks run in this order. No floor, or an actor flagged with flag_class1_query, gives
    // the identity. A non-actor on a floor gets its tilt. An actor with either low mode bit set
    // gets the identity. A non-player actor gets its tilt. A player whose floor passes
    // coll_tri_test gets the identity. Any other player gets the slope blend.
    if (floor == 0 || (actor && (flags & object::flag_class1_query) != 0)) {
        store_identity(rdram, out, solve::identity_w);
    } else if (!actor) {
        abi::call(rdram, ctx, obj_tilt_quat, {out, obj});
    } else if ((vexo::load_u32(rdram, obj + object::mode_bits) & 3) != 0) {
        store_identity(rdram, out, solve::identity_w);
    } else if (!is_player_controlled(rdram, obj)) {
        abi::call(rdram, ctx, obj_tilt_quat, {out, obj});
    } else if (abi::call(rdram, ctx, coll_tri_test, {floor}) != 0) {
        store_identity(rdram, out, solve::identity_w);
    } else {
        slope_orientation(rdram, ctx, out, obj);
    }
}

// a0 the quaternion, a1 the owner or 0, a2, a3 and stack +0x10 the emission point.
GAME_FUNCTION(fx_aim_orient) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t candidate = vexo::arg_u32(ctx, 1);
    const Vec3 point{math::float_arg(ctx, 2), math::float_arg(ctx, 3), math::stack_float_arg(rdram, ctx, 0)};
    // A candidate that is not class_actor is dropped to 0. The forward vector then stays in world
    // space, and the target comes only from the nearest search.
    const std::uint32_t owner =
        candidate != 0 && vexo::load_u8(rdram, candidate + object::record_class) == object::class_actor ? candidate : 0;
    // Frame layout: owner_quat, then turn, then a 64-byte matrix, then local_forward and
    // forward_at, one vec3 each.
    abi::StackFrame frame(ctx, math::quat_bytes * 2 + aim::matrix_size + math::vec3_bytes * 2);
    const std::uint32_t owner_quat = frame.at(0);
    const std::uint32_t turn = frame.at(math::quat_bytes);
    const std::uint32_t matrix = frame.at(math::quat_bytes * 2);
    const std::uint32_t local_forward = matrix + aim::matrix_size;
    const std::uint32_t forward_at = local_forward + math::vec3_bytes;
    Vec3 forward{0.0f, 0.0f, vexo::load_f32(rdram, aim::forward_unowned)};
    if (owner != 0) {
        // The owner's orientation becomes a matrix, which carries the local +z forward into world
        // space as forward.
        abi::call(rdram, ctx, obj_orient_quat, {owner_quat, owner});
        abi::call(rdram, ctx, math_quat_to_mtx, {owner_quat, matrix});
        math::store_vec3(rdram, local_forward, {0.0f, 0.0f, vexo::load_f32(rdram, aim::forward_owned)});
        abi::call(rdram, ctx, math_mtx_xform_point, {matrix, local_forward, forward_at});
        forward = math::load_vec3(rdram, forward_at);
    }
    const std::uint32_t target = aim_target(rdram, ctx, owner, point);
    // With no target, out is the identity with its w from aim::identity_w, and nothing else is
    // written.
    if (target == 0) {
        store_identity(rdram, out, aim::identity_w);
        return;
    }
    abi::call(rdram, ctx, util_1361, {target});
    // util_1361's f0 result for the target, scaled by eye_factor, is the height added above the
    // target's position plus height_offset.
    const float eye = vexo::fpr_f32(ctx, 0) * eye_factor(rdram, target);
    const Vec3 t = math::load_vec3(rdram, target + object::position);
    const Vec3 aim_point{t.x, t.y + vexo::load_f32(rdram, target + object::height_offset) + eye, t.z};
    // d is scaled to the length at aim::direction_length. An emission point lying on the aim point
    // leaves d zero.
    const Vec3 d = scaled_to(rdram, ctx, {aim_point.x - point.x, aim_point.y - point.y, aim_point.z - point.z},
                             vexo::load_f32(rdram, aim::direction_length));
    // The axis is forward × d. When the two are parallel or either is zero, the axis stays zero
    // and the turn has no x, y or z part.
    const Vec3 axis = scaled_to(
        rdram, ctx,
        {forward.y * d.z - forward.z * d.y, forward.z * d.x - forward.x * d.z, forward.x * d.y - forward.y * d.x},
        vexo::load_f32(rdram, aim::axis_length));
    // With an owner, the turn goes to scratch and out becomes owner_quat × turn through
    // math_quat_mul. Without an owner, the turn is written straight into out.
    store_turn(rdram, ctx, owner != 0 ? turn : out, axis, dot(forward, d), vexo::load_f32(rdram, aim::half_angle));
    if (owner != 0) abi::call(rdram, ctx, math_quat_mul, {out, owner_quat, turn});
}

}  // namespace game
