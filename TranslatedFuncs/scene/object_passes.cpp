// The draw passes that follow the world pass for each camera: the visible objects (flagged
// ones deferred to the model list), the effect elements, and the model list drawn far to
// near after the world's extra display list.

#include <algorithm>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "cell_block_records.hpp"
#include "clip_ratio.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;

// The visible-object pass in scene_draw_objects sets clip ratio 5 before composing; the effect
// pass and the sorted-model pass both switch to ratio 1.
constexpr std::uint32_t objects_clip_ratio = 5;
constexpr std::uint32_t late_clip_ratio = 1;
constexpr std::uint32_t deferred_flag = 0x4;  // object flags: drawn through the model list

constexpr std::uint32_t dl_stats = 0x80138200;  // +0 vertices, +4 triangles
constexpr std::uint32_t frame_vertices = 0x801381F0;
constexpr std::uint32_t frame_triangles = 0x801381E0;
constexpr std::uint32_t sort_key_factor = 0x800FAC80;
constexpr std::uint32_t g_dl = 0xDE000000;
// Passed to qsort by address as its compare and swap callbacks, over the 8-byte entries that
// scene_draw_sorted_models builds on the stack.
constexpr std::uint32_t descending_compare = 0x002811F8;  // sort_cmp_f4_desc
constexpr std::uint32_t entry_swap = 0x00281198;          // sort_swap8

// Listed records by their byte +0.
constexpr std::uint8_t kind_cell_model = 0;
// draw_listed dispatches on this byte. A record of any other kind in the model list is skipped
// without drawing.
constexpr std::uint8_t kind_object = 1;
constexpr std::uint8_t kind_large = 3;
constexpr std::uint32_t position = 0x08;  // f32 x 3 of objects and large records

// The stack frame reserves this many bytes per model-list slot, and the same stride is handed to
// qsort.
constexpr std::uint32_t sort_entry_size = 8;  // address, f32 key

// The raw count word, not clamped. scene_draw_objects checks it against the capacity before
// appending, and scene_draw_sorted_models clamps it before sorting.
std::int32_t model_count(const std::uint8_t* rdram, std::uint32_t w) {
    return vexo::load_s32(rdram, w + cells::world::model_list_count);
}

// Twice the record's centre: its position doubled, or a cell model's box minimum plus maximum.
math::Vec3 doubled_centre(const std::uint8_t* rdram, std::uint32_t r) {
    if (vexo::load_u8(rdram, r) == kind_cell_model) {
        const math::Vec3 lo = math::load_vec3(rdram, r + cells::model::box_min);
        const math::Vec3 hi = math::load_vec3(rdram, r + cells::model::box_max);
        return {lo.x + hi.x, lo.y + hi.y, lo.z + hi.z};
    }
    const math::Vec3 p = math::load_vec3(rdram, r + position);
    return {2.0f * p.x, 2.0f * p.y, 2.0f * p.z};
}

// Squared length of the doubled centre plus the factor word times the eye position. Example:
// doubled centre (4,0,0), eye (1,0,0) and factor k give (4 + k)². Only the order of the keys
// matters, since they are only stored in sort entries for qsort.
float sort_key(const std::uint8_t* rdram, std::uint32_t r, math::Vec3 eye) {
    const float k = vexo::load_f32(rdram, sort_key_factor);
    const math::Vec3 c = doubled_centre(rdram, r);
    const float x = c.x + k * eye.x, y = c.y + k * eye.y, z = c.z + k * eye.z;
    return x * x + y * y + z * z;
}

// Objects go through dl_compose, as unflagged ones do in scene_draw_objects. Cell models go
// through obj_model_draw_mode with the camera, and large records go through gfx_draw_obj_model
// without it.
void draw_listed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint32_t camera) {
    switch (vexo::load_u8(rdram, r)) {
    case kind_object: call(rdram, ctx, dl_compose, {r, camera}); break;
    case kind_cell_model: call(rdram, ctx, obj_model_draw_mode, {r, camera}); break;
    case kind_large: call(rdram, ctx, gfx_draw_obj_model, {r}); break;
    default: break;
    }
}

// Appends the list through the g_dl word. gfx_dl_stats then writes the list's counts into
// dl_stats, and both counts are added into the frame's running totals.
void run_extra_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list) {
    dl::append(rdram, g_dl, list);
    call(rdram, ctx, gfx_dl_stats, {list, dl_stats});
    vexo::store_u32(rdram, frame_triangles, vexo::load_u32(rdram, frame_triangles) + vexo::load_u32(rdram, dl_stats + 4));
    vexo::store_u32(rdram, frame_vertices, vexo::load_u32(rdram, frame_vertices) + vexo::load_u32(rdram, dl_stats));
}

}  // namespace

// a0 world, a1 camera.
GAME_FUNCTION(scene_draw_objects) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    call(rdram, ctx, gfx_state_clear, {});
    dl::clip_ratio(rdram, objects_clip_ratio);
    // The active count is re-read on every iteration. Each object is either composed now or queued
    // for the sorted pass.
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, w + world::active_count); ++i) {
        const std::uint32_t obj = vexo::load_u32(rdram, w + world::active_list + 4 * static_cast<std::uint32_t>(i));
        if ((vexo::load_u32(rdram, obj + object::flags) & deferred_flag) == 0) {
            call(rdram, ctx, dl_compose, {obj, camera});
            continue;
        }
        const std::int32_t n = model_count(rdram, w);
        // When the model list is full, the flagged object is not drawn this frame; it is not
        // queued and not composed.
        if (n >= cells::world::model_list_capacity) continue;
        vexo::store_u32(rdram, w + cells::world::model_list + 4 * static_cast<std::uint32_t>(n), obj);
        vexo::store_u32(rdram, w + cells::world::model_list_count, static_cast<std::uint32_t>(n + 1));
    }
    call(rdram, ctx, gfx_draw_model_pair, {});
}

// a0 world, a1 camera.
GAME_FUNCTION(scene_draw_fx) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    dl::clip_ratio(rdram, late_clip_ratio);
    call(rdram, ctx, gfx_state_clear, {});
    call(rdram, ctx, fx_draw_setup, {w + cells::world::effect_pool, camera});
    call(rdram, ctx, gfx_draw_model_pair, {});
}

// a0 world, a1 camera.
GAME_FUNCTION(scene_draw_sorted_models) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    const std::uint32_t extra = vexo::load_u32(rdram, w + cells::world::extra_display_list);
    // The extra display list is appended and counted whenever its word is non-zero, even when the
    // model list turns out empty below.
    if (extra != 0) run_extra_list(rdram, ctx, extra);
    if (model_count(rdram, w) <= 0) return;
    // The list has 64 slots in the world record.
    const auto n = static_cast<std::uint32_t>(std::min(model_count(rdram, w), cells::world::model_list_capacity));
    dl::clip_ratio(rdram, late_clip_ratio);

    // Holds the eye vector first and then one sort entry per slot. It is sized for the full
    // capacity, so any clamped n fits.
    abi::StackFrame frame(ctx, math::vec3_bytes + sort_entry_size * cells::world::model_list_capacity);
    const std::uint32_t eye = frame.at(0);
    const std::uint32_t entries = frame.at(math::vec3_bytes);
    // The camera's eye is loaded once into p, so every key in this frame is measured from the same
    // point.
    call(rdram, ctx, vec3_set_from_obj, {eye, camera});
    const math::Vec3 p = math::load_vec3(rdram, eye);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t r = vexo::load_u32(rdram, w + cells::world::model_list + 4 * i);
        vexo::store_u32(rdram, entries + sort_entry_size * i, r);
        vexo::store_f32(rdram, entries + sort_entry_size * i + 4, sort_key(rdram, r, p));
    }
    // Sorting with the descending compare puts the largest key first, so the draw loop below runs
    // far to near.
    call(rdram, ctx, qsort, {entries, n, sort_entry_size, descending_compare, entry_swap});
    call(rdram, ctx, gfx_state_clear, {});
    for (std::uint32_t i = 0; i < n; ++i) draw_listed(rdram, ctx, vexo::load_u32(rdram, entries + sort_entry_size * i), camera);
    call(rdram, ctx, gfx_draw_model_pair, {});
}

}  // namespace game
