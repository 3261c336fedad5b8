// Playing the running camera path: eye and target along the items' spline tables, the
// colour, fade and two scalar tracks, the camera record's position and angles, the start
// point and orientation, and the timed events that activate level rows or chain another
// path.

#include <algorithm>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/sequence_access.hpp"
#include "../world/sequence_records.hpp"
#include "../world/world_records.hpp"
#include "camera_path_records.hpp"
#include "game/functions.hpp"
#include "spline_table_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace seq = sequence;
namespace cp = camera_path;
using abi::call;
using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;

namespace playback_constant {
constexpr std::uint32_t position_scale = 0x80114714;
constexpr std::uint32_t follow_yaw_offset = 0x80114718;  // double
constexpr std::uint32_t colour_unit = 0x801146FC;
constexpr std::uint32_t fade_unit = 0x80114700;
constexpr std::uint32_t fade_max = 0x80114704;
constexpr std::uint32_t fade_overshoot = 0x80114978;
constexpr std::uint32_t track3_default = 0x80114708;
constexpr std::uint32_t smoothstep_square = 0x8011470C;
constexpr std::uint32_t smoothstep_unit = 0x80114710;
constexpr std::uint32_t done_below = 0x80114860;
constexpr std::uint32_t done = 0x80114864;
constexpr std::uint32_t idle_target_x = 0x8011486C;
}  // namespace playback_constant

// The collision query the eye is pulled in with, and its contact point.
constexpr std::uint32_t move_query = 0x80126E20;
constexpr std::uint32_t move_contact = 0x80126FF8;
constexpr std::uint32_t lead_saved_bytes = 80;
constexpr std::uint32_t matrix_bytes = 64;

// Camera record fields the path writes.
namespace camera_field {
constexpr std::uint32_t yaw = 0x28;    // f32
constexpr std::uint32_t pitch = 0x2C;  // f32
constexpr std::uint32_t eye = 0x38;    // f32 x, y, z
}  // namespace camera_field

Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

std::uint32_t block_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chunk) {
    const std::uint32_t block = seq::record(rdram) == 0 ? 0 : seq::field(rdram, seq::data);
    return block == 0 ? 0 : call(rdram, ctx, chunk_ptr, {block, chunk});
}

std::uint32_t key_count(const std::uint8_t* rdram, std::uint32_t track) {
    if (track == 0) return 0;
    const auto n = vexo::load_s32(rdram, track + cp::array_block::count);
    return n < 0 ? 0 : static_cast<std::uint32_t>(n);
}

// A track of keys: element size, the key's offset, and where a time falls among them.
struct Track {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t bytes = 0;
    std::uint32_t key_at = 0;

    std::uint32_t element(std::uint32_t i) const { return first + bytes * i; }
    float key(const std::uint8_t* rdram, std::uint32_t i) const { return load_f32(rdram, element(i) + key_at); }
};

Track track_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chunk, std::uint32_t bytes, std::uint32_t key_at) {
    const std::uint32_t t = block_chunk(rdram, ctx, chunk);
    return {t + cp::array_block::elements, key_count(rdram, t), bytes, key_at};
}

// Between keys: k is the first key from 1 on at or above t (its predecessor lies below
// t), u the fraction of the way from key k − 1.
struct Between {
    std::uint32_t k;
    float u;
};

enum class Where { none, first, last, between };

Where locate(const std::uint8_t* rdram, const Track& track, float t, Between& between) {
    if (track.count == 0) return Where::none;
    if (t <= track.key(rdram, 0)) return Where::first;
    if (t >= track.key(rdram, track.count - 1)) return Where::last;
    std::uint32_t k = track.count - 1;
    for (std::uint32_t i = 1; i < track.count; ++i) {
        if (track.key(rdram, i) >= t) {
            k = i;
            break;
        }
    }
    const float before = track.key(rdram, k - 1);
    between = {k, (t - before) / (track.key(rdram, k) - before)};
    return Where::between;
}

// One value of the colour keys at t, blended with the unit term at `unit`.
float colour_value(const std::uint8_t* rdram, const Track& track, float t, std::uint32_t field, std::uint32_t unit) {
    Between b{};
    switch (locate(rdram, track, t, b)) {
        case Where::none:
            return 0.0f;
        case Where::first:
            return load_f32(rdram, track.element(0) + field);
        case Where::last:
            return load_f32(rdram, track.element(track.count - 1) + field);
        case Where::between:
            break;
    }
    return (load_f32(rdram, unit) - b.u) * load_f32(rdram, track.element(b.k - 1) + field) +
           b.u * load_f32(rdram, track.element(b.k) + field);
}

// The spline tables of one curve (eye or target) over the items, each item's span
// following the one before.
Vec3 curve_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, float t, std::uint32_t table_chunk,
              std::uint32_t hold_word) {
    const std::uint32_t items = block_chunk(rdram, ctx, cp::items_chunk);
    float start = 0.0f;
    for (std::uint32_t i = 0; items != 0 && i < load_u32(rdram, items + cp::chunk_block::count); ++i) {
        const std::uint32_t item = call(rdram, ctx, chunk_ptr, {items, i});
        const std::uint32_t table = call(rdram, ctx, chunk_ptr, {item, table_chunk});
        const auto count = vexo::load_s32(rdram, table + spline_table::count);
        const float length =
            count < 1 ? 0.0f
                      : load_f32(rdram, table + spline_table::entries +
                                            spline_table::entry_bytes * static_cast<std::uint32_t>(count - 1) +
                                            spline_table::key);
        const float end = start + length;
        const bool last = i + 1 == load_u32(rdram, items + cp::chunk_block::count);
        if ((i == 0 && t <= 0.0f) || (last && t > end) || (start <= t && t <= end)) {
            const std::uint32_t holds = call(rdram, ctx, chunk_ptr, {item, cp::item::holds});
            const float local = load_u32(rdram, holds + hold_word) != 0 ? 0.0f : t - start;
            call(rdram, ctx, spline_table_eval,
                 {out, table + spline_table::entries, static_cast<std::uint32_t>(count), math::bits(local)});
            return math::load_vec3(rdram, out);
        }
        start = end;
    }
    math::store_vec3(rdram, out, {0.0f, 0.0f, 0.0f});
    return {0.0f, 0.0f, 0.0f};
}

void return_address(MipsContext* ctx, std::uint32_t value) { vexo::return_s32(ctx, static_cast<std::int32_t>(value)); }

Vec3 call_curve(std::uint8_t* rdram, MipsContext* ctx, MipsFunction reader, std::uint32_t out, float t) {
    call(rdram, ctx, reader, {out, math::bits(t)});
    return math::load_vec3(rdram, out);
}

float call_angle(std::uint8_t* rdram, MipsContext* ctx, MipsFunction angle, std::uint32_t vector) {
    call(rdram, ctx, angle, {vector});
    return vexo::fpr_f32(ctx, 0);
}

void set_reference(std::uint8_t* rdram, Vec3 position, float yaw) {
    math::store_vec3(rdram, seq::record(rdram) + seq::anchor, position);
    seq::set_field_f32(rdram, seq::anchor + 12, yaw);
}

// Pulls the eye in front of whatever lies between it and the target, moving the lead
// record from the target toward the eye and putting it back afterwards.
Vec3 pulled_in_eye(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t lead, Vec3 eye, Vec3 target) {
    const abi::StackFrame saved(ctx, lead_saved_bytes);
    for (std::uint32_t i = 0; i < lead_saved_bytes; i += 4)
        vexo::store_u32(rdram, saved.at(i), load_u32(rdram, lead + i));
    math::store_vec3(rdram, lead + bigrec::pos, target);
    call(rdram, ctx, scene_cells_stream, {world::record});
    const std::uint32_t hit =
        call(rdram, ctx, s0_float_1237, {lead, math::bits(eye.x), math::bits(eye.y), math::bits(eye.z), move_query});
    call(rdram, ctx, scene_lists_end_frame, {world::record});
    for (std::uint32_t i = 0; i < lead_saved_bytes; i += 4)
        vexo::store_u32(rdram, lead + i, load_u32(rdram, saved.at(i)));
    return hit != 0 ? math::load_vec3(rdram, move_contact) : eye;
}

// The level row an event names, or 0 when its table is missing or the index lies outside
// the table's count.
std::uint32_t event_row(const std::uint8_t* rdram, std::uint32_t event) {
    const bool first_table = load_u32(rdram, event + cp::event::table) == 0;
    const std::uint32_t table = load_u32(rdram, world::record + (first_table ? world::object_links : world::key_links));
    const auto count =
        vexo::load_s32(rdram, world::record + (first_table ? world::object_link_count : world::key_link_count));
    const auto index = vexo::load_s32(rdram, event + cp::event::row);
    if (table == 0 || index < 0 || index >= count) return 0;
    return table + 24 * static_cast<std::uint32_t>(index);
}

bool row_chains(const std::uint8_t* rdram, std::uint32_t row) { return cp::is_chain_row(rdram, row); }

}  // namespace

// a0 output, a1 t (float bits): v0 = a0, the eye at t.
GAME_FUNCTION(current_rec_eye_at) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    curve_at(rdram, ctx, out, math::float_arg(ctx, 1), cp::item::eye_table, cp::item::hold_eye);
    return_address(ctx, out);
}

// a0 output, a1 t (float bits): v0 = a0, the target at t.
GAME_FUNCTION(current_rec_target_at) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    curve_at(rdram, ctx, out, math::float_arg(ctx, 1), cp::item::target_table, cp::item::hold_target);
    return_address(ctx, out);
}

// a0 output, a1 t (float bits): v0 = a0, red, green and blue of the colour keys at t.
GAME_FUNCTION(current_rec_colour_at) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const float t = math::float_arg(ctx, 1);
    const Track track = track_of(rdram, ctx, cp::colour_chunk, cp::colour_key::bytes, cp::colour_key::key);
    math::store_vec3(rdram, out,
                     {colour_value(rdram, track, t, cp::colour_key::red, playback_constant::colour_unit),
                      colour_value(rdram, track, t, cp::colour_key::green, playback_constant::colour_unit),
                      colour_value(rdram, track, t, cp::colour_key::blue, playback_constant::colour_unit)});
    return_address(ctx, out);
}

// f12 t: f0 = the fade level at t, widened by the overshoot and clamped to 0 .. the
// maximum.
GAME_FUNCTION(current_rec_fade_at) {
    const float t = vexo::fpr_f32(ctx, 12);
    const Track track = track_of(rdram, ctx, cp::colour_chunk, cp::colour_key::bytes, cp::colour_key::key);
    const float v = colour_value(rdram, track, t, cp::colour_key::fade, playback_constant::fade_unit);
    const float g = load_f32(rdram, playback_constant::fade_overshoot);
    const float top = load_f32(rdram, playback_constant::fade_max);
    const float level = (2.0f * g + top) * v - g;
    math::return_f32(ctx, std::max(0.0f, std::min(top, level)));
}

// f12 t: f0 = track 3 at t, a smoothstep between keys.
GAME_FUNCTION(current_rec_track3_at) {
    const float t = vexo::fpr_f32(ctx, 12);
    const Track track = track_of(rdram, ctx, cp::track3_chunk, cp::track_key::bytes, cp::track_key::key);
    const auto value = [&](std::uint32_t i) { return load_f32(rdram, track.element(i) + cp::track_key::value); };
    Between b{};
    float result = 0.0f;
    switch (locate(rdram, track, t, b)) {
        case Where::none:
            result = load_f32(rdram, playback_constant::track3_default);
            break;
        case Where::first:
            result = value(0);
            break;
        case Where::last:
            result = value(track.count - 1);
            break;
        case Where::between: {
            const float s =
                load_f32(rdram, playback_constant::smoothstep_square) * (b.u * b.u) - 2.0f * (b.u * b.u * b.u);
            result = (load_f32(rdram, playback_constant::smoothstep_unit) - s) * value(b.k - 1) + s * value(b.k);
            break;
        }
    }
    math::return_f32(ctx, result);
}

// f12 t: f0 = track 4 at t, linear between keys.
GAME_FUNCTION(current_rec_track4_at) {
    const float t = vexo::fpr_f32(ctx, 12);
    const Track track = track_of(rdram, ctx, cp::track4_chunk, cp::track_key::bytes, cp::track_key::key);
    const auto value = [&](std::uint32_t i) { return load_f32(rdram, track.element(i) + cp::track_key::value); };
    Between b{};
    float result = 0.0f;
    switch (locate(rdram, track, t, b)) {
        case Where::none:
            break;
        case Where::first:
            result = value(0);
            break;
        case Where::last:
            result = value(track.count - 1);
            break;
        case Where::between: {
            const float v0 = value(b.k - 1);
            result = v0 + (value(b.k) - v0) / (track.key(rdram, b.k) - track.key(rdram, b.k - 1)) *
                              (t - track.key(rdram, b.k - 1));
            break;
        }
    }
    math::return_f32(ctx, result);
}

// a0 camera record: its position and angles from the path at the current time.
GAME_FUNCTION(current_rec_camera_update) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    if (!seq::is_active(rdram) || call(rdram, ctx, float_helper_1257, {}) != 1) return;
    const float t = seq::field_f32(rdram, seq::time);
    if (!(seq::field_f32(rdram, seq::window_start) <= t && t <= seq::field_f32(rdram, seq::window_end))) return;
    if (seq::field_s32(rdram, seq::caption_count) > 0) call(rdram, ctx, caption_draw, {});

    const abi::StackFrame frame(ctx, matrix_bytes + 3 * math::vec3_bytes);
    const std::uint32_t matrix = frame.at(0);
    const std::uint32_t eye_at = frame.at(matrix_bytes);
    const std::uint32_t target_at = frame.at(matrix_bytes + math::vec3_bytes);
    const std::uint32_t dir_at = frame.at(matrix_bytes + 2 * math::vec3_bytes);
    const float scale = load_f32(rdram, playback_constant::position_scale);
    Vec3 eye = call_curve(rdram, ctx, current_rec_eye_at, eye_at, t);
    Vec3 target = call_curve(rdram, ctx, current_rec_target_at, target_at, t);
    eye = {eye.x * scale, eye.y * scale, eye.z * scale};
    target = {target.x * scale, target.y * scale, target.z * scale};
    vexo::store_f32(rdram, cam + camera_field::yaw, 0.0f);
    Vec3 dir = target - eye;

    const std::uint32_t flags = seq::field(rdram, seq::follow_flags);
    const std::uint32_t followed = seq::field(rdram, seq::follow_object);
    const bool follows = (flags & cp::path_entry::relative_to_object) != 0 && followed != 0;
    if (follows || (flags & cp::path_entry::relative_to_lead) != 0) {
        if (follows) {
            const double yaw = vexo::load_f64(rdram, playback_constant::follow_yaw_offset) +
                               load_f32(rdram, followed + object::heading);
            set_reference(rdram, math::load_vec3(rdram, followed + object::position), static_cast<float>(yaw));
        }
        const std::uint32_t lead = load_u32(rdram, bigrec::list_head);
        if ((flags & cp::path_entry::relative_to_lead) != 0) {
            if (lead == 0)
                set_reference(rdram, {0.0f, 0.0f, 0.0f}, 0.0f);
            else
                set_reference(rdram, math::load_vec3(rdram, lead + bigrec::pos),
                              load_f32(rdram, lead + bigrec::heading));
        }
        call(rdram, ctx, math_mtx_identity, {matrix});
        call(rdram, ctx, math_mtx_from_euler, {matrix, 0, seq::field(rdram, seq::anchor + 12), 0});
        math::store_vec3(rdram, target_at, target);
        math::store_vec3(rdram, eye_at, eye);
        call(rdram, ctx, math_mtx_xform_point, {matrix, target_at, dir_at});
        target = math::load_vec3(rdram, dir_at);
        call(rdram, ctx, math_mtx_xform_point, {matrix, eye_at, dir_at});
        eye = math::load_vec3(rdram, dir_at);
        const Vec3 offset = math::load_vec3(rdram, seq::record(rdram) + seq::anchor);
        target = {target.x + offset.x, target.y + offset.y, target.z + offset.z};
        eye = {eye.x + offset.x, eye.y + offset.y, eye.z + offset.z};
        dir = target - eye;
        if (lead != 0) eye = pulled_in_eye(rdram, ctx, lead, eye, target);
    }
    math::store_vec3(rdram, dir_at, dir);
    const float yaw = call_angle(rdram, ctx, math_vec_xz_angle, dir_at);
    const float pitch = call_angle(rdram, ctx, math_vec_pitch_angle, dir_at);
    vexo::store_f32(rdram, cam + camera_field::yaw, load_f32(rdram, cam + camera_field::yaw) + yaw);
    vexo::store_f32(rdram, cam + camera_field::pitch, -pitch);
    math::store_vec3(rdram, cam + camera_field::eye, eye);
}

namespace {

// The first point of the spline table `table_of` gives for the current path, stored at a0 and
// returned in v0; `idle` without a path.
void store_first_point(std::uint8_t* rdram, MipsContext* ctx, MipsFunction table_of, const Vec3& idle) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    if (!seq::is_active(rdram)) {
        math::store_vec3(rdram, out, idle);
    } else {
        const std::uint32_t table = call(rdram, ctx, table_of, {0});
        call(rdram, ctx, spline_table_eval,
             {out, table + spline_table::entries, load_u32(rdram, table + spline_table::count), 0});
    }
    return_address(ctx, out);
}

}  // namespace

// a0 output: v0 = a0, the first eye point, or (0, 0, 0) without a path.
GAME_FUNCTION(current_rec_start_eye) { store_first_point(rdram, ctx, current_rec_item_table_a, {0.0f, 0.0f, 0.0f}); }

// a0 output: v0 = a0, the first target point, or (the idle x, 0, 0) without a path.
GAME_FUNCTION(current_rec_start_target) {
    store_first_point(rdram, ctx, current_rec_item_table_b,
                      {load_f32(rdram, playback_constant::idle_target_x), 0.0f, 0.0f});
}

// a0 output: v0 = a0, (−pitch, yaw, 0) from the first eye point to the first target point.
GAME_FUNCTION(current_rec_start_angles) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    if (!seq::is_active(rdram)) {
        math::store_vec3(rdram, out, {0.0f, 0.0f, 0.0f});
        return_address(ctx, out);
        return;
    }
    const abi::StackFrame frame(ctx, 3 * math::vec3_bytes);
    const Vec3 eye = call_curve(rdram, ctx, current_rec_start_eye, frame.at(0), 0.0f);
    const Vec3 target = call_curve(rdram, ctx, current_rec_start_target, frame.at(math::vec3_bytes), 0.0f);
    const std::uint32_t dir_at = frame.at(2 * math::vec3_bytes);
    math::store_vec3(rdram, dir_at, target - eye);
    const float pitch = call_angle(rdram, ctx, math_vec_pitch_angle, dir_at);
    const float yaw = call_angle(rdram, ctx, math_vec_xz_angle, dir_at);
    math::store_vec3(rdram, out, {-pitch, yaw, 0.0f});
    return_address(ctx, out);
}

// Fires the events that are due: those whose time has come, and all that are left once
// the time has reached the camera end. A fired event is marked done in the cached block.
GAME_FUNCTION(current_rec_run_events) {
    if (call(rdram, ctx, current_rec_field38, {}) == 0 || seq::field(rdram, seq::triggered) == 0) return;
    const Track events = track_of(rdram, ctx, cp::events_chunk, cp::event::bytes, cp::event::time);
    if (events.count == 0) return;
    const float t = seq::field_f32(rdram, seq::time);
    const bool late = seq::field_f32(rdram, seq::window_end) <= t;
    const float done_below = load_f32(rdram, playback_constant::done_below);
    for (std::uint32_t i = 0; i < events.count; ++i) {
        const std::uint32_t event = events.element(i);
        const float time = load_f32(rdram, event + cp::event::time);
        if (!(time > done_below && (time <= t || late))) continue;
        const std::uint32_t row = event_row(rdram, event);
        if (row != 0) {
            if (row_chains(rdram, row)) {
                call(rdram, ctx, current_rec_find_entry2, {0, row});
                seq::set_field(rdram, seq::request_pending, 0);
            } else {
                call(rdram, ctx, objlink_attach_entry, {row});
            }
        }
        vexo::store_f32(rdram, event + cp::event::time, load_f32(rdram, playback_constant::done));
        if (row == 0) continue;
        const std::uint8_t flags = vexo::load_u8(rdram, row + cp::level_row::flags);
        vexo::store_u8(rdram, row + cp::level_row::flags, static_cast<std::uint8_t>((flags & 0xEE) + 1));
        call(rdram, ctx, scene_flag2_set_link, {world::record, row, 0});
    }
}

// v0 = 0 when an event of the running path chains another path, else 1.
GAME_FUNCTION(current_rec_no_chain_event) {
    const Track events = track_of(rdram, ctx, cp::events_chunk, cp::event::bytes, cp::event::time);
    for (std::uint32_t i = 0; i < events.count; ++i) {
        const std::uint32_t row = event_row(rdram, events.element(i));
        if (row != 0 && row_chains(rdram, row)) {
            vexo::return_s32(ctx, 0);
            return;
        }
    }
    vexo::return_s32(ctx, 1);
}

}  // namespace game
