// Animation tracks: binding an animation id to its decoded block through the resource
// cache, switching to a requested animation once it is ready, sampling joints, the frame
// locator, and the root motion of a time step with its events.

#include <cstdint>

#include "../support/abi.hpp"
#include "anim_records.hpp"
#include "game_math.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

namespace constant {
// Game functions for animation tracks, each operating on a track record in emulated memory. bind
// asks the resource cache for an animation's block and records the handle. Once mem_block_held
// reports the block held, it copies the yaw frame count and loop frame into the track. The
// samplers go through the block's joint map, interpolating decoded translation or rotation frames,
// or taking the default pose when a joint has no track. anim_track_locate caches chunk addresses,
// frame offsets and a fraction in a locator record, and the locator samplers read only that
// record, so it must run first. anim_track_advance steps the time, wraps it at the loop frame and
// accumulates joint 0's translation and the yaw change as root motion, firing events over each
// span.
constexpr std::uint32_t sample_one = 0x800F9930;
constexpr std::uint32_t pose_scale = 0x800F9934;
constexpr std::uint32_t rotation_end_from = 0x800F9938;
constexpr std::uint32_t rotation_end_to = 0x800F9968;
constexpr std::uint32_t locator_pose_scale = 0x800F9A0C;
constexpr std::uint32_t request_tag = 0x800F9A50;
constexpr std::uint32_t advance_yaw_start = 0x800F9A5C;
constexpr std::uint32_t advance_speed = 0x800F9A60;  // double
constexpr std::uint32_t advance_yaw_loop = 0x800F9A90;
constexpr std::uint32_t advance_yaw_end = 0x800F9A94;
constexpr std::uint32_t locator_rate = 0x800F9A98;
constexpr std::uint32_t locator_end_from = 0x800F9A9C;
constexpr std::uint32_t locator_end_to = 0x800F9AC8;
constexpr std::uint32_t yaw_scale = 0x800F9AF8;
}  // namespace constant

// Passed to res_get as its flags word for every animation request.
constexpr std::uint32_t animation_request_flags = 4;
// Bit in the object's flags word. When set, anim_track_advance first jumps the time to the last
// frame and then clears the bit.
constexpr std::uint32_t jump_to_end = 0x08000000;
constexpr std::uint32_t object_flags = 0x114;
// Fixed stride of default-pose entries as used by the locator samplers. joint_source instead reads
// the stride from the pose chunk's first word.
constexpr std::uint32_t pose_entry_bytes = 20;

namespace motion {
constexpr std::uint32_t loop_frame = 0x02;  // u16
constexpr std::uint32_t speed = 0x08;
}  // namespace motion

// Reinterprets the unsigned value as signed for the return register, keeping the bits unchanged.
void return_u32(MipsContext* ctx, std::uint32_t value) { vexo::return_s32(ctx, static_cast<std::int32_t>(value)); }

std::uint32_t chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t index) {
    return abi::call(rdram, ctx, game::chunk_ptr, {table, index});
}

// Two loads: the track's handle points to a word that holds the block's data address.
std::uint32_t block_of(const std::uint8_t* rdram, std::uint32_t t) {
    return vexo::load_u32(rdram, vexo::load_u32(rdram, t + anim::track::handle));
}

// The motion record is chunk 0 of the block's motion-table chunk.
std::uint32_t motion_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t d) {
    return chunk(rdram, ctx, chunk(rdram, ctx, d, anim::block::motion_table), 0);
}

// x rounded toward minus infinity.
std::int32_t floor_of(float x) {
    // Truncation moves negative non-integers toward zero, so one is subtracted: −1.5 truncates to
    // −1 and becomes −2, while −2.0 stays −2.
    auto k = static_cast<std::int32_t>(math::truncate_word(x));
    if (x < 0.0f && x != static_cast<float>(k)) --k;
    return k;
}

// The loop frame L at rate rho rounded up.
std::int32_t loop_index(std::uint32_t loop, float rho) {
    const float x = static_cast<float>(loop) * rho;
    const auto k = static_cast<std::int32_t>(math::truncate_word(x));
    if (x <= 0.0f) return k;
    return x != static_cast<float>(k) ? k + 1 : k;
}

// A zero handle means nothing was ever requested. mem_block_held is called only for a nonzero
// handle.
bool ready(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t) {
    const std::uint32_t h = vexo::load_u32(rdram, t + anim::track::handle);
    return h != 0 && abi::call(rdram, ctx, game::mem_block_held, {h}) != 0;
}

// Requests animation `id` of the archive for the track and takes its counts when the
// decoded block is ready.
bool bind(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t table, std::uint32_t base,
          std::int16_t id) {
    // An 8-byte stack slot that chunk_ptr_size_rebased fills with the chunk's size, read back
    // right after the call.
    abi::StackFrame frame(ctx, 8);
    // The id is sign-extended to a 32-bit chunk index.
    const auto index = static_cast<std::uint32_t>(static_cast<std::int32_t>(id));
    const std::uint32_t a = abi::call(rdram, ctx, game::chunk_ptr_size_rebased, {table, base, index, frame.at(0)});
    const std::uint32_t size = vexo::load_u32(rdram, frame.at(0));
    const std::uint32_t h = abi::call(rdram, ctx, game::res_get,
                                      {a, a, size, animation_request_flags, t, anim::stream_callback,
                                       constant::request_tag, 0});
    // The handle is stored even when the block is not ready yet, so later ready() calls poll this
    // request.
    vexo::store_u32(rdram, t + anim::track::handle, h);
    // Nothing else in the track changes until the block is held, so a pending request leaves
    // current and the counts as they were.
    if (!ready(rdram, ctx, t)) return false;
    const std::uint32_t d = block_of(rdram, t);
    vexo::store_u16(rdram, t + anim::track::current, static_cast<std::uint16_t>(id));
    // The yaw frame count is the halfword at +6 of the yaw-table chunk. yaw_at and
    // anim_track_advance use it minus one as the last frame.
    vexo::store_u16(rdram, t + anim::track::yaw_frames,
                    vexo::load_u16(rdram, chunk(rdram, ctx, d, anim::block::yaw_table) + 6));
    // The loop frame is a halfword in the motion record, widened to the track's 32-bit field,
    // where it is compared with anim::track::no_loop.
    vexo::store_u32(rdram, t + anim::track::loop_frame,
                    vexo::load_u16(rdram, motion_record(rdram, ctx, d) + motion::loop_frame));
    return true;
}

// The decoded track set and header of the bound block.
struct Tracks {
    std::uint32_t block;
    std::uint32_t set;
    float frames;
    float rate;
};

// `which` selects the translation or rotation track set. The frame count and rate come from the
// set's shared header chunk.
Tracks tracks_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t which) {
    const std::uint32_t d = block_of(rdram, t);
    const std::uint32_t s5 = chunk(rdram, ctx, d, anim::block::tracks);
    const std::uint32_t h = chunk(rdram, ctx, s5, anim::block::track_header);
    return {d, chunk(rdram, ctx, s5, which), vexo::load_f32(rdram, h + anim::header::frames_f),
            vexo::load_f32(rdram, h + anim::header::rate)};
}

// Frame i's address within a decoded track. The index is assumed non-negative by the callers.
std::uint32_t frame_at(std::uint32_t track, std::int32_t i) {
    return track + anim::frame_bytes * static_cast<std::uint32_t>(i);
}

// Where joint j's frames come from: the track of its index in the joint map (translation
// or rotation), or its default-pose entry when that index is −1.
struct JointSource {
    Tracks tracks;
    std::int16_t index;
    std::uint32_t track;  // the joint's decoded frames
    std::uint32_t pose;   // the joint's default-pose entry
};

// Joint map entries start 8 bytes into the chunk, 4 bytes per joint: the translation track index
// in the low halfword and the rotation index at +2.
JointSource joint_source(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t j, std::uint32_t which) {
    JointSource source{tracks_of(rdram, ctx, t, which), -1, 0, 0};
    const std::uint32_t map = chunk(rdram, ctx, source.tracks.block, anim::block::joint_map);
    const std::uint32_t entry_half = which == anim::block::rotations ? 2 : 0;
    source.index = vexo::load_s16(rdram, map + 8 + 4 * j + entry_half);
    if (source.index == -1) {
        // Default-pose entries start at +8. Their stride is the pose chunk's first word, so entry
        // j is at pose + 8 + stride·j.
        const std::uint32_t pose = chunk(rdram, ctx, source.tracks.block, anim::block::default_pose);
        source.pose = pose + 8 + vexo::load_u32(rdram, pose) * j;
    } else {
        source.track = chunk(rdram, ctx, source.tracks.set, static_cast<std::uint32_t>(source.index));
    }
    return source;
}

// The rotation frame pair at frame x: wrapping to 0 at the frame count without a loop
// frame, else to the rounded loop frame once x reaches the count less the end margins.
struct FramePair {
    std::int32_t from;
    std::int32_t to;
};

// Without a loop, i wraps to 0 once it reaches the frame count, and the next frame wraps to 0 as
// well. With frames = 10 and x = 9.3, that gives from 9 and to 0. With a loop, the two end margins
// shift the wrap points earlier, and both wrap to the loop frame rounded up at `rate`.
FramePair rotation_pair(float x, float frames, std::uint32_t loop, float rate, float end_from, float end_to) {
    std::int32_t i = floor_of(x);
    if (loop == anim::track::no_loop) {
        if (frames <= static_cast<float>(i)) i = 0;
        const std::int32_t n = i + 1;
        return {i, frames <= static_cast<float>(n) ? 0 : n};
    }
    if ((frames - end_from) <= static_cast<float>(i)) i = loop_index(loop, rate);
    const std::int32_t n = i + 1;
    return {i, (frames - end_to) <= static_cast<float>(n) ? loop_index(loop, rate) : n};
}

// Joint j's translation at frame t into `out`.
void sample_translation(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t j, float time,
                        std::uint32_t out) {
    const JointSource source = joint_source(rdram, ctx, t, j, anim::block::translations);
    const Tracks& s = source.tracks;
    // The time is in the track's own units. Multiplying by the header rate gives a frame position.
    const float x = time * s.rate;
    if (source.index == -1) {
        // Default-pose joints copy the entry's first three words unchanged, with no interpolation.
        for (std::uint32_t k = 0; k < 12; k += 4) vexo::store_u32(rdram, out + k, vexo::load_u32(rdram, source.pose + k));
        return;
    }
    const std::uint32_t f = source.track;
    std::int32_t i = floor_of(x);
    const float fraction = x - static_cast<float>(i);
    std::uint32_t loop = vexo::load_u32(rdram, t + anim::track::loop_frame);
    // A track without a loop frame wraps to frame loop_index(0, rate) = 0.
    if (loop == anim::track::no_loop) loop = 0;
    const std::int32_t c = loop_index(loop, s.rate);
    std::int32_t n = i + 1;
    // Past the last frame, both frames move to the loop frame and its successor. The next check
    // can still pull the successor back to the loop frame.
    if (s.frames <= static_cast<float>(i)) {
        i = c;
        n = c + 1;
    }
    if (s.frames <= static_cast<float>(n)) n = c;
    const float one = vexo::load_f32(rdram, constant::sample_one);
    for (std::uint32_t k = 0; k < 3; ++k) {
        // Weighted sum fraction·next + (1 − fraction)·current for each of the three components.
        vexo::store_f32(rdram, out + 4 * k,
                        (fraction * vexo::load_f32(rdram, frame_at(f, n) + 4 * k)) +
                            ((one - fraction) * vexo::load_f32(rdram, frame_at(f, i) + 4 * k)));
    }
}

// The default pose's quaternion, four halfwords scaled.
void pose_rotation(std::uint8_t* rdram, std::uint32_t e, float scale, std::uint32_t out) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        // The four signed halfwords start at +12 of the pose entry.
        vexo::store_f32(rdram, out + 4 * k, static_cast<float>(vexo::load_s16(rdram, e + 12 + 2 * k)) * scale);
    }
}

void slerp(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, float f, std::uint32_t a, std::uint32_t b) {
    // The blend fraction travels as raw float bits in the second integer argument.
    abi::call(rdram, ctx, game::math_quat_slerp_b, {out, math::bits(f), a, b});
}

// The yaw at frame t, the table's angle units scaled by g.
float yaw_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, float time, float g) {
    // The yaw samples are signed halfwords starting 8 bytes into the yaw-table chunk.
    const std::uint32_t y = chunk(rdram, ctx, block_of(rdram, t), anim::block::yaw_table) + 8;
    // Truncated here rather than floored, so negative times do not step down a frame.
    const auto i = static_cast<std::int32_t>(math::truncate_word(time));
    std::int32_t n = i + 1;
    const std::int32_t last = vexo::load_s16(rdram, t + anim::track::yaw_frames) - 1;
    // The next sample is clamped to the last one. With 5 yaw frames and time 4.25, both i and n
    // are 4.
    if (last < n) n = last;
    const float a = static_cast<float>(vexo::load_s16(rdram, y + 2 * static_cast<std::uint32_t>(i))) * g;
    const float b = static_cast<float>(vexo::load_s16(rdram, y + 2 * static_cast<std::uint32_t>(n))) * g;
    // math_angle_lerp takes the fraction in f12 and the first angle in f14, with the second angle
    // as float bits in the third integer argument. It returns in f0.
    vexo::set_fpr_f32(ctx, 12, time - static_cast<float>(i));
    vexo::set_fpr_f32(ctx, 14, a);
    abi::call(rdram, ctx, game::math_angle_lerp, {0, 0, math::bits(b)});
    return vexo::fpr_f32(ctx, 0);
}

float angle_diff(std::uint8_t* rdram, MipsContext* ctx, float a, float b) {
    vexo::set_fpr_f32(ctx, 12, a);
    vexo::set_fpr_f32(ctx, 14, b);
    // Called directly rather than through abi::call. The angles go in f12 and f14 and the
    // difference comes back in f0.
    game::math_angle_diff_00263E00(rdram, ctx);
    return vexo::fpr_f32(ctx, 0);
}

void fire_events(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t t, float from, float to) {
    abi::call(rdram, ctx, game::obj_anim_events, {obj, t, math::bits(from), math::bits(to)});
}

}  // namespace

// a0 track: no animation, time 0, active; v0 = 1.
GAME_FUNCTION(anim_track_init) {
    const std::uint32_t t = vexo::arg_u32(ctx, 0);
    // 0xFFFF reads back as the signed id −1, which anim_track_bind_a treats as no animation bound.
    vexo::store_u16(rdram, t + anim::track::current, 0xFFFF);
    vexo::store_u16(rdram, t + anim::track::requested, 0);
    vexo::store_u32(rdram, t + anim::track::time, 0);
    vexo::store_u16(rdram, t + anim::track::yaw_frames, 0);
    vexo::store_u8(rdram, t + anim::track::looped, 0);
    vexo::store_u8(rdram, t + anim::track::active, 1);
    vexo::store_u32(rdram, t + anim::track::handle, 0);
    vexo::return_s32(ctx, 1);
}

// a0 track: its block header dropped.
GAME_FUNCTION(anim_track_unbind) { vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + anim::track::handle, 0); }

// a0 track: v0 = 1 when its block is present.
GAME_FUNCTION(anim_track_ready) { vexo::return_s32(ctx, ready(rdram, ctx, vexo::arg_u32(ctx, 0)) ? 1 : 0); }

// a0 track: v0 = the bound block's data address.
GAME_FUNCTION(anim_chunk_word) { return_u32(ctx, block_of(rdram, vexo::arg_u32(ctx, 0))); }

// a0 track: v0 = the motion record.
GAME_FUNCTION(anim_track_motion) { return_u32(ctx, motion_record(rdram, ctx, block_of(rdram, vexo::arg_u32(ctx, 0)))); }

// a0 track: v0 = the first event.
GAME_FUNCTION(anim_track_events) {
    return_u32(ctx, chunk(rdram, ctx, block_of(rdram, vexo::arg_u32(ctx, 0)), anim::block::event_list) + 8);
}

// a0 track: v0 = the number of events.
GAME_FUNCTION(anim_track_event_count) {
    const std::uint32_t events = chunk(rdram, ctx, block_of(rdram, vexo::arg_u32(ctx, 0)), anim::block::event_list);
    return_u32(ctx, vexo::load_u32(rdram, events + 4));
}

// a0 track, a1 destination: the 24-byte info record copied.
GAME_FUNCTION(anim_track_copy_info) {
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const std::uint32_t info = chunk(rdram, ctx, block_of(rdram, vexo::arg_u32(ctx, 0)), anim::block::info);
    for (std::uint32_t k = 0; k < anim::block::info_bytes; k += 4) vexo::store_u32(rdram, out + k, vexo::load_u32(rdram, info + k));
}

// a0 track, a1 archive table, a2 archive base, a3 switch allowed, stack words the address
// of the switched flag and a second track for the previous animation (each 0 for none).
// v0 = 1 after a switch, the loop frame when the current id is bound, 0 when its block is
// not ready, −1 when no id is bound.
GAME_FUNCTION(anim_track_bind_a) {
    const std::uint32_t t = vexo::arg_u32(ctx, 0);
    const std::uint32_t table = vexo::arg_u32(ctx, 1);
    const std::uint32_t base = vexo::arg_u32(ctx, 2);
    const std::uint32_t allow = vexo::arg_u32(ctx, 3);
    const std::uint32_t flag = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t prev = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::int16_t cur = vexo::load_s16(rdram, t + anim::track::current);
    const std::int16_t req = vexo::load_s16(rdram, t + anim::track::requested);

    // A switch is tried only when another id is requested and the caller allows it. The track is
    // marked active either way.
    if (req != cur && allow != 0) {
        vexo::store_u8(rdram, t + anim::track::active, 1);
        std::uint32_t saved[5];
        // The first 20 bytes of the track are saved before bind overwrites the handle and counts.
        // They are copied to prev only when the switch succeeds.
        for (std::uint32_t k = 0; k < 5; ++k) saved[k] = vexo::load_u32(rdram, t + 4 * k);
        // A request of −1 drops the handle and falls through to the current-id path below.
        if (req == -1) {
            vexo::store_u32(rdram, t + anim::track::handle, 0);
        } else if (bind(rdram, ctx, t, table, base, req)) {
            if (prev != 0) {
                for (std::uint32_t k = 0; k < 5; ++k) vexo::store_u32(rdram, prev + 4 * k, saved[k]);
                // The previous-animation track keeps the old state and gets the old id as both its
                // current and its requested id.
                vexo::store_u16(rdram, prev + anim::track::current, static_cast<std::uint16_t>(cur));
                vexo::store_u16(rdram, prev + anim::track::requested, static_cast<std::uint16_t>(cur));
                vexo::store_u8(rdram, prev + anim::track::active, 1);
            }
            vexo::store_u16(rdram, t + anim::track::current, static_cast<std::uint16_t>(req));
            vexo::store_u16(rdram, t + anim::track::requested, static_cast<std::uint16_t>(req));
            // A switched track restarts at time 0 with its looped flag cleared.
            vexo::store_u32(rdram, t + anim::track::time, 0);
            vexo::store_u8(rdram, t + anim::track::looped, 0);
            vexo::store_u8(rdram, t + anim::track::active, 1);
            if (flag != 0) vexo::store_u32(rdram, flag, 1);
            vexo::return_s32(ctx, 1);
            return;
        }
    }
    // Reached when no switch happened, including when the requested block is not ready yet. In
    // that case the current id is requested again and its handle replaces the pending one.
    if (flag != 0) vexo::store_u32(rdram, flag, 0);
    if (cur == -1) {
        vexo::store_u32(rdram, t + anim::track::handle, 0);
        vexo::return_s32(ctx, -1);
        return;
    }
    if (bind(rdram, ctx, t, table, base, cur)) {
        return_u32(ctx, vexo::load_u32(rdram, t + anim::track::loop_frame));
    } else {
        vexo::return_s32(ctx, 0);
    }
}

// a0 track, a1 archive table, a2 archive base, a3 id: v0 = 1 when the id's block is ready
// and bound; −1 unbinds.
GAME_FUNCTION(anim_track_bind_b) {
    const std::uint32_t t = vexo::arg_u32(ctx, 0);
    const auto id = static_cast<std::int16_t>(vexo::arg_u32(ctx, 3));
    // The −1 test uses the whole 32-bit argument, so only an argument of exactly −1 unbinds. It
    // returns 0.
    if (static_cast<std::int32_t>(vexo::arg_u32(ctx, 3)) == -1) {
        vexo::store_u32(rdram, t + anim::track::handle, 0);
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, bind(rdram, ctx, t, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), id) ? 1 : 0);
}

// a0 track, a1 joint, a2 frame (float), a3 destination: the joint's translation.
GAME_FUNCTION(anim_sample_track_a) {
    sample_translation(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), math::float_arg(ctx, 2),
                       vexo::arg_u32(ctx, 3));
}

// a0 track, a1 joint, a2 frame (float), a3 destination: the joint's rotation quaternion.
GAME_FUNCTION(anim_sample_track_b) {
    const std::uint32_t t = vexo::arg_u32(ctx, 0);
    const std::uint32_t j = vexo::arg_u32(ctx, 1);
    const float time = math::float_arg(ctx, 2);
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    const JointSource source = joint_source(rdram, ctx, t, j, anim::block::rotations);
    // Joints without a rotation track use the default pose's quaternion, scaled by pose_scale.
    if (source.index == -1) {
        pose_rotation(rdram, source.pose, vexo::load_f32(rdram, constant::pose_scale), out);
        return;
    }
    const float x = time * source.tracks.rate;
    const FramePair pair = rotation_pair(x, source.tracks.frames, vexo::load_u32(rdram, t + anim::track::loop_frame),
                                         source.tracks.rate, vexo::load_f32(rdram, constant::rotation_end_from),
                                         vexo::load_f32(rdram, constant::rotation_end_to));
    // The fraction is taken from the floor of the scaled frame position, independent of where the
    // frame pair wrapped.
    slerp(rdram, ctx, out, x - static_cast<float>(floor_of(x)), frame_at(source.track, pair.from),
          frame_at(source.track, pair.to));
}

// a0 track, a1 frame (float): f0 = the yaw at that frame.
GAME_FUNCTION(anim_track_yaw) {
    math::return_f32(ctx, yaw_at(rdram, ctx, vexo::arg_u32(ctx, 0), math::float_arg(ctx, 1),
                                 vexo::load_f32(rdram, constant::yaw_scale)));
}

// a0 track, a1 locator: the frame pairs and fraction of the track's time; v0 = 4 × the
// later translation frame, or 0 with nothing written when no block is ready.
GAME_FUNCTION(anim_track_locate) {
    const std::uint32_t t = vexo::arg_u32(ctx, 0);
    const std::uint32_t lc = vexo::arg_u32(ctx, 1);
    if (!ready(rdram, ctx, t)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t d = block_of(rdram, t);
    const std::uint32_t s5 = chunk(rdram, ctx, d, anim::block::tracks);
    // Both addresses skip the 8-byte chunk header, so the locator samplers index joint entries
    // directly.
    vexo::store_u32(rdram, lc + anim::locator::joint_map, chunk(rdram, ctx, d, anim::block::joint_map) + 8);
    vexo::store_u32(rdram, lc + anim::locator::pose, chunk(rdram, ctx, d, anim::block::default_pose) + 8);
    vexo::store_u32(rdram, lc + anim::locator::translations, chunk(rdram, ctx, s5, anim::block::translations));
    vexo::store_u32(rdram, lc + anim::locator::rotations, chunk(rdram, ctx, s5, anim::block::rotations));
    // Unlike the track samplers, the time is used as the frame position without multiplying by the
    // header rate, and the yaw frame count serves as the frame count.
    const float time = vexo::load_f32(rdram, t + anim::track::time);
    const auto frames = static_cast<float>(vexo::load_s16(rdram, t + anim::track::yaw_frames));
    const float rho = vexo::load_f32(rdram, constant::locator_rate);
    vexo::store_f32(rdram, lc + anim::locator::fraction, time - static_cast<float>(floor_of(time)));

    // The rotation pair receives the raw loop value, so no_loop wraps to frame 0 there. The
    // translation pair below maps no_loop to loop frame 0 instead.
    const std::uint32_t stored_loop = vexo::load_u32(rdram, t + anim::track::loop_frame);
    const std::uint32_t loop = stored_loop == anim::track::no_loop ? 0 : stored_loop;
    const FramePair rotation = rotation_pair(time, frames, stored_loop, rho, vexo::load_f32(rdram, constant::locator_end_from),
                                             vexo::load_f32(rdram, constant::locator_end_to));
    // Offsets are stored as 4 × frame index. The locator samplers multiply by 4 again, so each
    // frame step is 16 bytes.
    vexo::store_u32(rdram, lc + anim::locator::rot_from, 4 * static_cast<std::uint32_t>(rotation.from));
    vexo::store_u32(rdram, lc + anim::locator::rot_to, 4 * static_cast<std::uint32_t>(rotation.to));

    std::int32_t i = floor_of(time);
    if (frames <= static_cast<float>(i)) i = loop_index(loop, rho);
    std::int32_t n = i + 1;
    if (frames <= static_cast<float>(n)) n = loop_index(loop, rho);
    vexo::store_u32(rdram, lc + anim::locator::pos_from, 4 * static_cast<std::uint32_t>(i));
    vexo::store_u32(rdram, lc + anim::locator::pos_to, 4 * static_cast<std::uint32_t>(n));
    // v0 repeats the stored pos_to offset.
    return_u32(ctx, 4 * static_cast<std::uint32_t>(n));
}

// a0 locator, a1 joint, a2 destination: the joint's translation at the located time.
GAME_FUNCTION(anim_locator_sample_pos) {
    const std::uint32_t lc = vexo::arg_u32(ctx, 0);
    const std::uint32_t j = vexo::arg_u32(ctx, 1);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    const std::int16_t ix = vexo::load_s16(rdram, vexo::load_u32(rdram, lc + anim::locator::joint_map) + 4 * j);
    if (ix == -1) {
        // Default-pose entries here use the fixed 20-byte stride rather than the stride held in
        // the pose chunk.
        const std::uint32_t e = vexo::load_u32(rdram, lc + anim::locator::pose) + pose_entry_bytes * j;
        for (std::uint32_t k = 0; k < 12; k += 4) vexo::store_u32(rdram, out + k, vexo::load_u32(rdram, e + k));
        return;
    }
    const std::uint32_t f =
        chunk(rdram, ctx, vexo::load_u32(rdram, lc + anim::locator::translations), static_cast<std::uint32_t>(ix));
    const std::uint32_t a = f + 4 * vexo::load_u32(rdram, lc + anim::locator::pos_from);
    const std::uint32_t b = f + 4 * vexo::load_u32(rdram, lc + anim::locator::pos_to);
    const float fraction = vexo::load_f32(rdram, lc + anim::locator::fraction);
    for (std::uint32_t k = 0; k < 12; k += 4) {
        const float from = vexo::load_f32(rdram, a + k);
        // Interpolates as from + fraction·(to − from), a different form from sample_translation's
        // weighted sum, so float rounding can differ.
        vexo::store_f32(rdram, out + k, (fraction * (vexo::load_f32(rdram, b + k) - from)) + from);
    }
}

// a0 locator, a1 joint, a2 destination: the joint's rotation at the located time.
GAME_FUNCTION(anim_locator_sample_rot) {
    const std::uint32_t lc = vexo::arg_u32(ctx, 0);
    const std::uint32_t j = vexo::arg_u32(ctx, 1);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    // The rotation index is the entry's second halfword.
    const std::int16_t ix = vexo::load_s16(rdram, vexo::load_u32(rdram, lc + anim::locator::joint_map) + 4 * j + 2);
    if (ix == -1) {
        pose_rotation(rdram, vexo::load_u32(rdram, lc + anim::locator::pose) + pose_entry_bytes * j,
                      vexo::load_f32(rdram, constant::locator_pose_scale), out);
        return;
    }
    const std::uint32_t f =
        chunk(rdram, ctx, vexo::load_u32(rdram, lc + anim::locator::rotations), static_cast<std::uint32_t>(ix));
    slerp(rdram, ctx, out, vexo::load_f32(rdram, lc + anim::locator::fraction),
          f + 4 * vexo::load_u32(rdram, lc + anim::locator::rot_from), f + 4 * vexo::load_u32(rdram, lc + anim::locator::rot_to));
}

// a0 track, a1 translation delta (3 floats), a2 yaw delta, a3 object: the time advanced by
// one step, the root motion over it written and the events on the way fired.
GAME_FUNCTION(anim_track_advance) {
    const std::uint32_t t = vexo::arg_u32(ctx, 0);
    const std::uint32_t dp_at = vexo::arg_u32(ctx, 1);
    const std::uint32_t dy_at = vexo::arg_u32(ctx, 2);
    const std::uint32_t obj = vexo::arg_u32(ctx, 3);
    // Both outputs are zeroed first, so the final stores write the sums accumulated below.
    math::Vec3 dp{0.0f, 0.0f, 0.0f};
    float dy = 0.0f;
    math::store_vec3(rdram, dp_at, dp);
    vexo::store_f32(rdram, dy_at, dy);

    const auto time = [&] { return vexo::load_f32(rdram, t + anim::track::time); };
    const auto set_time = [&](float v) { vexo::store_f32(rdram, t + anim::track::time, v); };
    const std::int32_t last = vexo::load_s16(rdram, t + anim::track::yaw_frames) - 1;
    const auto lf = static_cast<float>(last);
    // Jumping to the end moves the time to the last yaw frame and fires the events from 0 up to
    // it. The flag is then cleared, so the jump happens once per setting.
    if (vexo::load_u32(rdram, obj + object_flags) & jump_to_end) {
        set_time(lf);
        fire_events(rdram, ctx, obj, t, 0.0f, time());
        vexo::store_u32(rdram, obj + object_flags, vexo::load_u32(rdram, obj + object_flags) & ~jump_to_end);
    }
    const std::uint32_t mo = motion_record(rdram, ctx, block_of(rdram, t));

    // Scratch space on the stack for joint 0's sampled translation.
    abi::StackFrame frame(ctx, math::vec3_bytes);
    const auto joint0 = [&](float at) {
        sample_translation(rdram, ctx, t, 0, at, frame.at(0));
        return math::load_vec3(rdram, frame.at(0));
    };
    // Accumulates the translation of joint 0 between two frames as the root motion.
    const auto add_motion = [&](const math::Vec3& from, const math::Vec3& to) {
        dp = {(dp.x + to.x) - from.x, (dp.y + to.y) - from.y, (dp.z + to.z) - from.z};
    };
    const float t0 = time();
    math::Vec3 p0 = joint0(t0);
    float y0 = yaw_at(rdram, ctx, t, t0, vexo::load_f32(rdram, constant::advance_yaw_start));
    if ((vexo::load_u32(rdram, obj + object_flags) & jump_to_end) == 0) {
        // One step is the motion record's speed times the frame-time factor. It is scaled by the
        // double constant and added to the time in double precision before narrowing back to
        // float.
        const float step = vexo::load_f32(rdram, mo + motion::speed) * vexo::load_f32(rdram, math::frame_time_factor);
        set_time(static_cast<float>(static_cast<double>(t0) +
                                    (vexo::load_f64(rdram, constant::advance_speed) * static_cast<double>(step))));
    }
    fire_events(rdram, ctx, obj, t, t0, time());

    // Stepping past the last frame splits the motion. First the motion and yaw change from the
    // start up to the last frame are added. Then the time wraps and the remainder is measured from
    // the loop frame.
    if (lf < time()) {
        add_motion(p0, joint0(lf));
        dy = dy + angle_diff(rdram, ctx, yaw_at(rdram, ctx, t, lf, vexo::load_f32(rdram, constant::advance_yaw_start)), y0);
        std::uint32_t loop = vexo::load_u16(rdram, mo + motion::loop_frame);
        if (loop == anim::track::no_loop) loop = 0;
        const auto lp = static_cast<float>(loop);
        // The overshoot is carried past the loop frame. With last 30, loop 10 and time 31.5, w =
        // 11.5. If w still lies beyond the last frame, the time is set to the loop frame itself.
        const float w = (lp + time()) - lf;
        set_time(lf < w ? lp : w);
        // A track is deactivated only when its loop frame does not precede the last frame, no
        // other animation is requested, and it has no events.
        if (loop >= static_cast<std::uint32_t>(last) &&
            vexo::load_u16(rdram, t + anim::track::current) == vexo::load_u16(rdram, t + anim::track::requested) &&
            abi::call(rdram, ctx, game::anim_track_event_count, {t}) == 0) {
            vexo::store_u8(rdram, t + anim::track::active, 0);
        }
        fire_events(rdram, ctx, obj, t, lp, time());
        // The start position and yaw are re-sampled at the loop frame, so the remaining motion is
        // measured from there.
        p0 = joint0(lp);
        y0 = yaw_at(rdram, ctx, t, lp, vexo::load_f32(rdram, constant::advance_yaw_loop));
        vexo::store_u8(rdram, t + anim::track::looped, 1);
    }
    add_motion(p0, joint0(time()));
    // The yaw change is the angle difference from the current base yaw to the yaw at the new time,
    // using the end scale constant.
    dy = dy + angle_diff(rdram, ctx, yaw_at(rdram, ctx, t, time(), vexo::load_f32(rdram, constant::advance_yaw_end)), y0);
    math::store_vec3(rdram, dp_at, dp);
    vexo::store_f32(rdram, dy_at, dy);
}

}  // namespace game
