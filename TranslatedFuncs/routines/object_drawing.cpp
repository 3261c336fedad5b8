// The default object draw routine and its relatives: the model of the object's first pair
// drawn at once or through the draw batch, the ground mark of the second pair, a projected
// draw, the model effect and the marker points of a shown pair.

#include <bit>
#include <optional>

#include "../core/heap_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "item_chunks.hpp"
#include "model_effect.hpp"
#include "object_draw_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;
namespace args = object_draw::args;

constexpr std::uint32_t effect_height_factor = 0x800F91D4;  // float
constexpr std::uint32_t effect_id = 5001;
constexpr std::uint32_t emits_effect = 0x8000;
constexpr std::uint32_t scene_pass_busy = 0xF4C;  // word of the large record, 0: the scene pass draws marks

std::uint32_t lighting_in_use(const std::uint8_t* rdram, std::uint32_t obj) {
    return obj + object::init_blocks +
           object_draw::lighting_record_size * load_u32(rdram, object_draw::frame_buffer_index);
}

std::uint32_t selector(const std::uint8_t* rdram, std::uint32_t obj) {
    return static_cast<std::uint32_t>(vexo::load_s8(rdram, obj + object::type_byte_16));
}

void append(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t at = load_u32(rdram, variables::display_list_pointer);
    store_u32(rdram, at, w0);
    store_u32(rdram, at + 4, w1);
    store_u32(rdram, variables::display_list_pointer, at + 8);
}

// The address of the word that marks a model (sub-chunk 0 of chunk 0 of its display-list
// item), when the item holds it.
std::optional<std::uint32_t> effect_mark(const std::uint8_t* rdram, std::uint32_t parts_handle) {
    const auto outer = item_chunks::chunk(rdram, parts_handle, 0);
    if (!outer || outer->bytes < 8) return std::nullopt;
    const std::uint32_t begin = load_u32(rdram, outer->address + 4);
    if (static_cast<std::uint64_t>(begin) + 4 > outer->bytes) return std::nullopt;
    return outer->address + begin;
}

// Steps 1-5 of the default draw routine.
void draw_simple(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t part, std::uint32_t a) {
    const std::int8_t pair = vexo::load_s8(rdram, obj + object::type_byte_12);
    if (pair == -1) return;
    store_u32(rdram, obj + object::part_mask, 1u << (static_cast<std::uint32_t>(pair) & 31));
    if (load_u32(rdram, a + args::has_second) != 0) abi::call(rdram, ctx, s0_1330, {obj, part, a});
    if (load_u32(rdram, a + args::draw_model) == 0) return;
    const MipsFunction draw = load_u32(rdram, object_draw::game_mode) != 0 ? gfx_draw_model_a : gfx_batch_add;
    abi::call(rdram, ctx, draw,
              {load_u32(rdram, a + args::first_nodes), load_u32(rdram, a + args::first_parts),
               load_u32(rdram, obj + object::matrix_word), 1, lighting_in_use(rdram, obj), 0, selector(rdram, obj)});
    abi::call(rdram, ctx, obj_spawn_model_fx, {obj, a});
}

}  // namespace

void model_effect::emit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t parts_handle,
                        std::uint32_t height_factor) {
    if (abi::call(rdram, ctx, gfx_state_word, {}) == 0) return;
    if (vexo::load_u8(rdram, object_draw::no_model_effects) != 0) return;
    if (load_u32(rdram, load_u32(rdram, parts_handle + heap::block::mem)) == 0) return;
    const auto mark = effect_mark(rdram, parts_handle);
    if (!mark || (load_u32(rdram, *mark) & emits_effect) == 0) return;

    abi::call(rdram, ctx, util_1361, {obj});
    const float rise = vexo::fpr_f32(ctx, 0) * vexo::load_f32(rdram, height_factor);
    const float y = vexo::load_f32(rdram, obj + object::position + 4) + rise;
    const auto word = [&](std::uint32_t field) { return load_u32(rdram, obj + field); };
    abi::call(rdram, ctx, fx_spawn,
              {object_draw::effects_system, 0, obj, obj, 0, 0, effect_id, word(object::velocity),
               word(object::velocity + 4), word(object::velocity + 8), word(object::orientation),
               word(object::orientation + 4), word(object::orientation + 8), word(object::orientation + 12),
               word(object::position), std::bit_cast<std::uint32_t>(y), word(object::position + 8), 0, 0xFFFFFFFFu,
               0});

    const std::uint32_t effect = abi::call(rdram, ctx, fx_sys_field_10468, {object_draw::effects_system});
    if (effect == 0) return;
    abi::call(rdram, ctx, util_float_1362, {obj});
    vexo::store_f32(rdram, effect + 0x158, vexo::load_f32(rdram, effect + 0x158) * vexo::fpr_f32(ctx, 0));
    abi::call(rdram, ctx, util_1361, {obj});
    vexo::store_f32(rdram, effect + 0x15C, vexo::load_f32(rdram, effect + 0x15C) * vexo::fpr_f32(ctx, 0));
}

// a0 object, a1 the object + 0x180, a2 draw arguments: the default object draw routine.
GAME_FUNCTION(gfx_draw_obj_simple) {
    draw_simple(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2));
}

// As the default draw routine, after copying the 24-byte lighting record at a3 into the
// object's lighting record in use.
GAME_FUNCTION(gfx_draw_obj_set_light) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t part = vexo::arg_u32(ctx, 1);
    const std::uint32_t a = vexo::arg_u32(ctx, 2);
    const std::uint32_t source = vexo::arg_u32(ctx, 3);
    const std::uint32_t lighting = lighting_in_use(rdram, obj);
    for (std::uint32_t i = 0; i < object_draw::lighting_record_size; i += 4)
        store_u32(rdram, lighting + i, load_u32(rdram, source + i));
    draw_simple(rdram, ctx, obj, part, a);
}

// a0 object, a1 passed through, a2 draw arguments: the ground mark of the object, drawn
// here or by the scene pass.
GAME_FUNCTION(s0_1330) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t a = vexo::arg_u32(ctx, 2);
    if (abi::call(rdram, ctx, float_helper_1257, {}) != 0) return;
    if (abi::call(rdram, ctx, obj_kind_table9, {obj}) == 0) return;
    const std::uint32_t flags = load_u32(rdram, obj + object::flags);
    if ((flags & object::flag_player_own) != 0) return;
    if ((flags & object::flag_mark_by_scene_pass) == 0) {
        abi::call(rdram, ctx, gfx_ground_mark, {obj, load_u32(rdram, a + args::mark_offset), 0});
        return;
    }
    bool draw = load_u32(rdram, object_draw::game_mode) != 0;
    if (!draw) {
        const std::uint32_t record = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
        draw = record != 0 && load_u32(rdram, record + scene_pass_busy) == 0;
    }
    if (draw)
        abi::call(rdram, ctx, gfx_silhouette_render,
                  {load_u32(rdram, a + args::second_nodes), load_u32(rdram, a + args::second_parts),
                   load_u32(rdram, obj + object::matrix_word), 1, lighting_in_use(rdram, obj), 0, selector(rdram, obj),
                   a, obj});
}

// a0 object, a1 draw arguments, a2 4x4 float matrix, a3 selector byte: draws the second
// pair's model with the matrix combined with the view's as the projection, then loads the
// view's own projection again.
GAME_FUNCTION(gfx_draw_obj_projected) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t a = vexo::arg_u32(ctx, 1);
    const std::uint32_t m = vexo::arg_u32(ctx, 2);
    const std::uint32_t select = vexo::arg_u32(ctx, 3) & 0xFF;
    const std::uint32_t nodes = load_u32(rdram, obj + object::matrix_word);
    if (nodes == 0) return;
    const std::uint32_t unit = abi::call(rdram, ctx, gfx_mtx_take, {object_draw::matrix_pool, 1});
    if (unit == 0) return;
    const std::uint32_t view = load_u32(rdram, a + args::view);
    {
        abi::StackFrame frame(ctx, 64);
        abi::call(rdram, ctx, math_mtx_mul, {frame.at(0), m, view + object_draw::view::float_matrix});
        abi::call(rdram, ctx, math_mtx_op_b, {frame.at(0)});
        abi::call(rdram, ctx, math_mtx_f2l_u, {frame.at(0), unit});
    }
    append(rdram, object_draw::g_mtx_load_projection, unit);
    abi::call(rdram, ctx, gfx_draw_model_sel,
              {select, load_u32(rdram, a + args::second_nodes), load_u32(rdram, a + args::second_parts), nodes, 1,
               lighting_in_use(rdram, obj), 0, selector(rdram, obj)});
    append(rdram, object_draw::g_mtx_load_projection,
           view + object_draw::view::projections +
               object_draw::fixed_matrix_size * load_u32(rdram, object_draw::frame_buffer_index));
}

// a0 object, a1 draw arguments: the model effect of the first pair's display-list item.
GAME_FUNCTION(obj_spawn_model_fx) {
    model_effect::emit(rdram, ctx, vexo::arg_u32(ctx, 0), load_u32(rdram, vexo::arg_u32(ctx, 1) + args::first_parts),
                       effect_height_factor);
}

// a0 object, a1 marker data block, a2 pair number, a3 float matrix array: runs the marker
// points when the pair is shown.
GAME_FUNCTION(obj_model_points_masked) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t block = vexo::arg_u32(ctx, 1);
    const std::uint32_t pair = vexo::arg_u32(ctx, 2);
    const std::uint32_t matrices = vexo::arg_u32(ctx, 3);
    if ((load_u32(rdram, obj + object::part_mask) & (1u << (pair & 31))) == 0) return;
    const std::uint32_t points = abi::call(rdram, ctx, chunk_ptr, {block, 2});
    const std::uint32_t count = load_u32(rdram, points + 4);
    if (count == 0) return;
    const std::uint32_t nodes = abi::call(rdram, ctx, chunk_ptr, {block, 4});
    abi::call(rdram, ctx, obj_marker_points, {points + 8, count, matrices, obj, nodes});
}

}  // namespace game
