// Routines of the large record's state handlers and hooks: facing a scene record, pushing
// along the yaw, the cubic ease, the timer block, the view offsets +0xDC4 and +0xDCC with
// their approach rules, the raise +0xDAC, the joint bend and the touch forwarder.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Read as a word: bigrec_face_scene_rec plays its sound only while it is nonzero, and
// bigrec_dc4_update honours the view toggle button only while it is zero.
constexpr std::uint32_t game_mode = game_state::state_mode;
// bigrec_dac_raise reads this word only after s0_float_1240 returns nonzero, and takes that hit
// record's height as the point where the raise stops.
constexpr std::uint32_t last_sweep_hit = 0x80126FE0;  // word: the hit record of the last sweep
// Passed as the query argument of the upward sweep in bigrec_dac_raise.
constexpr std::uint32_t raise_query = 0x80127160;
constexpr std::uint32_t hit_height = 0xE8;  // f32 of the hit record

// These game addresses hold the constants, which are loaded at each call rather than copied here;
// the two marked f64 are read as doubles.
constexpr std::uint32_t push_value_at = 0x800FE25C, push_angle_offset = 0x800FE260;
constexpr std::uint32_t push_distance = 0x800FE268;  // f64
constexpr std::uint32_t ease_bound = 0x800FE270;
constexpr std::uint32_t timer_limit_at = 0x800FE274;  // word
constexpr std::uint32_t view_above = 0x800FE278;
constexpr std::uint32_t snap_down = 0x800FE27C, snap_up = 0x800FE280;
constexpr std::uint32_t aligned_low = 0x800FE284, aligned_high = 0x800FE288;
constexpr std::uint32_t second_view_target = 0x800FE28C;
constexpr std::uint32_t second_view_snap = 0x800FE290;  // f64
constexpr std::uint32_t bend_in_state_15 = 0x800FE298;
// Third argument of math_approach_ptr in both view offset updates, passed as raw float bits.
constexpr float approach_fraction = 0.25f;

// Type block of the large record's object.
constexpr std::uint32_t type_eye_height = 0xF8;
constexpr std::uint32_t type_view_target = 0x18C;

// Scene record: its point.
constexpr std::uint32_t scene_x = 0x38, scene_z = 0x40;

constexpr std::uint32_t body_flag_pushed = 0x800000;
constexpr std::uint32_t view_active = 0x8;
constexpr std::uint32_t toggle_button = 0x400;
constexpr std::uint32_t forcing_bits = 0xC0000;
constexpr std::uint32_t aligned_bit = 0x80;
// Flipped with XOR 1, so it stays 0 or 1 as long as nothing else writes it.
constexpr std::uint32_t view_toggle = bigrec::second_factor;  // 0 or 1
// Grows by h on every bigrec_dac_raise call, so it also feeds back into the next call's h.
constexpr std::uint32_t raised = bigrec::linked_size;         // f32, accumulated raise
constexpr std::uint32_t state_pushing = 15, state_toggle_a = 2, state_toggle_b = 3, state_keeps_view = 4;
constexpr std::uint32_t state_second_view_a = 11, state_second_view_b = 12;
constexpr std::uint32_t face_sound = 1149;

// Joint context and model record.
constexpr std::uint32_t joint_index = 0x04, joint_object = 0x08, joint_model = 0x1C;
constexpr std::uint32_t model_first_joint = 0x18, model_last_joint = 0x19, model_joint_count = 0x1A;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

// Puts the float argument in $f12 and reads the float result from $f0, as the MIPS calling
// convention does for a single float.
float call_f12(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, float x) {
    vexo::set_fpr_f32(ctx, 12, x);
    abi::call(rdram, ctx, function, {});
    return vexo::fpr_f32(ctx, 0);
}

// The object goes in a0; the callee's float result is read from $f0.
float call_object_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t obj) {
    abi::call(rdram, ctx, function, {obj});
    return vexo::fpr_f32(ctx, 0);
}

// `value` moved toward `target` by math_approach_ptr; the value lives on the game stack.
float approached(std::uint8_t* rdram, MipsContext* ctx, float value, float target) {
    // math_approach_ptr updates the value through a pointer, so the value is written to the frame,
    // passed by address and read back from the same slot after the call.
    abi::StackFrame frame(ctx, 8);
    store_f32(rdram, frame.at(0), value);
    abi::call(rdram, ctx, math_approach_ptr, {frame.at(0), math::bits(target), math::bits(approach_fraction)});
    return f32(rdram, frame.at(0));
}

}  // namespace

// When obj_rec136 finds no scene record, only the facing record is cleared; the facing value,
// position and angle keep their old contents.
GAME_FUNCTION(bigrec_face_scene_rec) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint32_t scene = abi::call(rdram, ctx, obj_rec136, {obj});
    if (scene == 0) {
        store_u32(rdram, large + bigrec::facing_scene_record, 0);
        return;
    }
    store_u32(rdram, large + bigrec::facing_scene_record, scene);
    store_f32(rdram, large + bigrec::facing_value, 0.0f);
    const math::Vec3 at = math::load_vec3(rdram, obj + object::position);
    math::store_vec3(rdram, large + bigrec::facing_position, at);
    {
        // The vector runs from the object to the scene point in the xz plane with y forced to 0;
        // for example, an object at x 4, z 1 facing a point at x 10, z 5 gives (6, 0, 4) for
        // math_vec_xz_angle.
        abi::StackFrame frame(ctx, 16);
        math::store_vec3(rdram, frame.at(0),
                         {f32(rdram, scene + scene_x) - at.x, 0.0f, f32(rdram, scene + scene_z) - at.z});
        abi::call(rdram, ctx, math_vec_xz_angle, {frame.at(0)});
        store_f32(rdram, large + bigrec::facing_angle, vexo::fpr_f32(ctx, 0));
    }
    // The sound is placed at the object's own position, not at the scene point.
    if (load_u32(rdram, game_mode) != 0)
        abi::call(rdram, ctx, snd_req_server_a,
                  {face_sound, math::bits(at.x), math::bits(at.y), math::bits(at.z), math::bits(0.0f), 0xFFFFFFFF});
}

// The pushed flag and push value are set on every call; velocity and heading change only when the
// previous state is 15.
GAME_FUNCTION(bigrec_push_along_yaw) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    store_u32(rdram, large + bigrec::obj_flags, load_u32(rdram, large + bigrec::obj_flags) | body_flag_pushed);
    store_f32(rdram, large + bigrec::push_value, f32(rdram, push_value_at));
    if (load_u32(rdram, large + bigrec::prev_state) != state_pushing) return;
    const float angle = f32(rdram, obj + object::heading) + f32(rdram, push_angle_offset);
    const double distance = vexo::load_f64(rdram, push_distance);
    const std::uint32_t vx = obj + object::velocity, vz = obj + object::velocity + 8;
    // The sine of the angle feeds x velocity and the cosine feeds z. Each sum is done in double
    // with the f64 distance and then rounded back to float.
    const float s = call_f12(rdram, ctx, sinf, angle);
    store_f32(rdram, vx, static_cast<float>(static_cast<double>(f32(rdram, vx)) + static_cast<double>(s) * distance));
    const float c = call_f12(rdram, ctx, cosf, angle);
    store_f32(rdram, vz, static_cast<float>(static_cast<double>(f32(rdram, vz)) + static_cast<double>(c) * distance));
    store_f32(rdram, obj + object::heading,
              f32(rdram, obj + object::heading) + f32(rdram, large + bigrec::pending_yaw));
    // Zeroing the pending yaw means a yaw is added to the heading by one push only.
    store_f32(rdram, large + bigrec::pending_yaw, 0.0f);
}

// Takes x in $f12 and returns bound - (bound - x)^3. With a bound of 1, x 0.5 gives 0.875 and x 1
// gives 1, so the curve flattens as x nears the bound.
GAME_FUNCTION(math_ease_cubic) {
    const float bound = f32(rdram, ease_bound);
    const float left = bound - vexo::fpr_f32(ctx, 12);
    math::return_f32(ctx, bound - left * left * left);
}

// Starts the timer block by zeroing the counter, taking a fresh copy of the source and loading the
// limit from its global.
GAME_FUNCTION(bigrec_db8_start) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    store_u32(rdram, large + bigrec::timer_counter, 0);
    store_u32(rdram, large + bigrec::timer_copy, load_u32(rdram, large + bigrec::timer_source));
    store_u32(rdram, large + bigrec::timer_limit, load_u32(rdram, timer_limit_at));
}

// Does the same reset as bigrec_db8_start, except that the limit is set to 0 instead of loaded.
GAME_FUNCTION(bigrec_db8_clear) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    store_u32(rdram, large + bigrec::timer_limit, 0);
    store_u32(rdram, large + bigrec::timer_counter, 0);
    store_u32(rdram, large + bigrec::timer_copy, load_u32(rdram, large + bigrec::timer_source));
}

// Returns 1 only when the view offset is strictly above the threshold; equal values give 0.
GAME_FUNCTION(bigrec_dc4_above) {
    vexo::return_s32(ctx, f32(rdram, view_above) < f32(rdram, vexo::arg_u32(ctx, 0) + bigrec::view_offset) ? 1 : 0);
}

GAME_FUNCTION(bigrec_dc4_update) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t record = vexo::arg_u32(ctx, 1);
    const std::uint32_t flags_word = vexo::arg_u32(ctx, 3);
    const std::uint32_t view_flags_at = large + bigrec::view_flags;
    const std::uint32_t toggle_at = large + view_toggle;
    const std::uint32_t offset_at = large + bigrec::view_offset;
    const std::uint32_t type = load_u32(rdram, large + bigrec::type_rec);

    bool force = false;
    // Forcing bits on the record override the toggle: the target becomes the full view target and
    // the active flag is cleared, while the toggle itself is left alone.
    if (load_u32(rdram, record + object::mode_bits) & forcing_bits) {
        force = true;
        store_u32(rdram, view_flags_at, load_u32(rdram, view_flags_at) & ~view_active);
    } else {
        const std::uint32_t state = load_u32(rdram, large + bigrec::player_state);
        // In states 2 and 3, a fresh press while the mode is 0 replaces the whole flags word with
        // just the active bit and flips the toggle. State 4 keeps the toggle, and every other
        // state resets it to 0.
        if (state == state_toggle_a || state == state_toggle_b) {
            if ((load_u32(rdram, large + bigrec::buttons_new) & toggle_button) != 0 &&
                load_u32(rdram, game_mode) == 0) {
                store_u32(rdram, view_flags_at, view_active);
                store_u32(rdram, toggle_at, load_u32(rdram, toggle_at) ^ 1);
            }
        } else if (state != state_keeps_view) {
            store_u32(rdram, toggle_at, 0);
        }
    }

    const float target = (load_u32(rdram, toggle_at) != 0 || force) ? f32(rdram, type + type_view_target) : 0.0f;
    const float offset = f32(rdram, offset_at);
    // A step smaller than its snap threshold is dropped, so the offset stops short of the target.
    // For example, with snap_down 0.1 a step of -0.05 becomes 0.
    float change = approached(rdram, ctx, offset, target) - offset;
    if ((change < 0.0f && -change < f32(rdram, snap_down)) || (change >= 0.0f && change < f32(rdram, snap_up)))
        change = 0.0f;
    // The active flag is cleared once the offset has settled while heading for 0.
    if (change == 0.0f && target == 0.0f)
        store_u32(rdram, view_flags_at, load_u32(rdram, view_flags_at) & ~view_active);
    store_f32(rdram, offset_at, offset + change);

    // The aligned bit is measured against the full view target, not the current target. It is set
    // when the distance left lies within the inclusive range between aligned_low and aligned_high.
    const float left = f32(rdram, type + type_view_target) - f32(rdram, offset_at);
    const std::uint32_t flags = load_u32(rdram, flags_word);
    const bool aligned = f32(rdram, aligned_low) <= left && left <= f32(rdram, aligned_high);
    store_u32(rdram, flags_word, aligned ? (flags | aligned_bit) : (flags & ~aligned_bit));
}

// Works like bigrec_dc4_update with no toggle or flags: the target comes from states 11 and 12,
// and one f64 threshold is compared with the size of the step.
GAME_FUNCTION(bigrec_dcc_update) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t state = load_u32(rdram, large + bigrec::player_state);
    const float target =
        (state == state_second_view_a || state == state_second_view_b) ? f32(rdram, second_view_target) : 0.0f;
    const std::uint32_t offset_at = large + bigrec::second_view_offset;
    const float offset = f32(rdram, offset_at);
    float change = approached(rdram, ctx, offset, target) - offset;
    const double size = change < 0.0f ? -static_cast<double>(change) : static_cast<double>(change);
    if (size < vexo::load_f64(rdram, second_view_snap)) change = 0.0f;
    store_f32(rdram, offset_at, offset + change);
}

GAME_FUNCTION(bigrec_dac_raise) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint32_t type = load_u32(rdram, large + bigrec::type_rec);
    // The first view offset counts only while its active flag is clear.
    const float view = (load_u32(rdram, large + bigrec::view_flags) & view_active) == 0
                           ? f32(rdram, large + bigrec::view_offset)
                           : 0.0f;
    // h is how far the raise still falls short. For example, eye 10, smoothed 2, view 1, second 0
    // and raised 4 give h 3. A zero or negative h is added without a sweep, so the raise can drop.
    float h = (((f32(rdram, type + type_eye_height) - f32(rdram, large + bigrec::smoothed_value)) - view) -
               f32(rdram, large + bigrec::second_view_offset)) -
              f32(rdram, large + raised);
    if (h > 0.0f) {
        const float kind_b = call_object_f0(rdram, ctx, obj_kind_value_b, obj);
        const float radius = call_object_f0(rdram, ctx, util_float_1362, obj);
        const float height = call_object_f0(rdram, ctx, util_1361, obj);
        const float kind = call_object_f0(rdram, ctx, obj_kind_value, obj);
        const math::Vec3 at = math::load_vec3(rdram, obj + object::position);
        const std::uint32_t hit =
            abi::call(rdram, ctx, s0_float_1240,
                      {obj, math::bits(at.x), math::bits(at.y), math::bits(at.z), math::bits(at.x),
                       math::bits(at.y + h), math::bits(at.z), raise_query, math::bits(kind_b), math::bits(radius),
                       math::bits(height), math::bits(kind)});
        // The sweep runs from the position up by h. On a hit 1 unit above y, reach is 1,
        // raise_blocked drops by the shortfall of 2, and raised grows by 1 instead of 3.
        if (hit != 0) {
            const float reach = f32(rdram, load_u32(rdram, last_sweep_hit) + hit_height) - at.y;
            store_f32(rdram, large + bigrec::raise_blocked, f32(rdram, large + bigrec::raise_blocked) - (h - reach));
            h = reach;
        }
    }
    store_f32(rdram, large + raised, f32(rdram, large + raised) + h);
}

// Joints whose index lies outside the model's inclusive first to last range keep their matrix.
GAME_FUNCTION(bigrec_joint_bend) {
    const std::uint32_t matrix = vexo::arg_u32(ctx, 0);
    const std::uint32_t joint = vexo::arg_u32(ctx, 1);
    const std::uint32_t model = load_u32(rdram, joint + joint_model);
    const std::int32_t index = vexo::load_s32(rdram, joint + joint_index);
    if (index < vexo::load_s8(rdram, model + model_first_joint) ||
        index > vexo::load_s8(rdram, model + model_last_joint))
        return;
    const std::uint32_t large = load_u32(rdram, load_u32(rdram, joint + joint_object) + object::linked_object);
    const float bend = f32(rdram, large + bigrec::view_pitch);
    // In state 15 the bend is measured from a constant; otherwise it is the negated view pitch.
    const float angle =
        load_u32(rdram, large + bigrec::player_state) == state_pushing ? f32(rdram, bend_in_state_15) - bend : -bend;
    // The angle is split evenly by the model's joint count; for example, pitch 0.6 over 3 joints
    // rotates each about x by -0.2.
    const float per_joint = angle / static_cast<float>(vexo::load_u8(rdram, model + model_joint_count));
    abi::call(rdram, ctx, math_mtx_postrotate_x, {matrix, math::bits(per_joint)});
}

// Forwards the touch to bigrec_hit_special with the object's linked large record first, then the
// object and its a1 and a2 unchanged.
GAME_FUNCTION(bigrec_hook_150) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, bigrec_hit_special,
              {load_u32(rdram, obj + object::linked_object), obj, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)});
}

}  // namespace game
