// The held object type: carried toward its holder's grip while the holder plays its carry
// animation, spun by the holder's timing or by its own speed, thrown when the holder is in
// its throwing state, and, in its striking state, hitting the watched object.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/hit_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "hit_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

// Reserves sixteen patchable no-op instruction slots at the entry of each function marked with it,
// using the GCC/Clang patchable_function_entry attribute.
#define PADDED __attribute__((patchable_function_entry(16)))

namespace game {
namespace {

using actor_step::start_state;
using math::Vec3;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u32;

// Type area (actor offsets). The holder is the linking object of the type area.
constexpr std::uint32_t holder = brain::linking_object;
// Read by actor_b_transform as the x rotation. actor_b_follow_holder steps it by a fixed turn,
// actor_b_holder_check adds a roll that grows with speed, and actor_b_reset_start0 zeroes it.
constexpr std::uint32_t spin = 0x164;            // f32, rotation about x in the model matrix
// Written only while the carry animation runs. actor_b_transform rotates by its negative, spins,
// then rotates back, so the spin axis follows the holder's facing rather than the object's.
constexpr std::uint32_t yaw_difference = 0x168;  // f32, holder yaw less own yaw
// The fraction of the way from the object's position to the grip. It grows each frame up to
// carry_blend_cap, and actor_b_stop_motion resets it to 0.
constexpr std::uint32_t carry_blend = brain::word_64;
// Receives the blended point between the object's position and the grip midpoint. The object's own
// position word is not changed here.
constexpr std::uint32_t carried_position = brain::frame_start_position;

// The four addresses that actor_type_init_b installs into the actor's behaviour table, frame
// routine, frame hook and run routine slots.
constexpr std::uint32_t state_table = 0x80108180;
constexpr std::uint32_t step_handler = 0x002A1570;
constexpr std::uint32_t frame_hook = 0x002A14C4;
constexpr std::uint32_t transform_handler = 0x002A0E00;

// 0 while an object of this type has a holder, 2 when it has none.
constexpr std::uint32_t holder_flag = 0x801271E4;
// actor_b_holder_check and actor_b_flag_byte_2 store this value when there is no holder. Both
// holder-present paths store 0.
constexpr std::uint8_t holder_flag_free = 2;
// Read as a float. In an aimed throw it is negated and divided by the share, which sets the rise.
constexpr std::uint32_t throw_gravity = 0x801271E8;

// Grips: word +0 a joint index of the holder's model, floats +4.. a point in that joint.
constexpr std::uint32_t grip_a = 0x80108160, grip_b = 0x80108170;
// Byte offset of the grip point inside a grip record. Each joint matrix is joint_matrix_size
// bytes, so joint index 3 is found at joints + 192.
constexpr std::uint32_t grip_point = 4;
constexpr std::uint32_t joint_matrix_size = 64;

// Tuning values are read from game memory at run time. The ones marked f64 are loaded as doubles
// and the rest as floats.
constexpr std::uint32_t lift_scale = 0x800FC140;  // f64
constexpr std::uint32_t yaw_scale = 0x800FC148;
constexpr std::uint32_t grip_mean = 0x800FC150;          // f64
constexpr std::uint32_t carry_start_share = 0x800FC158;  // f64
constexpr std::uint32_t carry_blend_rate = 0x800FC160;   // f64
constexpr std::uint32_t carry_blend_cap = 0x800FC168;
constexpr std::uint32_t spin_turn_share = 0x800FC170;  // f64
constexpr std::uint32_t spin_forward = 0x800FC178, spin_back = 0x800FC17C;
constexpr std::uint32_t roll_speed_scale = 0x800FC180;
constexpr std::uint32_t roll_scale = 0x800FC188;  // f64
constexpr std::uint32_t drop_speed = 0x800FC190, drop_rise = 0x800FC194;
constexpr std::uint32_t aim_share_low = 0x800FC198, aim_share_high = 0x800FC19C;
constexpr std::uint32_t aim_rise_scale = 0x800FC1A0;  // f64
constexpr std::uint32_t blind_speed = 0x800FC1A8, blind_rise = 0x800FC1AC;
constexpr std::uint32_t rise_spread = 0x800FC1B0;
constexpr std::uint32_t throw_yaw_offset = 0x800FC1B4;

// The animation that obj_anim_pick is asked about. Its result is compared with the holder's
// current animation index.
constexpr std::uint32_t carry_anim = 10000;
// A holder whose current entry id equals this value is throwing. This changes both the striking
// check and the choice of throw speeds.
constexpr std::int8_t holder_throwing = 21;
constexpr std::uint32_t state_rest = 0, state_striking = 2;

// The strike sent to the watched object.
constexpr std::uint32_t strike_amount = 1280;
// Passed through as a raw float bit pattern, not converted.
constexpr std::uint32_t strike_push_bits = 0x41CCCCCC;  // 25.6
constexpr std::uint32_t strike_class = 128;

// Passed to math_vec_op_a together with the position before the position words are read for the
// final translation.
constexpr float position_bound = 20000.0f;

constexpr std::uint32_t matrix_size = 64;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

// Follows the MIPS float argument convention: the bounds go in f12 and f14, and math_rand_range
// leaves its result in f0.
float draw(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    vexo::set_fpr_f32(ctx, 12, low);
    vexo::set_fpr_f32(ctx, 14, high);
    abi::call(rdram, ctx, math_rand_range, {});
    return vexo::fpr_f32(ctx, 0);
}

// The callee returns its float in f0, which is read straight after the call.
float height_factor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    abi::call(rdram, ctx, util_1361, {obj});
    return vexo::fpr_f32(ctx, 0);
}

float size_value(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    abi::call(rdram, ctx, util_float_1362, {obj});
    return vexo::fpr_f32(ctx, 0);
}

// The holder's grip matrix: its joint's matrix when the holder has joint matrices, else a
// translation to its position; raised by the held object's height factor.
void grip_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t h, std::uint32_t grip,
                 std::uint32_t matrix) {
    // A nonzero joint matrix pointer selects the joint named by the grip's first word. Otherwise
    // only the holder's position is used, so both grips give the same point.
    const std::uint32_t joints = load_u32(rdram, h + object::matrix_word);
    if (joints != 0) {
        abi::call(rdram, ctx, math_mtx_build_d, {matrix, joints + load_u32(rdram, grip) * joint_matrix_size});
    } else {
        abi::call(rdram, ctx, math_mtx_translation,
                  {matrix, load_u32(rdram, h + object::position), load_u32(rdram, h + object::position + 4),
                   load_u32(rdram, h + object::position + 8)});
    }
    // Runs on both branches, raising the grip by the held object's own height factor.
    abi::call(rdram, ctx, math_mtx_translate, {matrix, 0, math::bits(height_factor(rdram, ctx, obj)), 0});
}

}  // namespace

// Reads only the actor in a1, so a0 is not used. Four slots are set; after this the actor's
// per-frame work goes through the routines in this file.
GAME_FUNCTION(actor_type_init_b) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, actor + brain::behaviour_table, state_table);
    vexo::store_u32(rdram, actor + brain::frame_routine, step_handler);
    vexo::store_u32(rdram, actor + brain::frame_hook, frame_hook);
    vexo::store_u32(rdram, actor + brain::run_routine, transform_handler);
}

// Does nothing when there is no current entry, or when the entry has no routine at +0x08.
// Otherwise it calls that routine with the same object and actor.
GAME_FUNCTION(actor_b_step_handler) {
    const std::uint32_t entry = load_u32(rdram, vexo::arg_u32(ctx, 1) + brain::current_entry);
    if (entry == 0) return;
    const std::uint32_t routine = load_u32(rdram, entry + 0x08);
    if (routine != 0) abi::call_at(rdram, ctx, routine, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)});
}

// In the striking state, a hit on the watched object when it is an actor; then rest.
GAME_FUNCTION(actor_b_frame_hook) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The hook acts only in the striking state.
    if (vexo::load_s8(rdram, actor + brain::current_id) != static_cast<std::int8_t>(state_striking)) return;
    const std::uint32_t watched = load_u32(rdram, hit::chosen);
    // The record class is checked before the watched object's brain is used as the hit target.
    if (watched == 0 || vexo::load_u8(rdram, watched + object::record_class) != object::class_actor) return;
    hit_calls::deliver(rdram, ctx, watched, watched + object::brain, obj, strike_amount, strike_push_bits,
                       strike_class);
    // After the single strike the object goes to the rest state, so the hook stops acting until
    // striking starts again.
    start_state(rdram, ctx, obj, actor, state_rest);
}

// The model matrix: spun about x in the holder's frame, turned by the object's yaw and its
// orientation, scaled and placed.
GAME_FUNCTION(actor_b_transform) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The frame holds two matrices and two quaternions, all released when frame goes out of scope.
    abi::StackFrame frame(ctx, 2 * matrix_size + 2 * math::quat_bytes);
    const std::uint32_t m = frame.at(0), r = frame.at(matrix_size);
    const std::uint32_t yaw_quat = frame.at(2 * matrix_size), turned = frame.at(2 * matrix_size + math::quat_bytes);
    const double lift = load_f64(rdram, lift_scale);

    // First translate down by lift times height, then rotate by minus yaw_diff, spin about x,
    // rotate by plus yaw_diff, and translate back up. The spin therefore pivots about a point lift
    // times height above the origin.
    const float below = static_cast<float>(lift * -height_factor(rdram, ctx, obj));
    abi::call(rdram, ctx, math_mtx_translation, {m, 0, math::bits(below), 0});
    const float yaw_diff = f32(rdram, actor + yaw_difference);
    abi::call(rdram, ctx, math_mtx_postrotate_y, {m, math::bits(-yaw_diff)});
    abi::call(rdram, ctx, math_mtx_postrotate_x, {m, load_u32(rdram, actor + spin)});
    abi::call(rdram, ctx, math_mtx_postrotate_y, {m, math::bits(yaw_diff)});
    const float above = static_cast<float>(height_factor(rdram, ctx, obj) * lift);
    abi::call(rdram, ctx, math_mtx_translate, {m, 0, math::bits(above), 0});

    // Heading times yaw_scale is used as a half angle. The quaternion (0, sin, 0, cos) is a
    // rotation about y, and its sine is also stored at math::half_angle_sine.
    const float half = f32(rdram, obj + object::heading) * f32(rdram, yaw_scale);
    const float s = math::call_sinf(rdram, ctx, half);
    const float w = math::call_cosf(rdram, ctx, half);
    vexo::store_f32(rdram, math::half_angle_sine, s);
    math::store_vec3(rdram, yaw_quat, {0.0f, s, 0.0f});
    vexo::store_f32(rdram, yaw_quat + 12, w);
    // turned is the yaw quaternion times the object's orientation, and becomes the rotation matrix
    // r.
    abi::call(rdram, ctx, math_quat_mul, {turned, yaw_quat, obj + object::orientation});
    abi::call(rdram, ctx, math_quat_to_mtx, {turned, r});

    const std::uint32_t out = obj + object::matrix;
    // out combines the spin matrix m and the rotation r. It is then scaled per row by the object's
    // scale, translated to the position, and has its y and z rows swapped last.
    abi::call(rdram, ctx, math_mtx_build_b, {out, m, r});
    abi::call(rdram, ctx, math_mtx_scale_rows,
              {out, load_u32(rdram, obj + object::scale), load_u32(rdram, obj + object::scale + 4),
               load_u32(rdram, obj + object::scale + 8)});
    abi::call(rdram, ctx, math_vec_op_a, {obj + object::position, math::bits(position_bound)});
    abi::call(rdram, ctx, math_mtx_translate,
              {out, load_u32(rdram, obj + object::position), load_u32(rdram, obj + object::position + 4),
               load_u32(rdram, obj + object::position + 8)});
    abi::call(rdram, ctx, math_mtx_swap_rows_yz, {out});
}

// a2 out point: the middle of the holder's two grip points.
GAME_FUNCTION(actor_b_grip_midpoint) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    // The holder is taken from the actor in a1, and a0 supplies the height factor. The holder must
    // not be null, because its matrix word is read without a check.
    const std::uint32_t h = load_u32(rdram, vexo::arg_u32(ctx, 1) + holder);
    abi::StackFrame frame(ctx, 2 * matrix_size + 2 * math::vec3_bytes);
    const std::uint32_t m1 = frame.at(0), m2 = frame.at(matrix_size);
    const std::uint32_t p1 = frame.at(2 * matrix_size), p2 = frame.at(2 * matrix_size + math::vec3_bytes);
    grip_matrix(rdram, ctx, obj, h, grip_a, m1);
    grip_matrix(rdram, ctx, obj, h, grip_b, m2);
    // Each grip's point at +4 is carried through its own grip matrix.
    abi::call(rdram, ctx, math_mtx_xform_point, {m1, grip_a + grip_point, p1});
    abi::call(rdram, ctx, math_mtx_xform_point, {m2, grip_b + grip_point, p2});
    const Vec3 a = math::load_vec3(rdram, p1), b = math::load_vec3(rdram, p2);
    // The two points are summed per axis and multiplied by grip_mean from memory.
    const double mean = load_f64(rdram, grip_mean);
    math::store_vec3(rdram, out,
                     {static_cast<float>((a.x + b.x) * mean), static_cast<float>((a.y + b.y) * mean),
                      static_cast<float>((a.z + b.z) * mean)});
}

// While the holder plays its carry animation past its start, the object moves toward the
// grip and spins one way or the other by how far the animation has run.
GAME_FUNCTION(actor_b_follow_holder) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t h = load_u32(rdram, actor + holder);
    // Cleared before the holder check, so a missing holder also leaves the flag at 0 here, unlike
    // actor_b_holder_check.
    vexo::store_u8(rdram, holder_flag, 0);
    if (h == 0) return;

    const auto playing = static_cast<std::int32_t>(abi::call(rdram, ctx, obj_anim_pick, {h, carry_anim, 0xFFFFFFFFu}));
    // The carry takes effect only while the carry animation is the holder's current one and time
    // is at least length times carry_start_share. With length 40 and a share of 0.25, that means
    // from time 10.
    const double length = vexo::load_s16(rdram, h + object::anim_length);
    const float time = f32(rdram, h + object::anim_time);
    if (playing == vexo::load_s16(rdram, h + object::anim_index) &&
        length * load_f64(rdram, carry_start_share) <= time) {
        abi::StackFrame frame(ctx, math::vec3_bytes + 4);
        const std::uint32_t grip = frame.at(0);
        abi::call(rdram, ctx, actor_b_grip_midpoint, {obj, actor, grip});
        vexo::store_f32(rdram, actor + yaw_difference,
                        f32(rdram, h + object::heading) - f32(rdram, obj + object::heading));
        // Example: blend 0.2 with rate times frame factor of 0.1 gives 0.3, then it is cut to
        // carry_blend_cap if above it.
        float blend = static_cast<float>(f32(rdram, actor + carry_blend) +
                                         load_f64(rdram, carry_blend_rate) * f32(rdram, math::frame_time_factor));
        if (blend > f32(rdram, carry_blend_cap)) blend = f32(rdram, carry_blend_cap);
        vexo::store_f32(rdram, actor + carry_blend, blend);
        // A per-axis lerp. With p.x of 0, g.x of 10 and blend 0.3, the result is 3.
        const Vec3 p = math::load_vec3(rdram, obj + object::position), g = math::load_vec3(rdram, grip);
        math::store_vec3(rdram, actor + carried_position,
                         {p.x + (g.x - p.x) * blend, p.y + (g.y - p.y) * blend, p.z + (g.z - p.z) * blend});
        // Before length times spin_turn_share the spin moves forward. After it, the spin moves
        // back by spin_back.
        const float turn =
            length * load_f64(rdram, spin_turn_share) > time ? f32(rdram, spin_forward) : -f32(rdram, spin_back);
        vexo::store_f32(rdram, actor + spin, f32(rdram, actor + spin) + turn);
    }
    // Runs whenever a holder exists, even outside the carry window. Any holder state other than
    // throwing moves this object to striking.
    if (vexo::load_s8(rdram, h + object::current_entry_id) != holder_throwing)
        start_state(rdram, ctx, obj, actor, state_striking);
}

// Drops the holder once the two are farther apart than their sizes; rests when still; rolls
// by its own speed.
GAME_FUNCTION(actor_b_holder_check) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t h = load_u32(rdram, actor + holder);
    if (h != 0) {
        vexo::store_u8(rdram, holder_flag, 0);
        abi::call(rdram, ctx, obj_dist_sq_xz_to_point,
                  {obj, load_u32(rdram, h + object::position), load_u32(rdram, h + object::position + 4),
                   load_u32(rdram, h + object::position + 8)});
        // apart is the squared xz distance. It is compared with the square of the summed sizes, so
        // sizes 3 and 4 release the holder once apart is above 49.
        const float apart = vexo::fpr_f32(ctx, 0);
        const float reach = size_value(rdram, ctx, obj) + size_value(rdram, ctx, h);
        if (reach * reach < apart) {
            vexo::store_u32(rdram, actor + holder, 0);
            // Clears the holder link here first, then calls actor_set_word168 on the holder with
            // 0.
            abi::call(rdram, ctx, actor_set_word168, {h, h + object::brain, 0});
        }
    } else {
        vexo::store_u8(rdram, holder_flag, holder_flag_free);
    }
    const Vec3 v = math::load_vec3(rdram, obj + object::velocity);
    // Zero velocity only starts the rest state. The roll below still runs, but adds nothing.
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) start_state(rdram, ctx, obj, actor, state_rest);
    // spin grows by roll_scale times speed times roll_speed_scale, where speed is the velocity's
    // length.
    const float speed = math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
    vexo::store_f32(rdram, actor + spin,
                    static_cast<float>(f32(rdram, actor + spin) +
                                       load_f64(rdram, roll_scale) * (speed * f32(rdram, roll_speed_scale))));
}

// Returns the holder pointer stored in the actor given in a1.
PADDED GAME_FUNCTION(actor_get_word160) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(load_u32(rdram, vexo::arg_u32(ctx, 1) + holder)));
}

// Stores a2 as the holder, with no check on its value.
PADDED GAME_FUNCTION(actor_set_word160) {
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 1) + holder, vexo::arg_u32(ctx, 2));
}

// Clears spin and the yaw difference before entering rest, so the next transform has no leftover
// rotation.
GAME_FUNCTION(actor_b_reset_start0) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, actor + spin, 0);
    vexo::store_u32(rdram, actor + yaw_difference, 0);
    start_state(rdram, ctx, vexo::arg_u32(ctx, 0), actor, state_rest);
}

PADDED GAME_FUNCTION(actor_b_flag_byte_2) { vexo::store_u8(rdram, holder_flag, holder_flag_free); }

// Zeroes the carry blend and the x and z velocity. The y velocity at +4 is kept.
PADDED GAME_FUNCTION(actor_b_stop_motion) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 1) + carry_blend, 0);
    vexo::store_u32(rdram, obj + object::velocity, 0);
    vexo::store_u32(rdram, obj + object::velocity + 8, 0);
}

// The throw: aimed at the holder's target when the holder is throwing and has one, else at
// fixed speeds; along the holder's facing turned by a fixed offset. An object without a
// holder is not thrown.
GAME_FUNCTION(actor_b_launch) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t h = load_u32(rdram, vexo::arg_u32(ctx, 1) + holder);
    if (h == 0) return;
    // The throw target is the reference object in the holder's brain.
    const std::uint32_t target = load_u32(rdram, h + object::brain + brain::reference_object);
    const bool throwing = vexo::load_s8(rdram, h + object::current_entry_id) == holder_throwing;
    float speed = 0.0f, rise = 0.0f;
    // Three cases: throwing with a target gives an aimed throw, throwing without one gives blind
    // speeds, and not throwing gives drop speeds.
    if (throwing && target != 0) {
        const float share = draw(rdram, ctx, f32(rdram, aim_share_low), f32(rdram, aim_share_high));
        abi::call(rdram, ctx, obj_dist_sq_to_point,
                  {obj, load_u32(rdram, target + object::position), load_u32(rdram, target + object::position + 4),
                   load_u32(rdram, target + object::position + 8)});
        const float distance = math::call_sqrtf(rdram, ctx, vexo::fpr_f32(ctx, 0));
        // Speed is a random share of the straight distance, and rise is -throw_gravity divided by
        // (aim_rise_scale times share). A larger share gives a faster, flatter throw.
        speed = share * distance;
        rise = static_cast<float>(-f32(rdram, throw_gravity) / (load_f64(rdram, aim_rise_scale) * share));
    } else if (throwing) {
        speed = f32(rdram, blind_speed);
        rise = f32(rdram, blind_rise);
    } else {
        speed = f32(rdram, drop_speed);
        rise = f32(rdram, drop_rise);
    }
    // Each case gets an extra random rise between 0 and rise_spread.
    rise += draw(rdram, ctx, 0.0f, f32(rdram, rise_spread));
    // The direction is the holder's heading plus the offset. x takes speed times sin and z takes
    // speed times cos.
    const float a = f32(rdram, throw_yaw_offset) + f32(rdram, h + object::heading);
    const float along_x = speed * math::call_sinf(rdram, ctx, a);
    vexo::store_f32(rdram, obj + object::velocity, along_x);
    vexo::store_f32(rdram, obj + object::velocity + 4, rise);
    vexo::store_f32(rdram, obj + object::velocity + 8, speed * math::call_cosf(rdram, ctx, a));
}

}  // namespace game
