// The aim ray of a player each frame: where it ends, what it hits, the aim-point model's
// matrix for kind 10, the kind's target search with the aim assist, and the two lock-on
// markers that follow their goals on damped springs.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../routines/sweep_records.hpp"
#include "../scene/camera_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;

// The word at this address picks which of the record's matrix slots at quad_matrices receives the
// aim-point matrix, since aim_marker_matrix adds matrix_bytes times this word to the slot base.
constexpr std::uint32_t frame_parity = 0x80104E6C;
// A table of 8-byte entries that the player's selection indexes through its signed byte at
// selection_settings_index; byte settings_aim_assist of the entry enables the aim assist.
constexpr std::uint32_t control_settings = 0x80166080;
constexpr std::uint32_t control_settings_entry = 8;
constexpr std::uint32_t selection_settings_index = 0x20;  // s8, -1 none
constexpr std::uint32_t settings_aim_assist = 6;          // u8
// The result buffer handed to sweep_segment_once as its last argument for the aim ray.
constexpr std::uint32_t ray_result = 0x80127180;

constexpr std::uint32_t matrix_scale = 0x800FDA14;
constexpr std::uint32_t spring_gain = 0x800FDA18;
constexpr std::uint32_t spring_damping = 0x800FDA1C;
constexpr std::uint32_t ray_length = 0x800FDA20;
constexpr std::uint32_t cone_lock_time = 0x800FDA24;
// Read as a double and multiplied by the spring gain, so marker 1 follows its goal with a
// different stiffness from marker 2.
constexpr std::uint32_t marker1_gain = 0x800FDA28;  // f64

// Kind descriptor fields.
constexpr std::uint32_t descriptor_marker = 0x18;         // s16, -1 no markers
constexpr std::uint32_t descriptor_locked_marker = 0x1A;  // s16
// Added to a descriptor's marker number to form marker 1's id, while marker 2 uses the descriptor
// numbers as they stand.
constexpr std::int32_t marker_id_base = 100;

constexpr std::int32_t kind_aim_point = 10;
constexpr std::int32_t kind_world_list = 25;
constexpr std::int32_t view_kind_free = 1;

// The three values of the marker state word at bigrec::word_ee4.
constexpr std::int32_t marker_idle = 0;
constexpr std::int32_t marker_acquiring = 1;
constexpr std::int32_t marker_locked = 2;

constexpr std::uint32_t matrix_bytes = 64;
// A quarter turn as the code builds it from its bits, one unit above the nearest float to pi/2.
constexpr std::uint32_t quarter_turn_bits = 0x3FC90FDC;

// A hit object of these type classes, unless of type 304, gets the aim emphasis.
constexpr std::uint32_t emphasis_type_excluded = 304;
// Offset of the u16 that emphasised() compares with emphasis_type_excluded.
constexpr std::uint32_t type_id = 0xF8;

// Kinds 21, 22 and 23 run the cone search and wait cone_lock_time before a lock; every other kind
// waits 0.
bool cone_kind(std::int32_t kind) { return kind >= 21 && kind <= 23; }

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(value));
}

// Whether the kind's aim-point model is drawn in the record's sub-state.
bool aim_point_model_state(const std::uint8_t* rdram, std::uint32_t record) {
    // Sub-states 0, 1 and 8 hide the model; any other value shows it.
    const std::int8_t sub_state = vexo::load_s8(rdram, record + bigrec::companion_state_code);
    return sub_state != 0 && sub_state != 8 && sub_state != 1;
}

// Copies whole 32-bit words, used for three-float points and four-float quaternions.
void copy_words(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t words) {
    for (std::uint32_t i = 0; i < words; ++i) vexo::store_u32(rdram, to + 4 * i, load_u32(rdram, from + 4 * i));
}

// Aim assist is off when the record has no selection or the selection's index is -1; otherwise the
// settings entry at control_settings + 8 * index decides.
bool aim_assist_enabled(const std::uint8_t* rdram, std::uint32_t record) {
    const std::uint32_t selection = load_u32(rdram, record + bigrec::sel);
    if (selection == 0) return false;
    const std::int8_t index = vexo::load_s8(rdram, selection + selection_settings_index);
    if (index == -1) return false;
    const std::uint32_t entry = control_settings + control_settings_entry * static_cast<std::uint32_t>(index);
    return vexo::load_u8(rdram, entry + settings_aim_assist) != 0;
}

// The first word of the object's type record gives its class; classes 1, 4 and 11 qualify unless
// the object's u16 at type_id is 304.
bool emphasised(const std::uint8_t* rdram, std::uint32_t object) {
    if (object == 0) return false;
    const std::uint32_t type_class = load_u32(rdram, load_u32(rdram, object + bigrec::type_rec));
    return (type_class == 11 || type_class == 4 || type_class == 1) &&
           vexo::load_u16(rdram, object + type_id) != emphasis_type_excluded;
}

// velocity += gain (goal - position); position += velocity; velocity *= damping.
void spring(std::uint8_t* rdram, std::uint32_t position, std::uint32_t velocity, Vec3 goal, float gain,
            float damping) {
    // The position moves by the undamped new velocity and only the stored velocity is damped. From
    // position 0, velocity 0, goal 10, gain 0.5 and damping 0.8: moved is 5, so position 5 and
    // velocity 4; next frame moved is 4 + 0.5 * 5 = 6.5, position 11.5, velocity 5.2.
    const float g[3] = {goal.x, goal.y, goal.z};
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
        const std::uint32_t p = position + 4 * axis;
        const std::uint32_t v = velocity + 4 * axis;
        const float moved = f32(rdram, v) + gain * (g[axis] - f32(rdram, p));
        vexo::store_f32(rdram, p, f32(rdram, p) + moved);
        vexo::store_f32(rdram, v, moved * damping);
    }
}

}  // namespace

// a0 player record, a1 point, a2 surface direction or 0 -> v0 1: the aim-point model's
// matrix for this frame's parity.
GAME_FUNCTION(aim_marker_matrix) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    const std::uint32_t dir = vexo::arg_u32(ctx, 2);
    if (dir != 0) {
        // Stack room for one quaternion followed by one matrix.
        abi::StackFrame frame(ctx, math::quat_bytes + matrix_bytes);
        const std::uint32_t quat = frame.at(0);
        const std::uint32_t matrix = frame.at(math::quat_bytes);
        abi::call(rdram, ctx, math_quat_from_dir, {quat, dir});
        abi::call(rdram, ctx, math_quat_to_mtx, {quat, matrix});
        // The quarter turn is passed as the raw float bits the call expects in an integer argument
        // slot.
        abi::call(rdram, ctx, math_mtx_prerotate_x, {matrix, quarter_turn_bits});
        abi::call(rdram, ctx, math_mtx_translate,
                  {matrix, load_u32(rdram, point), load_u32(rdram, point + 4), load_u32(rdram, point + 8)});
        const float scale = f32(rdram, matrix_scale);
        // Scales the x and z rows by the matrix_scale value and leaves y at 1.
        abi::call(rdram, ctx, math_mtx_scale_rows, {matrix, math::bits(scale), math::bits(1.0f), math::bits(scale)});
        abi::call(rdram, ctx, math_mtx_f2l,
                  {matrix, record + bigrec::quad_matrices + matrix_bytes * load_u32(rdram, frame_parity)});
    }
    vexo::store_u32(rdram, record + bigrec::quad_shown, 1);
    vexo::return_s32(ctx, 1);
}

// a0 player record: the aim ray, the target search and the markers of this frame.
GAME_FUNCTION(aim_marker_update) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // A nonzero flag skips the whole frame, so aim_emphasis, the aim point and both markers keep
    // last frame's values.
    if (abi::call(rdram, ctx, obj_flag_15ac, {record}) != 0) return;

    const float gain = f32(rdram, spring_gain);
    const float damping = f32(rdram, spring_damping);
    // Cleared before the hit test and the assist, which are the only steps that set it again this
    // frame.
    vexo::store_u32(rdram, record + bigrec::aim_emphasis, 0);

    // One block holds the aim matrix, three points, three quaternions and the found-target word.
    abi::StackFrame frame(ctx, matrix_bytes + 3 * math::vec3_bytes + 3 * math::quat_bytes + 4);
    const std::uint32_t aim_matrix = frame.at(0);
    const std::uint32_t eye = frame.at(matrix_bytes);
    const std::uint32_t local = frame.at(matrix_bytes + math::vec3_bytes);
    const std::uint32_t far_at = frame.at(matrix_bytes + 2 * math::vec3_bytes);
    const std::uint32_t quats = frame.at(matrix_bytes + 3 * math::vec3_bytes);
    const std::uint32_t search_quat = quats;
    const std::uint32_t orient_quat = quats + math::quat_bytes;
    const std::uint32_t assist_quat = quats + 2 * math::quat_bytes;
    const std::uint32_t found_word = quats + 3 * math::quat_bytes;
    // The goal point that the searches write.
    abi::StackFrame goal_frame(ctx, math::vec3_bytes);
    const std::uint32_t goal_at = goal_frame.at(0);

    // The aim frame: the view's camera for an eye view, else the player's own transform.
    const std::uint32_t view = load_u32(rdram, record + bigrec::view);
    // A view whose pose word is not view_kind_free aims from its camera; no view or a free view
    // aims from the player's own transform.
    if (view != 0 && load_s32(rdram, view + camera::pose_word) != view_kind_free) {
        abi::call(rdram, ctx, math_mtx_copy, {aim_matrix, view + camera::camera_to_world});
        copy_words(rdram, eye, view + camera::eye, 3);
    } else {
        abi::call(rdram, ctx, obj_build_transform, {record, aim_matrix});
        abi::call(rdram, ctx, bigrec_get_translation, {record, eye});
    }
    // The point (0, 0, ray_length) in the aim frame, so the far point lies ray_length along the
    // frame's z axis from its origin.
    math::store_vec3(rdram, local, {0.0f, 0.0f, f32(rdram, ray_length)});
    abi::call(rdram, ctx, math_mtx_xform_point, {aim_matrix, local, far_at});
    const Vec3 eye_point = math::load_vec3(rdram, eye);
    const Vec3 far_point = math::load_vec3(rdram, far_at);

    const std::int32_t kind = load_s32(rdram, record + bigrec::cur_kind);
    const std::uint32_t hits = abi::call(
        rdram, ctx, sweep_segment_once,
        {record, math::bits(eye_point.x), math::bits(eye_point.y), math::bits(eye_point.z), math::bits(far_point.x),
         math::bits(far_point.y), math::bits(far_point.z), ray_result});
    // On a hit the aim point, surface direction and hit object come from the sweep result; on a
    // miss the aim point is the far point and no object is kept.
    if (hits != 0) {
        const std::uint32_t result = load_u32(rdram, sweep::result_pointer);
        copy_words(rdram, record + bigrec::aim_point, result + sweep::result::last_contact, 3);
        copy_words(rdram, record + bigrec::aim_surface_dir, result + sweep::result::last_normal, 3);
        vexo::store_u32(rdram, record + bigrec::quad_ready, load_u32(rdram, result + sweep::result::object));
        // Kind 10 places its model at the contact with the normal as direction, and only in the
        // sub-states that show it.
        if (kind == kind_aim_point && aim_point_model_state(rdram, record)) {
            abi::call(rdram, ctx, aim_marker_matrix,
                      {record, result + sweep::result::last_contact, result + sweep::result::last_normal});
        }
    } else {
        math::store_vec3(rdram, record + bigrec::aim_point, far_point);
        vexo::store_u32(rdram, record + bigrec::quad_ready, 0);
    }

    // The kind's own search. A kind outside the descriptor table (-1 for a record owning no
    // type) or a slot of 0 has no descriptor: no markers, neither plain nor locked.
    const std::uint32_t descriptor =
        kind >= 0 && kind < type_desc::type_ids
            ? load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(kind)))
            : 0;
    const std::int32_t marker_id = descriptor != 0 ? vexo::load_s16(rdram, descriptor + descriptor_marker) : -1;
    std::int32_t marker1_id = descriptor != 0 ? marker_id + marker_id_base : -1;
    // The goal starts at the far point so a search that finds nothing leaves a defined goal.
    math::store_vec3(rdram, goal_at, far_point);
    vexo::store_u32(rdram, found_word, 0);
    // Non-cone kinds keep a lock time of 0, so the acquiring state locks on its first frame.
    float lock_time = 0.0f;
    bool searched = true;
    if (cone_kind(kind)) {
        lock_time = f32(rdram, cone_lock_time);
        abi::call(rdram, ctx, target_search_cone, {search_quat, record, found_word, goal_at});
    } else if (kind == kind_world_list) {
        abi::call(rdram, ctx, target_search_world_list, {record, found_word, goal_at});
    } else {
        // A kind with no search of its own gets no marker 1 id and stays eligible for the aim
        // assist.
        marker1_id = -1;
        searched = false;
    }

    // The record's own orientation is stored first; a successful assist search replaces it with
    // the assist quaternion.
    abi::call(rdram, ctx, obj_orient_quat, {orient_quat, record});
    copy_words(rdram, record + bigrec::aim_orient, orient_quat, 4);

    // Nothing found: the goal goes back to the far point, since a search may have written it.
    if (load_u32(rdram, found_word) == 0) {
        math::store_vec3(rdram, goal_at, far_point);
        // The assist runs only for a kind with no search of its own, with aim assist enabled,
        // ai_driven at 0 and zoom_state at 0; otherwise the assist flag is cleared.
        if (aim_assist_enabled(rdram, record) && !searched && load_s32(rdram, record + bigrec::ai_driven) == 0 &&
            load_s32(rdram, record + bigrec::zoom_state) == 0) {
            vexo::store_u32(rdram, record + bigrec::aim_assist, 1);
            abi::call(rdram, ctx, target_search_cone, {assist_quat, record, found_word, goal_at});
            if (load_u32(rdram, found_word) != 0) {
                copy_words(rdram, record + bigrec::aim_orient, assist_quat, 4);
                vexo::store_u32(rdram, record + bigrec::aim_emphasis, 1);
            }
        } else {
            vexo::store_u32(rdram, record + bigrec::aim_assist, 0);
        }
        // Still nothing found after the assist: the lock target and timer are cleared and the
        // state falls back to acquiring, with emphasis only for an emphasised object the ray hit.
        if (load_u32(rdram, found_word) == 0) {
            if (hits != 0 && emphasised(rdram, load_u32(rdram, record + bigrec::quad_ready))) {
                vexo::store_u32(rdram, record + bigrec::aim_emphasis, 1);
            }
            vexo::store_u32(rdram, record + bigrec::word_ef0, 0);
            store_s32(rdram, record + bigrec::word_ee4, marker_acquiring);
            vexo::store_f32(rdram, record + bigrec::use_phase_time, 0.0f);
        }
    }

    // A kind with no marker forces idle. Leaving idle snaps both markers to the far point with
    // zero velocity, so their springs start at rest.
    if (marker_id == -1) {
        store_s32(rdram, record + bigrec::word_ee4, marker_idle);
    } else if (load_s32(rdram, record + bigrec::word_ee4) == marker_idle) {
        store_s32(rdram, record + bigrec::word_ee4, marker_acquiring);
        math::store_vec3(rdram, record + bigrec::marker1_pos, far_point);
        math::store_vec3(rdram, record + bigrec::marker2_pos, far_point);
        math::store_vec3(rdram, record + bigrec::marker1_vel, {0.0f, 0.0f, 0.0f});
        math::store_vec3(rdram, record + bigrec::marker2_vel, {0.0f, 0.0f, 0.0f});
    }

    const Vec3 goal = math::load_vec3(rdram, goal_at);
    const float marker1_gain_now = static_cast<float>(vexo::load_f64(rdram, marker1_gain) * static_cast<double>(gain));
    spring(rdram, record + bigrec::marker1_pos, record + bigrec::marker1_vel, goal, marker1_gain_now, damping);

    const std::uint32_t found = load_u32(rdram, found_word);
    const std::int32_t locked_id = descriptor != 0 ? vexo::load_s16(rdram, descriptor + descriptor_locked_marker) : -1;
    // A found target shows the descriptor's locked marker, offset by 100, on marker 1; otherwise
    // the id chosen before the search stays.
    store_s32(rdram, record + bigrec::marker1_id,
              found != 0 && descriptor != 0 ? locked_id + marker_id_base : marker1_id);

    Vec3 marker2_goal = goal;
    std::int32_t marker2_id = marker_id;
    // The frame-time factor is added to the lock timers each frame, so lock_time is measured in
    // the same units.
    const float frame_time = f32(rdram, math::frame_time_factor);
    switch (load_s32(rdram, record + bigrec::word_ee4)) {
    // The timer restarts whenever the target is missing or differs from word_ef0. With lock_time
    // 1.0 and a frame factor of 0.25, a steady target reaches 0.25, 0.5, 0.75 and then 1.0,
    // locking on the fourth frame; marker 2 meanwhile heads for the far point.
    case marker_acquiring: {
        if (found == 0 || found != load_u32(rdram, record + bigrec::word_ef0)) {
            vexo::store_u32(rdram, record + bigrec::word_ef0, found);
            vexo::store_f32(rdram, record + bigrec::use_phase_time, 0.0f);
        }
        const float held = f32(rdram, record + bigrec::use_phase_time) + frame_time;
        vexo::store_f32(rdram, record + bigrec::use_phase_time, held);
        if (held >= lock_time) {
            store_s32(rdram, record + bigrec::word_ee4, marker_locked);
            vexo::store_f32(rdram, record + bigrec::use_phase_time, 0.0f);
        }
        marker2_goal = far_point;
        break;
    }
    // This case is reached only with a found target, since a frame without one has already set the
    // state to acquiring or idle. seen_target times how long the current target has stayed, and a
    // new target replaces word_ef0 only after lock_time.
    case marker_locked: {
        if (found == load_u32(rdram, record + bigrec::seen_target)) {
            vexo::store_f32(rdram, record + bigrec::use_phase_time,
                            f32(rdram, record + bigrec::use_phase_time) + frame_time);
        } else {
            vexo::store_u32(rdram, record + bigrec::seen_target, found);
            vexo::store_f32(rdram, record + bigrec::use_phase_time, 0.0f);
        }
        if (found != 0 && found != load_u32(rdram, record + bigrec::word_ef0) &&
            f32(rdram, record + bigrec::use_phase_time) >= lock_time) {
            vexo::store_u32(rdram, record + bigrec::word_ef0, found);
            vexo::store_f32(rdram, record + bigrec::use_phase_time, 0.0f);
        }
        // With a lock marker 2 shows the locked image at the goal, else it returns to the
        // far point.
        if (load_u32(rdram, record + bigrec::word_ef0) != 0) marker2_id = locked_id;
        else marker2_goal = far_point;
        break;
    }
    // Idle sends marker 2 back to the far point; an unknown state leaves the goal at the search
    // goal.
    case marker_idle:
        marker2_goal = far_point;
        break;
    default:
        break;
    }

    // While the assist is active marker 2 jumps to its goal and its velocity is left as it was.
    if (load_s32(rdram, record + bigrec::aim_assist) != 0) {
        math::store_vec3(rdram, record + bigrec::marker2_pos, marker2_goal);
    } else {
        spring(rdram, record + bigrec::marker2_pos, record + bigrec::marker2_vel, marker2_goal, gain, damping);
    }
    store_s32(rdram, record + bigrec::marker2_id, marker2_id);
}

}  // namespace game
