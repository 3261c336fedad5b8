// Routines of the large record and its objects that ask the collision sweeps and the scene:
// a trial move, the nearest other large record, the clamp to a sphere, the line of sight,
// the marker element in front of an object, the textured quad, the scene record's flag 0x40
// and view trigger, and the sound control reset.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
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

constexpr std::uint32_t game_mode = game_state::state_mode;
constexpr std::uint32_t frame_index = 0x80104E6C;
constexpr std::uint32_t last_sweep_hit = 0x80126FE0;  // word: record whose word +0 is the object hit
constexpr std::uint32_t move_query = 0x80126E20;
constexpr std::uint32_t sight_query = 0x80127180;
constexpr std::uint32_t marker_list = 0x8015A97C;
// Holds exactly 1 while the view trigger is latched; view_target keeps the object found when the
// trigger latched.
constexpr std::uint32_t view_triggered = 0x8015ADD0;
constexpr std::uint32_t view_target = 0x8015ADB4;

constexpr std::uint32_t lift_factor = 0x800FE2A0;
constexpr std::uint32_t no_record_distance = 0x800FE2A4;
constexpr std::uint32_t sphere_radius_sq = 0x800FE2A8;
constexpr std::uint32_t sphere_floor_drop = 0x800FE2B0;  // f64
constexpr std::uint32_t marker_lift = 0x800FE2B8;        // f64
constexpr std::uint32_t marker_value = 0x800FE2C0;

constexpr std::uint32_t saved_bytes = 0x50;
constexpr std::uint32_t matrix_bytes = 64;

// Scene record fields.
constexpr std::uint32_t scene_flags_48 = 0x48;
constexpr std::uint32_t scene_flags_56 = 0x56;  // u16
constexpr std::uint32_t scene_flags_58 = 0x58;  // u16
constexpr std::uint32_t scene_type_id = 0x6A;   // u16
constexpr std::uint32_t sphere_flag = 0x4000;
constexpr std::uint16_t scene_flag_40 = 0x40, trigger_on = 0x20, trigger_off = 0x40;

// Marker element fields.
constexpr std::uint32_t marker_float = 0x0C, marker_x = 0x10, marker_y = 0x12, marker_z = 0x14, marker_in_use = 0x16;

// Kinds (sub-record word +0) and the actor states that hide an object from sight.
constexpr std::uint32_t kind_actor = 1, kind_large = 11;
constexpr std::int32_t hidden_states[] = {9, 10, 11, 13, 15};

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

float call_object_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t obj) {
    abi::call(rdram, ctx, function, {obj});
    return vexo::fpr_f32(ctx, 0);
}

// An object with no sub-record reads as kind 0xFFFFFFFF, which matches neither kind_actor nor
// kind_large.
std::uint32_t sub_kind(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
    return sub == 0 ? 0xFFFFFFFF : load_u32(rdram, sub);
}

// One sweep of `obj` from `from` to `to`; the object it hit, or 0 when it hit none.
std::uint32_t sweep(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t from, std::uint32_t to,
                    bool* hit_anything) {
    // The segment's end points go by value as six float words, with sight_query as the last
    // argument.
    const std::uint32_t hit =
        abi::call(rdram, ctx, sweep_segment_once,
                  {obj, load_u32(rdram, from), load_u32(rdram, from + 4), load_u32(rdram, from + 8),
                   load_u32(rdram, to), load_u32(rdram, to + 4), load_u32(rdram, to + 8), sight_query});
    *hit_anything = hit != 0;
    if (hit == 0) return 0;
    // A hit with no record in last_sweep_hit still sets hit_anything but returns 0; callers tell
    // this apart from a hit object.
    const std::uint32_t record = load_u32(rdram, last_sweep_hit);
    return record == 0 ? 0 : load_u32(rdram, record);
}

}  // namespace

GAME_FUNCTION(obj_scene_flag_40) {
    const std::uint32_t scene = abi::call(rdram, ctx, obj_rec136, {vexo::arg_u32(ctx, 0)});
    // v0 is 1 only when a scene record exists and bit 0x40 is set in its u16 at 0x56.
    vexo::return_s32(ctx, scene != 0 && (vexo::load_u16(rdram, scene + scene_flags_56) & scene_flag_40) != 0 ? 1 : 0);
}

GAME_FUNCTION(obj_try_move) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, saved_bytes);
    // Saves the first 0x50 bytes of the object, its position among them; they are restored at the
    // end, so the trial move leaves the object as it was.
    for (std::uint32_t i = 0; i < saved_bytes; i += 4) store_u32(rdram, frame.at(i), load_u32(rdram, obj + i));

    // Before the move, Y is raised by lift_factor times the answer of util_1361, plus
    // height_offset.
    const float lift = f32(rdram, lift_factor) * call_object_f0(rdram, ctx, util_1361, obj);
    const std::uint32_t y_at = obj + object::position + 4;
    store_f32(rdram, y_at, (f32(rdram, y_at) + lift) + f32(rdram, obj + object::height_offset));
    abi::call(rdram, ctx, s0_float_1237,
              {obj, load_u32(rdram, point), load_u32(rdram, point + 4), load_u32(rdram, point + 8), move_query});
    const math::Vec3 reached = math::load_vec3(rdram, obj + object::position);
    const math::Vec3 wanted = math::load_vec3(rdram, point);
    // Any coordinate that differs, even by rounding, counts as blocked; point is overwritten with
    // the reached position either way.
    const bool blocked = reached.x != wanted.x || reached.y != wanted.y || reached.z != wanted.z;
    math::store_vec3(rdram, point, reached);

    for (std::uint32_t i = 0; i < saved_bytes; i += 4) store_u32(rdram, obj + i, load_u32(rdram, frame.at(i)));
    vexo::return_s32(ctx, blocked ? 1 : 0);
}

GAME_FUNCTION(bigrec_nearest_dist_sq) {
    const std::uint32_t holder = vexo::arg_u32(ctx, 0);
    const std::uint32_t skip = vexo::arg_u32(ctx, 1);
    const std::uint32_t point = vexo::arg_u32(ctx, 2);
    // With no eligible record, the answer is no_record_distance.
    float nearest = f32(rdram, no_record_distance);
    // The list links records of the holder's array, each once: a list that runs on past the
    // array's count leads round again and is not followed further.
    const std::int32_t records = vexo::load_s32(rdram, holder + bigrec::holder_count);
    std::uint32_t large = load_u32(rdram, holder + bigrec::holder_list_head);
    for (std::int32_t n = 0; large != 0 && n < records; ++n, large = load_u32(rdram, large + bigrec::next_player)) {
        // Leaves out the record passed as skip and any record whose value is 0 or below.
        if (large == skip || vexo::load_s32(rdram, large + bigrec::value) <= 0) continue;
        abi::call(rdram, ctx, math_vec3_dist_sq, {point, large + object::position});
        const float distance = vexo::fpr_f32(ctx, 0);
        // The compare is strict, so on a tie the earlier record keeps its place.
        if (distance < nearest) nearest = distance;
    }
    math::return_f32(ctx, nearest);
}

GAME_FUNCTION(obj_sphere_clamp) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint32_t scene = abi::call(rdram, ctx, obj_rec136, {obj});
    // Only scenes with flag 0x4000 in their word at 0x48 clamp the object.
    if (scene == 0 || (load_u32(rdram, scene + scene_flags_48) & sphere_flag) == 0) return;
    const math::Vec3 at = math::load_vec3(rdram, obj + object::position);
    const float limit = f32(rdram, sphere_radius_sq);
    // A point inside or on the sphere, whose squared radius is limit, is left unchanged.
    if ((at.x * at.x + at.y * at.y) + at.z * at.z <= limit) return;
    // Y is solved from x² + y² + z² = limit, keeping X and Z. Example: limit 100, x 6 and z 0 give
    // rest 64 and y ±8. When X and Z alone lie outside, rest is clamped to 0, so Y becomes 0.
    float rest = (limit - at.x * at.x) - at.z * at.z;
    if (rest < 0.0f) rest = 0.0f;
    vexo::set_fpr_f32(ctx, 12, rest);
    abi::call(rdram, ctx, sqrtf, {});
    const float y = vexo::fpr_f32(ctx, 0);
    // The old Y's sign is kept, so an object below the centre stays below it.
    store_f32(rdram, obj + object::position + 4, at.y < 0.0f ? -y : y);
    // Pulled onto the sphere, the object then stands on the floor below that point.
    if ((load_u32(rdram, scene + scene_flags_48) & sphere_flag) == 0) return;
    abi::call(rdram, ctx, obj_kind1_word_40, {obj, 0});
    // obj_kind1_word_40 answers the floor height in f0; the drop is subtracted in double and the
    // result is rounded back to float.
    const double floor = static_cast<double>(vexo::fpr_f32(ctx, 0)) - vexo::load_f64(rdram, sphere_floor_drop);
    store_f32(rdram, obj + object::position + 4, static_cast<float>(floor));
}

GAME_FUNCTION(bigrec_draw_textured) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    // Draws only when both quad_shown and quad_ready are nonzero.
    if (load_u32(rdram, large + bigrec::quad_shown) == 0 || load_u32(rdram, large + bigrec::quad_ready) == 0) return;
    // The matrices are 64 bytes each, one set per frame_index value.
    abi::call(rdram, ctx, draw3d_textured_dl,
              {large + bigrec::quad_matrices + matrix_bytes * load_u32(rdram, frame_index)});
}

GAME_FUNCTION(obj_line_of_sight) {
    const std::uint32_t a = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    const std::uint32_t from_a = vexo::arg_u32(ctx, 2);
    const std::uint32_t from_b = vexo::arg_u32(ctx, 3);
    const std::uint32_t direction = vexo::stack_arg_u32(rdram, ctx, 0);
    const bool mode_zero = load_u32(rdram, game_mode) == 0;
    bool hit_anything = false;
    std::int32_t seen = 0;
    if (direction != 0) {
        // Sweeps b from from_b toward from_a; hitting a itself counts as seen.
        const std::uint32_t hit = sweep(rdram, ctx, b, from_b, from_a, &hit_anything);
        if (hit_anything && hit == a) {
            seen = 1;
        } else if (load_u32(rdram, a + bigrec::word_ef0) != 0 && b != 0) {
            if (!hit_anything)
                seen = 1;
            else if (hit != 0)
                seen = sub_kind(rdram, hit) == (mode_zero ? kind_actor : kind_large) ? 1 : 0;
        }
    } else {
        // In mode 0, an actor b whose state from actor_helper_a is in hidden_states is never seen,
        // and no sweep is made.
        if (mode_zero && b != 0 && sub_kind(rdram, b) == kind_actor) {
            const auto state = static_cast<std::int32_t>(abi::call(rdram, ctx, actor_helper_a, {b, b + 0x180}));
            for (const std::int32_t hidden : hidden_states)
                if (state == hidden) {
                    vexo::return_s32(ctx, 0);
                    return;
                }
        }
        // Only a sweep from a that hits b itself counts; a clear sweep is not seen here.
        const std::uint32_t hit = sweep(rdram, ctx, a, from_a, from_b, &hit_anything);
        seen = hit_anything && hit == b ? 1 : 0;
    }
    vexo::return_s32(ctx, seen);
}

GAME_FUNCTION(obj_marker_place_002D9738) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    const std::uint32_t value = vexo::arg_u32(ctx, 2);
    const std::uint32_t distance = vexo::arg_u32(ctx, 3);
    std::uint32_t element = load_u32(rdram, slot);
    // An empty slot gets a new element from marker_list; if none is given, the function returns
    // and the slot stays 0.
    if (element == 0) {
        element = abi::call(rdram, ctx, fx_element_start, {marker_list, value});
        if (element == 0) return;
    }
    store_u32(rdram, slot, element);
    math::Vec3 at;
    {
        abi::StackFrame frame(ctx, 16);
        // Writes an offset vector built from distance into the 16-byte frame, and the object's
        // position is then added to it.
        abi::call(rdram, ctx, obj_rotate_offset, {frame.at(0), obj, 0, 0, distance});
        at = math::load_vec3(rdram, frame.at(0));
    }
    at.x += f32(rdram, obj + object::position);
    at.y += f32(rdram, obj + object::position + 4);
    at.z += f32(rdram, obj + object::position + 8);
    // Y gets marker_lift times the answer of util_1361, added in double before truncation.
    const double lift =
        vexo::load_f64(rdram, marker_lift) * static_cast<double>(call_object_f0(rdram, ctx, util_1361, obj));
    vexo::store_u16(rdram, element + marker_in_use, 1);
    // Each coordinate is truncated to a 32-bit integer and stored in 16 bits, so values outside
    // the 16-bit range wrap.
    vexo::store_u16(rdram, element + marker_x, static_cast<std::uint16_t>(abi::truncate_to_s32(at.x)));
    vexo::store_u16(rdram, element + marker_y,
                    static_cast<std::uint16_t>(abi::truncate_to_s32(static_cast<double>(at.y) + lift)));
    store_f32(rdram, element + marker_float, f32(rdram, marker_value));
    vexo::store_u16(rdram, element + marker_z, static_cast<std::uint16_t>(abi::truncate_to_s32(at.z)));
}

GAME_FUNCTION(obj_marker_release) {
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    const std::uint32_t element = load_u32(rdram, slot);
    if (element == 0) return;
    // Clears the slot after the release, so the next place call starts a new element; an empty
    // slot is left alone.
    abi::call(rdram, ctx, fx_element_release, {marker_list, element});
    store_u32(rdram, slot, 0);
}

GAME_FUNCTION(bigrec_sound_ctl_zero) {
    // snd_req_set_fx_offset is called twice, with 0.0 in f12 each time.
    for (int i = 0; i < 2; ++i) {
        vexo::set_fpr_f32(ctx, 12, 0.0f);
        abi::call(rdram, ctx, snd_req_set_fx_offset, {});
    }
}

GAME_FUNCTION(scene_rec_view_trigger) {
    const std::uint32_t scene = vexo::arg_u32(ctx, 0);
    if (scene == 0) return;
    const std::uint16_t flags = vexo::load_u16(rdram, scene + scene_flags_58);
    // Only the value 1 counts as latched.
    const bool triggered = load_u32(rdram, view_triggered) == 1;
    // Unlatched with trigger_on set, the trigger latches, finds the world object of the scene's
    // type id and runs view_reset_records. Latched with trigger_off set, it unlatches; with both
    // bits set it alternates from call to call.
    if ((flags & trigger_on) != 0 && !triggered) {
        store_u32(rdram, view_triggered, 1);
        store_u32(
            rdram, view_target,
            abi::call(rdram, ctx, world_find_type_obj, {world::record, vexo::load_u16(rdram, scene + scene_type_id)}));
        abi::call(rdram, ctx, view_reset_records, {});
    } else if ((flags & trigger_off) != 0 && triggered) {
        store_u32(rdram, view_triggered, 0);
    }
}

}  // namespace game
