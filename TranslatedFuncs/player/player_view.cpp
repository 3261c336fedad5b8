// A player's view each frame: the camera follows a chain of scene objects while the
// no-control timer runs, else sits at the player's eye or orbits the player under the
// buttons; the view is then drawn and the aim ray cast.

#include <cstdint>
#include <initializer_list>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;

constexpr std::uint32_t world_record = 0x8013DC70;
constexpr std::uint32_t chain_following = 0x80114974;  // u32, 1 while a chain is followed
constexpr std::uint32_t orbit_angle = 0x8010A9D0;      // f32, shared by every orbit view
constexpr std::uint32_t orbit_distance = 0x8010A9D4;   // f32

constexpr std::uint32_t chain_type_scale = 0x800FDAB0;
constexpr std::uint32_t chain_duration_scale = 0x800FDAB4;
constexpr std::uint32_t lowest_eye_height = 0x800FDAB8;
constexpr std::uint32_t eye_view_last_word = 0x800FDABC;
constexpr std::uint32_t orbit_turn_left = 0x800FDAC0;
constexpr std::uint32_t orbit_turn_right = 0x800FDAC4;
constexpr std::uint32_t orbit_zoom_in = 0x800FDAC8;   // f64
constexpr std::uint32_t orbit_zoom_out = 0x800FDAD0;  // f64
constexpr std::uint32_t orbit_height = 0x800FDAD8;
constexpr std::uint32_t orbit_last_word = 0x800FDADC;

// Type record of a chain object.
constexpr std::uint32_t chain_pitch = 0x1C;
constexpr std::uint32_t chain_word_0 = 0x20;
constexpr std::uint32_t chain_word_1 = 0x24;
constexpr std::uint32_t chain_next_id = 0x28;   // s32, negative ends the chain
constexpr std::uint32_t chain_duration = 0x2C;  // f32

// What the lookup of the next chain object matches.
constexpr std::uint32_t chain_object_kind = 0x66A;
constexpr std::uint32_t chain_type_word = 0xF;

// Values of the record's view_mode word. Any other value sets no camera pose this frame, but the
// view is still updated.
constexpr std::int32_t view_eye = 1;
constexpr std::int32_t view_orbit = 2;
// These are the second argument of view_pose_set: the chain and orbit cameras pass camera_free,
// and the eye camera passes camera_fixed.
constexpr std::uint32_t camera_fixed = 0;
constexpr std::uint32_t camera_free = 1;

constexpr std::uint32_t button_turn_left = 0x200;
constexpr std::uint32_t button_turn_right = 0x100;
constexpr std::uint32_t button_zoom_in = 0x800;
constexpr std::uint32_t button_zoom_out = 0x400;

// Sync frames are set to 2 on each frame a chain is followed and to 3 when it ends.
constexpr std::uint32_t sync_frames_chain = 2;
constexpr std::uint32_t sync_frames_plain = 3;

using math::bits;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

// The thirteen words after the first three of the camera call.
struct CameraPose {
    // The fields are passed as the camera call's arguments in declaration order. The four
    // orientation words and the floor triangle of orientation_source go in after s5, so the order
    // must not change.
    float s0, s1;
    float x, y, z;
    float s5;
    std::uint32_t orientation_source;  // the record whose quaternion and floor triangle are used
    float s11, s12;
};

// Calls view_pose_set with 17 arguments: view, mode, then a2 and a3 as float bits, then the pose.
// The orientation and floor triangle are read from the source record at call time.
void set_camera(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t view, std::uint32_t mode, float a2, float a3,
                const CameraPose& pose) {
    const std::uint32_t o = pose.orientation_source;
    abi::call(rdram, ctx, view_pose_set,
              {view, mode, bits(a2), bits(a3), bits(pose.s0), bits(pose.s1), bits(pose.x), bits(pose.y),
               bits(pose.z), bits(pose.s5), load_u32(rdram, o + bigrec::orient),
               load_u32(rdram, o + bigrec::orient + 4), load_u32(rdram, o + bigrec::orient + 8),
               load_u32(rdram, o + bigrec::orient + 12), load_u32(rdram, o + bigrec::floor_tri), bits(pose.s11),
               bits(pose.s12)});
}

// The camera on the followed object, whose type's duration counts down the timer.
void chain_camera(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t view) {
    // chain_following stays 1 on every frame of the chain and is cleared only when the chain ends.
    vexo::store_u32(rdram, chain_following, 1);
    abi::call(rdram, ctx, res_set_sync_frames, {sync_frames_chain});

    const std::uint32_t object = load_u32(rdram, record + bigrec::target_object);
    const std::uint32_t type = load_u32(rdram, object + bigrec::type_rec);
    const float k = f32(rdram, chain_type_scale);
    // The pose uses the object's position and its type's two words scaled by chain_type_scale; the
    // pitch argument is scaled by the same factor.
    CameraPose pose{f32(rdram, type + chain_word_0) * k,
                    f32(rdram, type + chain_word_1) * k,
                    f32(rdram, object + bigrec::pos),
                    f32(rdram, object + bigrec::pos + 4),
                    f32(rdram, object + bigrec::pos + 8),
                    0.0f,
                    object,
                    0.0f,
                    0.0f};
    set_camera(rdram, ctx, view, camera_free, 0.0f, f32(rdram, type + chain_pitch) * k, pose);

    // The countdown runs on math::frame_time_factor, and the chain moves on only when it reaches
    // zero or below.
    const float left = f32(rdram, record + bigrec::no_hit_time) - f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, record + bigrec::no_hit_time, left);
    if (left > 0.0f) return;

    const std::int32_t next_id = vexo::load_s32(rdram, type + chain_next_id);
    // A negative next id ends the chain. Attached objects are freed, the target is cleared and
    // sync frames return to 3. The sound loop restarts if link_flag_seen was set, which also
    // clears that flag. Following is then cleared and rumble resumes.
    if (next_id < 0) {
        abi::call(rdram, ctx, bigrec_free_attached, {record});
        vexo::store_u32(rdram, record + bigrec::target_object, 0);
        abi::call(rdram, ctx, res_set_sync_frames, {sync_frames_plain});
        if (load_u32(rdram, record + bigrec::link_flag_seen) != 0) {
            vexo::store_u32(rdram, record + bigrec::link_flag_seen, 0);
            abi::call(rdram, ctx, bigrec_snd_loop_c, {record});
        }
        vexo::store_u32(rdram, chain_following, 0);
        abi::call(rdram, ctx, input_rumble_resume, {});
        return;
    }
    // The lookup writes the next object over the followed one; when it finds none the
    // camera stays on the current object for another period. One object is asked for.
    abi::call(rdram, ctx, world_find_obj_by_id,
              {world_record, chain_object_kind, chain_type_word, static_cast<std::uint32_t>(next_id),
               record + bigrec::target_object, 1});
    const std::uint32_t next = load_u32(rdram, record + bigrec::target_object);
    const std::uint32_t next_type = load_u32(rdram, next + bigrec::type_rec);
    // The new period is the next object type's duration times chain_duration_scale. This restarts
    // the countdown that view_frame_draw tests.
    vexo::store_f32(rdram, record + bigrec::no_hit_time,
                    f32(rdram, chain_duration_scale) * f32(rdram, next_type + chain_duration));
}

void eye_camera(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t body, std::uint32_t view) {
    // A stack area of one vector receives the eye point, which list_call_each fills from the
    // body's position words.
    abi::StackFrame frame(ctx, math::vec3_bytes);
    const std::uint32_t eye = frame.at(0);
    abi::call(rdram, ctx, list_call_each,
              {eye, load_u32(rdram, body + bigrec::pos), load_u32(rdram, body + bigrec::pos + 4),
               load_u32(rdram, body + bigrec::pos + 8)});
    const math::Vec3 q = math::load_vec3(rdram, eye);

    auto r = [&](std::uint32_t offset) { return f32(rdram, record + offset); };
    // Eye height is the eye offset's y plus smoothed_value, less both view offsets, and it is held
    // at no less than lowest_eye_height.
    float height = r(bigrec::eye_offset + 4) + r(bigrec::smoothed_value) - r(bigrec::view_offset) -
                   r(bigrec::second_view_offset);
    if (height < f32(rdram, lowest_eye_height)) height = f32(rdram, lowest_eye_height);

    // The first two words add decay terms to the pending yaw, and to the settle value plus the
    // spring offset. x and z add the eye offset to the computed eye point.
    CameraPose pose{r(bigrec::pending_yaw) + r(bigrec::heading_decay),
                    r(bigrec::settle_value) + r(bigrec::roll_decay) + r(bigrec::spring_offset),
                    q.x + r(bigrec::eye_offset),
                    q.y,
                    q.z + r(bigrec::eye_offset + 8),
                    height,
                    body,
                    r(bigrec::zoom),
                    f32(rdram, eye_view_last_word)};
    // The body's heading is passed as a2, and the view pitch plus its decay, less timer_source, is
    // passed as a3.
    set_camera(rdram, ctx, view, camera_fixed, f32(rdram, body + bigrec::heading),
               r(bigrec::view_pitch) + r(bigrec::pitch_decay) - r(bigrec::timer_source), pose);
}

void orbit_camera(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t body,
                  std::uint32_t view) {
    // One button a frame, in this order: a frame that turns does not zoom.
    const std::uint32_t buttons = load_u32(rdram, record + bigrec::buttons_held);
    // Turning changes orbit_angle by a fixed step for each frame the button is held; zooming
    // changes orbit_distance by an f64 step.
    if ((buttons & button_turn_left) != 0) {
        vexo::store_f32(rdram, orbit_angle, f32(rdram, orbit_angle) + f32(rdram, orbit_turn_left));
    } else if ((buttons & button_turn_right) != 0) {
        vexo::store_f32(rdram, orbit_angle, f32(rdram, orbit_angle) - f32(rdram, orbit_turn_right));
    } else if ((buttons & button_zoom_in) != 0) {
        vexo::store_f32(rdram, orbit_distance,
                        static_cast<float>(static_cast<double>(f32(rdram, orbit_distance)) -
                                           vexo::load_f64(rdram, orbit_zoom_in)));
    } else if ((buttons & button_zoom_out) != 0) {
        vexo::store_f32(rdram, orbit_distance,
                        static_cast<float>(static_cast<double>(f32(rdram, orbit_distance)) +
                                           vexo::load_f64(rdram, orbit_zoom_out)));
    }

    // The angle is relative to the body's heading, so the camera turns with the body. At an angle
    // of 0 the camera sits the orbit distance along +z from the body, raised by orbit_height.
    const float angle = f32(rdram, orbit_angle) + f32(rdram, body + bigrec::heading);
    const float distance = f32(rdram, orbit_distance);
    const float s = math::call_sinf(rdram, ctx, angle);
    const float c = math::call_cosf(rdram, ctx, angle);
    CameraPose pose{0.0f,
                    0.0f,
                    f32(rdram, body + bigrec::pos) + distance * s,
                    f32(rdram, body + bigrec::pos + 4) + f32(rdram, orbit_height),
                    f32(rdram, body + bigrec::pos + 8) + distance * c,
                    0.0f,
                    body,
                    0.0f,
                    f32(rdram, orbit_last_word)};
    set_camera(rdram, ctx, view, camera_free, angle, 0.0f, pose);
}

}  // namespace

// a0 player record R (view record and timers), a1 record B whose position and rotation
// place the camera.
GAME_FUNCTION(view_frame_draw) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t body = vexo::arg_u32(ctx, 1);
    const std::uint32_t view = load_u32(rdram, record + bigrec::view);
    // Without a view record no camera is set, but the aim marker is still updated.
    if (view != 0) {
        const std::int32_t mode = vexo::load_s32(rdram, record + bigrec::view_mode);
        // A running chain countdown takes priority over the view mode.
        if (f32(rdram, record + bigrec::no_hit_time) > 0.0f) {
            chain_camera(rdram, ctx, record, view);
        } else if (mode == view_eye) {
            eye_camera(rdram, ctx, record, body, view);
        } else if (mode == view_orbit) {
            orbit_camera(rdram, ctx, record, body, view);
        }
        // The view is updated even when no mode matched and no pose was set.
        abi::call(rdram, ctx, view_camera_update, {view});
    }
    abi::call(rdram, ctx, aim_marker_update, {record});
}

}  // namespace game
