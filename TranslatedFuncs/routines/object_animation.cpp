// An object's animation each frame: its current and previous tracks bound to its animation
// item and sampled, the cross-fade from the previous animation after a switch, the sampled
// root motion applied to heading and position; and the animation events of a span of time.

#include "../math/anim_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "../world/world_records.hpp"
#include "anim_events.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u32;

namespace track = anim::track;

// Cartridge constants.
constexpr std::uint32_t curve_cubic = 0x800F8F88;      // f64
constexpr std::uint32_t curve_square = 0x800F8F90;     // f64
constexpr std::uint32_t anim_item_tag = 0x800F8F74;
constexpr std::uint32_t dispatched_events = 0x80102BF0;

constexpr std::uint32_t request_flags = 4;

// The transition record of an animation.
constexpr std::uint32_t transition_length = 0x00;  // u16
constexpr std::uint32_t transition_start_slope = 0x05;
constexpr std::uint32_t transition_end_slope = 0x07;

namespace event = anim_event;

// Events that a kind-1 object with entry id 12 fires once until the latch is cleared.
constexpr std::uint32_t latch_bit = 0x2000000;
constexpr std::int8_t latching_entry_id = 12;
bool latched_event(std::uint32_t number) { return number == 0 || number == 23 || number == 29 || number == 30; }

constexpr std::int32_t kind_actor = 1;
constexpr std::int32_t kind_node_frame = 4;
constexpr std::uint32_t node_matrix_bytes = 64;
// No model has more nodes, so no node block holds a matrix past this index.
constexpr std::int32_t max_nodes = 128;

std::uint32_t flags(const std::uint8_t* rdram, std::uint32_t obj) { return object::flags_of(rdram, obj); }
void set_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits) {
    store_u32(rdram, obj + object::flags, flags(rdram, obj) | bits);
}
void clear_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits) {
    store_u32(rdram, obj + object::flags, flags(rdram, obj) & ~bits);
}

// Records on obj_anim_update's own frame.
constexpr std::uint32_t frame_switched = 0;
constexpr std::uint32_t frame_root = 4;
constexpr std::uint32_t frame_yaw = frame_root + 12;
constexpr std::uint32_t frame_previous_root = frame_yaw + 4;
constexpr std::uint32_t frame_previous_yaw = frame_previous_root + 12;
constexpr std::uint32_t frame_matrix = frame_previous_yaw + 4;
constexpr std::uint32_t frame_move = frame_matrix + 64;
constexpr std::uint32_t frame_turned = frame_move + 12;
constexpr std::uint32_t update_frame_size = frame_turned + 12;

class AnimUpdate {
public:
    AnimUpdate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t frame)
        : rdram_(rdram), ctx_(ctx), obj_(obj), frame_(frame), current_(obj + object::current_track),
          previous_(obj + object::previous_track) {}

    void run();

private:
    std::uint32_t call(MipsFunction function, std::initializer_list<std::uint32_t> args) {
        return abi::call(rdram_, ctx_, function, args);
    }
    std::uint32_t at(std::uint32_t offset) const { return frame_ + offset; }
    bool gated_by_world_mode();
    void start_cross_fade();
    void cross_fade(std::uint32_t data, std::uint32_t key);
    void root_motion();

    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t obj_;
    std::uint32_t frame_;
    std::uint32_t current_;
    std::uint32_t previous_;
};

// In world mode 4 both tracks that are not marked changed get their byte +0x0A set, and the
// step runs only for a drawable object whose animation changed or is fading.
bool AnimUpdate::gated_by_world_mode() {
    if (vexo::load_s32(rdram_, world::record + world::play_state) != world::state_play) return false;
    for (const std::uint32_t t : {current_, previous_})
        if (load_u8(rdram_, t + track::active) == 0) vexo::store_u8(rdram_, t + track::looped, 1);
    const std::uint32_t f = flags(rdram_, obj_);
    const bool changing = load_u8(rdram_, current_ + track::active) != 0 || (f & object::flag_blending) != 0;
    return !(changing && (f & object::flag_shown) != 0);
}

void AnimUpdate::start_cross_fade() {
    if (load_u32(rdram_, at(frame_switched)) == 0 || vexo::load_s16(rdram_, previous_ + track::current) == -1) return;
    const std::uint32_t transition = call(anim_track_motion, {current_});
    const std::uint16_t length = vexo::load_u16(rdram_, transition + transition_length);
    if (length == 0) {
        clear_flags(rdram_, obj_, object::flag_blending);
        return;
    }
    set_flags(rdram_, obj_, object::flag_blending);
    store_f32(rdram_, obj_ + object::blend_time, 0.0f);
    vexo::store_u16(rdram_, obj_ + object::blend_length, length);
    vexo::store_u8(rdram_, obj_ + object::blend_start_slope, load_u8(rdram_, transition + transition_start_slope));
    vexo::store_u8(rdram_, obj_ + object::blend_end_slope, load_u8(rdram_, transition + transition_end_slope));
}

void AnimUpdate::cross_fade(std::uint32_t data, std::uint32_t key) {
    call(anim_track_bind_a, {previous_, data, key, 0, 0, 0});
    if (call(anim_track_ready, {previous_}) == 0) {
        clear_flags(rdram_, obj_, object::flag_blending);
        return;
    }
    const float step = load_f32(rdram_, math::frame_time_factor);
    const float time = load_f32(rdram_, obj_ + object::blend_time) + step;
    store_f32(rdram_, obj_ + object::blend_time, time);
    const auto length = static_cast<float>(vexo::load_s16(rdram_, obj_ + object::blend_length));
    if (time > length) {
        clear_flags(rdram_, obj_, object::flag_blending);
    } else {
        // A cubic from 0 to 1 whose end tangents are the two slopes.
        const float t = time / (length + step);
        const auto s = static_cast<float>(load_u8(rdram_, obj_ + object::blend_start_slope));
        const auto d = static_cast<float>(load_u8(rdram_, obj_ + object::blend_end_slope));
        const double td = t;
        const double c1 = vexo::load_f64(rdram_, curve_cubic);
        const double c2 = vexo::load_f64(rdram_, curve_square);
        const double w = (c1 + d + s) * (td * td * td) + (c2 - d - 2.0 * s) * (td * td) + static_cast<double>(s * t);
        const auto weight = static_cast<float>(w);
        store_f32(rdram_, obj_ + object::blend_weight, weight);

        call(anim_track_advance, {previous_, at(frame_previous_root), at(frame_previous_yaw), obj_});
        const Vec3 from = math::load_vec3(rdram_, at(frame_previous_root));
        const Vec3 to = math::load_vec3(rdram_, at(frame_root));
        math::store_vec3(rdram_, at(frame_root),
                         {from.x + weight * (to.x - from.x), from.y + weight * (to.y - from.y),
                          from.z + weight * (to.z - from.z)});
        vexo::set_fpr_f32(ctx_, 12, weight);
        vexo::set_fpr_f32(ctx_, 14, load_f32(rdram_, at(frame_previous_yaw)));
        call(math_angle_lerp, {0, 0, load_u32(rdram_, at(frame_yaw))});
        store_f32(rdram_, at(frame_yaw), vexo::fpr_f32(ctx_, 0));
    }
    call(anim_track_unbind, {previous_});
}

// The root moves on the ground plane only: its first component along x, its second along z,
// both turned by the new heading and scaled by the object's scale.
void AnimUpdate::root_motion() {
    const std::uint32_t heading = obj_ + object::heading;
    store_f32(rdram_, heading, load_f32(rdram_, heading) - load_f32(rdram_, at(frame_yaw)));
    call(math_angle_wrap, {heading});
    const Vec3 root = math::load_vec3(rdram_, at(frame_root));
    math::store_vec3(rdram_, at(frame_move), {root.x, 0.0f, root.y});
    call(math_mtx_rot_y, {at(frame_matrix), load_u32(rdram_, heading)});
    call(math_mtx_xform_point, {at(frame_matrix), at(frame_move), at(frame_turned)});
    const Vec3 turned = math::load_vec3(rdram_, at(frame_turned));
    const std::uint32_t x = obj_ + object::position;
    const std::uint32_t z = obj_ + object::position + 8;
    store_f32(rdram_, x, load_f32(rdram_, x) + load_f32(rdram_, obj_ + object::scale) * turned.x);
    store_f32(rdram_, z, load_f32(rdram_, z) + load_f32(rdram_, obj_ + object::scale + 8) * turned.z);
}

void AnimUpdate::run() {
    if (gated_by_world_mode()) return;
    const std::uint32_t key = load_u32(rdram_, obj_ + object::anim_item);
    const auto entries = static_cast<std::int32_t>(vexo::load_s8(rdram_, obj_ + object::anim_entry_count));
    const auto size = static_cast<std::uint32_t>(entries * 4 + 15) & ~7u;
    const std::uint32_t item = call(res_get, {key, key, size, request_flags, 0, 0, anim_item_tag, 0});
    if (item == 0) return;
    const std::uint32_t data = load_u32(rdram_, item + 0);

    store_u32(rdram_, at(frame_switched), 0);
    call(anim_track_bind_a, {current_, data, key, 1, at(frame_switched), previous_});
    if (call(anim_track_ready, {current_}) == 0) return;
    call(anim_track_advance, {current_, at(frame_root), at(frame_yaw), obj_});
    start_cross_fade();
    if ((flags(rdram_, obj_) & object::flag_blending) != 0) cross_fade(data, key);
    call(anim_track_unbind, {current_});
    if ((flags(rdram_, obj_) & object::flag_root_motion) != 0) root_motion();
}

// Where an event happens: its offset carried by the matrix of its node, of the object's
// event node (kind 4) or of the object.
class EventPoint {
public:
    EventPoint(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t frame)
        : rdram_(rdram), ctx_(ctx), obj_(obj), matrix_(frame), offset_(frame + 64), point_(frame + 76) {}
    static constexpr std::uint32_t frame_size = 88;

    // An event of a node that no model can have happens at the object, as one without a
    // node block does.
    std::uint32_t of_node(std::uint32_t entry, std::int32_t node) {
        const std::uint32_t block = load_u32(rdram_, obj_ + object::part_poses);
        if (block == 0 || node < 0 || node >= max_nodes) return obj_ + object::position;
        node_matrix(block, node);
        abi::call(rdram_, ctx_, math_mtx_xform_point, {matrix_, entry + event::offset, point_});
        return point_;
    }

    // The object's own events read their offset with y and z exchanged.
    std::uint32_t of_object(std::uint32_t entry) {
        const std::uint32_t o = entry + event::offset;
        Vec3 offset{load_f32(rdram_, o), load_f32(rdram_, o + 8), load_f32(rdram_, o + 4)};
        const std::uint32_t type = object::type_of(rdram_, obj_);
        const std::int32_t node = vexo::load_s32(rdram_, type + type_record::kind4_node);
        const std::uint32_t block = load_u32(rdram_, obj_ + object::part_poses);
        std::uint32_t matrix = obj_ + object::matrix;
        if (vexo::load_s32(rdram_, type + type_record::kind) == kind_node_frame && node >= 0 && node < max_nodes &&
            block != 0) {
            offset.z = 0.0f;
            node_matrix(block, node);
            matrix = matrix_;
        }
        math::store_vec3(rdram_, offset_, offset);
        abi::call(rdram_, ctx_, math_mtx_xform_point, {matrix, offset_, point_});
        return point_;
    }

private:
    void node_matrix(std::uint32_t block, std::int32_t node) {
        const std::uint32_t fixed = block + static_cast<std::uint32_t>(node) * node_matrix_bytes;
        abi::call(rdram_, ctx_, math_mtx_build_d, {matrix_, fixed});
    }

    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t obj_;
    std::uint32_t matrix_, offset_, point_;
};

// Whether a latched event may fire now; firing sets the latch.
bool take_latch(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t number) {
    if (!latched_event(number) || object::kind_of(rdram, obj) != kind_actor ||
        vexo::load_s8(rdram, obj + object::current_entry_id) != latching_entry_id)
        return true;
    const std::uint32_t second = load_u32(rdram, obj + object::brain_flags);
    if ((second & latch_bit) != 0) return false;
    store_u32(rdram, obj + object::brain_flags, second | latch_bit);
    return true;
}

}  // namespace

// a0 object: one frame of its animation.
GAME_FUNCTION(obj_anim_update) {
    abi::StackFrame frame(ctx, update_frame_size);
    AnimUpdate(rdram, ctx, vexo::arg_u32(ctx, 0), frame.at(0)).run();
}

// a0 object, a1 its track, a2 and a3 the span [start, end) of frames (float bits): the
// track's events in the span are dispatched. Only the current track fires unless the object
// lets the previous one fire too.
GAME_FUNCTION(obj_anim_events) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t t = vexo::arg_u32(ctx, 1);
    const float start = math::float_arg(ctx, 2);
    const float end = math::float_arg(ctx, 3);
    if ((flags(rdram, obj) & object::flag_previous_track_events) == 0 && t != obj + object::current_track) return;

    const std::int32_t count = anim_event::readable_count(rdram, ctx, t);
    if (count <= 0) return;
    const std::uint32_t first = abi::call(rdram, ctx, anim_track_events, {t});
    abi::StackFrame frame(ctx, EventPoint::frame_size);
    EventPoint where(rdram, ctx, obj, frame.at(0));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = first + static_cast<std::uint32_t>(i) * event::bytes;
        const auto at = static_cast<float>(vexo::load_u16(rdram, entry + event::frame));
        if (!(start <= at && at < end)) continue;
        const std::uint32_t number = vexo::load_u16(rdram, entry + event::number);
        const bool fires = take_latch(rdram, obj, number);
        const std::int16_t node = vexo::load_s16(rdram, entry + event::node);
        if (node != -1 && !fires) continue;
        const std::uint32_t point = node != -1 ? where.of_node(entry, node) : where.of_object(entry);
        if (!fires) continue;
        const Vec3 p = math::load_vec3(rdram, point);
        abi::call(rdram, ctx, evt_dispatch,
                  {obj, obj, number, 0xFFFFFFFFu, math::bits(p.x), math::bits(p.y), math::bits(p.z),
                   load_u32(rdram, entry + event::params), load_u32(rdram, entry + event::params + 4)});
        store_u32(rdram, dispatched_events, load_u32(rdram, dispatched_events) + 1);
    }
}

}  // namespace game
