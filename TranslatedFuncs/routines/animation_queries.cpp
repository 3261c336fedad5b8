// What an object's animation tracks and model item tell: the root node's offset and
// displacement turned by the heading, the events 6 and 7 fired at once, the animation id of
// an index, a float of the model's first sub-chunk; and the post-load routine that keeps only
// sub-chunk 0 of an item.

#include "../core/heap_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "anim_events.hpp"
#include "game/functions.hpp"
#include "item_chunks.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_u32;

constexpr std::uint32_t model_item_tag = 0x800F8E64;
constexpr std::uint32_t model_float_tag = 0x800F916C;
constexpr std::uint32_t kept_entry_tag = 0x800F90D4;
constexpr std::uint32_t model_float_default = 0x800F91F0;
constexpr std::uint32_t request_flags = 4;
constexpr std::uint32_t anim_id_chunk = 1;
constexpr std::uint32_t anim_ids = 8;
constexpr std::uint32_t model_float_half = 0x1E;  // u16 of sub-chunk 0: the upper half of a float

constexpr std::uint32_t turning_ids_first = 11100;
constexpr std::uint32_t turning_ids_count = 800;

// Records on the frames of the root routines.
constexpr std::uint32_t frame_matrix = 0;
constexpr std::uint32_t frame_a = 64;
constexpr std::uint32_t frame_b = 76;
constexpr std::uint32_t frame_c = 88;
constexpr std::uint32_t root_frame_size = 100;

std::uint32_t call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::initializer_list<std::uint32_t> args) {
    return abi::call(rdram, ctx, function, args);
}

Vec3 root_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, float time, std::uint32_t out) {
    call(rdram, ctx, anim_sample_track_a, {t, 0, math::bits(time), out});
    return math::load_vec3(rdram, out);
}

// v turned by the object's heading, into `out`.
Vec3 turned(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, Vec3 v, const abi::StackFrame& frame) {
    math::store_vec3(rdram, frame.at(frame_b), v);
    call(rdram, ctx, math_mtx_rot_y, {frame.at(frame_matrix), load_u32(rdram, obj + object::heading)});
    call(rdram, ctx, math_mtx_xform_point, {frame.at(frame_matrix), frame.at(frame_b), frame.at(frame_c)});
    return math::load_vec3(rdram, frame.at(frame_c));
}

// The model item of a bound object, or 0.
std::uint32_t model_item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t tag) {
    if ((object::flags_of(rdram, obj) & object::flag_anim_table) == 0) return 0;
    const std::uint32_t key = load_u32(rdram, obj + object::model_item);
    return call(rdram, ctx, res_get,
                {key, key, load_u32(rdram, obj + object::model_item_size), request_flags, 0, 0, tag, 1});
}

// The animation id of index i, when the object's model item can be had.
bool anim_id(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::int32_t index, std::uint32_t& id) {
    const std::uint32_t item = model_item(rdram, ctx, obj, model_item_tag);
    if (item == 0) return false;
    const std::uint32_t ids = call(rdram, ctx, chunk_ptr, {load_u32(rdram, item + heap::block::mem), anim_id_chunk});
    id = load_u32(rdram, ids + anim_ids + 4 * static_cast<std::uint32_t>(index));
    return true;
}

}  // namespace

// a0 out, a1 object, a2 track: the root node's position now, its second and third components
// exchanged, turned by the heading and scaled.
GAME_FUNCTION(obj_track_root_offset) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint32_t t = vexo::arg_u32(ctx, 2);
    abi::StackFrame frame(ctx, root_frame_size);
    const Vec3 v = root_at(rdram, ctx, t, load_f32(rdram, t + anim::track::time), frame.at(frame_a));
    const Vec3 r = turned(rdram, ctx, obj, {v.x, v.z, v.y}, frame);
    const Vec3 s = math::load_vec3(rdram, obj + object::scale);
    math::store_vec3(rdram, out, {r.x * s.x, r.y * s.y, r.z * s.z});
}

// a0 object, a1 track: the object moved on the ground plane by the root's displacement from
// the track's start to its time.
GAME_FUNCTION(obj_track_root_move) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t t = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, root_frame_size);
    const Vec3 a0 = root_at(rdram, ctx, t, 0.0f, frame.at(frame_a));
    const Vec3 a1 = root_at(rdram, ctx, t, load_f32(rdram, t + anim::track::time), frame.at(frame_a));
    const Vec3 r = turned(rdram, ctx, obj, {a1.x - a0.x, 0.0f, a1.y - a0.y}, frame);
    const Vec3 p = math::load_vec3(rdram, obj + object::position);
    const Vec3 s = math::load_vec3(rdram, obj + object::scale);
    call(rdram, ctx, frame_copy_1405,
         {obj, math::bits(p.x + s.x * r.x), math::bits(p.y), math::bits(p.z + s.z * r.z), obj + object::position,
          obj + object::floor_ref, 0, 0});
}

// a0 object, a1 track: every event 6 and 7 of the track's animation, whatever its frame.
GAME_FUNCTION(obj_anim_fire_67) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t t = vexo::arg_u32(ctx, 1);
    const std::uint32_t first = call(rdram, ctx, anim_track_events, {t});
    const std::int32_t count = anim_event::readable_count(rdram, ctx, t);
    abi::StackFrame frame(ctx, math::vec3_bytes);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = first + static_cast<std::uint32_t>(i) * anim_event::bytes;
        const std::uint32_t number = vexo::load_u16(rdram, entry + anim_event::number);
        if (number != 6 && number != 7) continue;
        call(rdram, ctx, math_mtx_xform_point, {obj + object::matrix, entry + anim_event::offset, frame.at(0)});
        const Vec3 p = math::load_vec3(rdram, frame.at(0));
        call(rdram, ctx, evt_dispatch,
             {obj, obj, number, 0xFFFFFFFFu, math::bits(p.x), math::bits(p.y), math::bits(p.z),
              load_u32(rdram, entry + anim_event::params), load_u32(rdram, entry + anim_event::params + 4)});
    }
}

// a0 object, a1 animation index: v0 = its animation id, -1 without the model.
GAME_FUNCTION(obj_anim_id_at) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    std::uint32_t id = 0;
    vexo::return_s32(ctx, anim_id(rdram, ctx, obj, index, id) ? static_cast<std::int32_t>(id) : -1);
}

// a0 object, a1 animation index: v0 = 1 when its id is one of the turning animations.
GAME_FUNCTION(obj_anim_id_in_range) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    std::uint32_t id = 0;
    const bool in_range = anim_id(rdram, ctx, obj, index, id) && id - turning_ids_first < turning_ids_count;
    vexo::return_s32(ctx, in_range ? 1 : 0);
}

// a0 object: f0 = the float whose upper half the model's sub-chunk 0 holds at +0x1E.
GAME_FUNCTION(obj_model_float_1e) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t item = model_item(rdram, ctx, obj, model_float_tag);
    if (item == 0) {
        math::return_f32(ctx, load_f32(rdram, model_float_default));
        return;
    }
    const std::uint32_t head = call(rdram, ctx, chunk_ptr, {load_u32(rdram, item + heap::block::mem), 0});
    call(rdram, ctx, int_to_fixed_float, {vexo::load_u16(rdram, head + model_float_half)});
}

// a0 user word, a1 the request's slot pair: the arrived item replaced by a block holding only
// its sub-chunk 0, or by 0 when no block can be had or the item does not hold it.
GAME_FUNCTION(res_keep_entry0) {
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    const std::uint32_t arrived = load_u32(rdram, slot);
    std::uint32_t kept = 0;
    const auto entry = arrived != 0 ? item_chunks::chunk(rdram, arrived, 0) : std::nullopt;
    if (entry) {
        kept = call(rdram, ctx, mem_alloc_block, {entry->bytes, 0, kept_entry_tag});
        if (kept != 0) call(rdram, ctx, memcpy, {load_u32(rdram, kept + heap::block::mem), entry->address, entry->bytes});
    }
    call(rdram, ctx, mem_pair_release, {slot, kept});
}

}  // namespace game
