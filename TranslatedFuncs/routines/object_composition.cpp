// Composing an object into the frame's display list. The first composition of an object in
// a frame poses its model and has its draw routine write a sub-list inside the frame list
// (jumped over, ended, then called); every later composition in the same frame only calls
// that cached sub-list and counts it into the frame statistics.

#include <bit>

#include "../core/heap_records.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "object_draw_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t never_drawn_types = 0x2001000;
constexpr std::uint32_t type_flags = 0x04;
constexpr std::uint32_t brain_skips_warps = 0x100000;

constexpr std::uint32_t model_tag = 0x800F90A4;
constexpr std::uint32_t pose_model_tag = 0x800F8E64;

// Frame statistics.
constexpr std::uint32_t list_counters = 0x80138200;  // +0 vertices, +4 triangles
constexpr std::uint32_t frame_triangles = 0x801381E0;
constexpr std::uint32_t frame_vertices = 0x801381F0;

void append(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t at = load_u32(rdram, variables::display_list_pointer);
    store_u32(rdram, at, w0);
    store_u32(rdram, at + 4, w1);
    store_u32(rdram, variables::display_list_pointer, at + 8);
}

// Whether the object passes the flag gate; an object that is not drawable loses its
// drawable and pose flags on the way.
bool drawable(std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t flags = load_u32(rdram, obj + object::flags);
    if ((flags & object::flag_anim_table) == 0) return false;
    if (load_u32(rdram, obj + object::routine) == 0) return false;
    if ((flags & object::flag_shown) == 0) {
        store_u32(rdram, obj + object::flags, flags & ~(object::flag_shown | object::flag_pose_built));
        return false;
    }
    if ((flags & object::flag_hidden) != 0) return false;
    const std::uint32_t type = load_u32(rdram, obj + object::type_record);
    return type == 0 || (load_u32(rdram, type + type_flags) & never_drawn_types) == 0;
}

// The per-type matrix, the translation through the warp slots and the world bounds anew.
void refresh_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t model_bounds) {
    abi::call_at(rdram, ctx, load_u32(rdram, obj + object::matrix_routine), {obj, obj + object::brain});
    if ((load_u32(rdram, obj + object::brain_flags) & brain_skips_warps) == 0) {
        constexpr std::uint32_t translation = object::matrix + 0x30;
        abi::StackFrame frame(ctx, 12);
        abi::call(rdram, ctx, list_call_each,
                  {frame.at(0), load_u32(rdram, obj + translation), load_u32(rdram, obj + translation + 4),
                   load_u32(rdram, obj + translation + 8)});
        for (std::uint32_t i = 0; i < 12; i += 4) store_u32(rdram, obj + translation + i, load_u32(rdram, frame.at(i)));
    }
    abi::call(rdram, ctx, gfx_box_transform, {obj + object::matrix, model_bounds, obj + object::box_min});
}

bool in_view(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t view) {
    const auto bound = [&](std::uint32_t field, int axis) { return load_f32(rdram, obj + field + 4 * axis); };
    const auto view_bound = [&](std::uint32_t field, int axis) { return load_f32(rdram, view + field + 4 * axis); };
    for (const int axis : {0, 2, 1}) {
        if (!(bound(object::box_min, axis) < view_bound(object_draw::view::box_max, axis))) return false;
        if (!(bound(object::box_max, axis) > view_bound(object_draw::view::box_min, axis))) return false;
    }
    return abi::call(rdram, ctx, view_helper_a, {view + object_draw::view::clip_planes, obj + object::box_min}) != 0;
}

void call_cached(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t sub_list) {
    append(rdram, object_draw::g_dl_call, sub_list);
    abi::call(rdram, ctx, gfx_dl_stats, {sub_list, list_counters});
    store_u32(rdram, frame_triangles, load_u32(rdram, frame_triangles) + load_u32(rdram, list_counters + 4));
    store_u32(rdram, frame_vertices, load_u32(rdram, frame_vertices) + load_u32(rdram, list_counters));
}

std::uint32_t request_model(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t wait_mode,
                            std::uint32_t tag) {
    const std::uint32_t item = load_u32(rdram, obj + object::model_item);
    return abi::call(rdram, ctx, res_get,
                     {item, item, load_u32(rdram, obj + object::model_item_size), wait_mode, 0, 0, tag, 1});
}

std::uint32_t pair_number(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t field) {
    return static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + field));
}

// Poses the model when this frame has no pose yet and has the draw routine write the
// sub-list: branch over it, the sub-list, G_ENDDL, a call of it. Nothing is written when
// the pair or the pose cannot be had.
void build_sub_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t view,
                    std::uint32_t model_bounds) {
    namespace args = object_draw::args;
    abi::StackFrame frame(ctx, args::size + 12);
    const std::uint32_t draw_args = frame.at(0);
    const std::uint32_t no_offset = frame.at(args::size);
    if (abi::call(rdram, ctx, res_load_1339,
                  {obj, pair_number(rdram, obj, object::type_byte_12), draw_args + args::first_nodes,
                   draw_args + args::first_parts}) == 0)
        return;
    if ((load_u32(rdram, obj + object::flags) & object::flag_pose_built) == 0) {
        const std::uint32_t nodes = load_u32(rdram, load_u32(rdram, draw_args + args::first_nodes) + heap::block::mem);
        if (abi::call(rdram, ctx, obj_pose_build, {obj, nodes, model_bounds}) == 0) return;
    }
    if ((load_u32(rdram, obj + object::flags) & object::flag_anim_table) != 0)
        request_model(rdram, ctx, obj, 4, pose_model_tag);

    const std::uint32_t has_second = abi::call(rdram, ctx, res_load_1339,
                                               {obj, pair_number(rdram, obj, object::type_byte_14),
                                                draw_args + args::second_nodes, draw_args + args::second_parts});
    store_u32(rdram, draw_args + args::draw_model, 1);
    store_u32(rdram, draw_args + args::has_second, has_second != 0 ? 1 : 0);
    store_u32(rdram, draw_args + args::view, view);
    for (std::uint32_t i = 0; i < 12; i += 4) store_u32(rdram, no_offset + i, 0);
    store_u32(rdram, draw_args + args::mark_offset, no_offset);
    store_u32(rdram, draw_args + args::word_20, 0);

    const std::uint32_t branch = load_u32(rdram, variables::display_list_pointer);
    store_u32(rdram, obj + object::display_sub_list, branch);
    append(rdram, object_draw::g_dl_branch, 0);
    abi::call_at(rdram, ctx, load_u32(rdram, obj + object::routine), {obj, obj + object::brain, draw_args});
    const std::uint32_t end = load_u32(rdram, variables::display_list_pointer);
    append(rdram, object_draw::g_enddl, 0);
    const std::uint32_t sub_list = branch + 8;
    store_u32(rdram, obj + object::display_sub_list, sub_list);
    store_u32(rdram, branch, object_draw::g_dl_branch);
    store_u32(rdram, branch + 4, end + 8);
    append(rdram, object_draw::g_dl_call, sub_list);
}

}  // namespace

// a0 object, a1 view record: puts the object into the frame's display list.
GAME_FUNCTION(dl_compose) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    if (!drawable(rdram, obj)) return;

    const std::uint32_t model = request_model(rdram, ctx, obj, 0, model_tag);
    if (model == 0) return;
    const std::uint32_t model_bounds = abi::call(rdram, ctx, chunk_ptr, {load_u32(rdram, model + heap::block::mem), 0});

    if (vexo::load_u8(rdram, object_draw::no_model_effects) != 0) refresh_matrix(rdram, ctx, obj, model_bounds);
    if ((load_u32(rdram, obj + object::flags) & object::flag_player_own) == 0 && !in_view(rdram, ctx, obj, view))
        return;

    abi::call(rdram, ctx, gfx_cache_reset, {});
    const std::uint32_t cached = load_u32(rdram, obj + object::display_sub_list);
    if (cached != 0)
        call_cached(rdram, ctx, cached);
    else
        build_sub_list(rdram, ctx, obj, view, model_bounds);
}

}  // namespace game
