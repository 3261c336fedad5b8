// The effects' part of a view: the render modes for effects, then each element of the draw list
// culled, given a current matrix, drawn as a quad or a model with its ground mark, and its
// attached nodes kept with it.

#include "../core/list_records.hpp"
#include "../gfx/dl_words.hpp"
#include "../support/abi.hpp"
#include "fx_draw_records.hpp"
#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_u32;
namespace el = effect::element;
namespace dp = effect::draw_pass;

// Sets the effects render state, walks the system's draw list through each element's draw_next
// word, and draws or skips each element in turn. For each element, drawn decides between culling,
// a following element and one held by the viewer; the matrix is then built if flag_matrix_built is
// not yet set, and the element goes to fx_draw for a sprite or fx_draw_model for a model, with an
// optional ground mark. Nodes are updated only in a call that built the matrix, including for
// elements that are not drawn. box_bytes holds six floats, the minimum corner then the maximum.
constexpr std::uint32_t box_bytes = 24;

std::uint32_t current_matrix(const std::uint8_t* rdram, std::uint32_t e) {
    // Each element keeps one matrix per frame buffer, and the frame buffer index picks the slot.
    return e + el::draw_matrices + el::draw_matrix_size * load_u32(rdram, effect::globals::frame_buffer_index);
}

// The sprite's box against the view box (strictly overlapping on x, z, then y), then against the
// view volume.
bool sprite_in_view(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t v) {
    // The box half-size m is the largest of w*k, h*k and k; for example w=2, h=1, k=3 gives m=6.
    const float w = load_f32(rdram, e + el::sizes), h = load_f32(rdram, e + el::sizes + 4), k = load_f32(rdram, e + el::sizes + 8);
    float m = w * k;
    if (h * k > m) m = h * k;
    if (k > m) m = k;
    // r2 sets how far the box rises above the position; r1 is r2 scaled by cull_spread and sets
    // the other five sides.
    const float r2 = m * load_f32(rdram, dp::cull_rise);
    const float r1 = r2 * load_f32(rdram, dp::cull_spread);
    const float x = load_f32(rdram, e + el::position), y = load_f32(rdram, e + el::position + 4),
                z = load_f32(rdram, e + el::position + 8);
    const float lo[3] = {x - r1, y - r1, z - r1};
    const float hi[3] = {x + r1, y + r2, z + r1};
    // Axes are tested in the order x, z, y, and the first failure rejects the sprite. The negated
    // comparisons also reject when a value is NaN.
    for (std::uint32_t axis : {0u, 2u, 1u}) {
        if (!(lo[axis] < load_f32(rdram, v + dp::view_box_max + 4 * axis))) return false;
        if (!(hi[axis] > load_f32(rdram, v + dp::view_box_min + 4 * axis))) return false;
    }
    // The box is written as lo at offset 0 and hi at offset 12 for the view_helper_a call against
    // the view planes.
    abi::StackFrame frame(ctx, box_bytes);
    const std::uint32_t box = frame.at(0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::store_f32(rdram, box + 4 * i, lo[i]);
        vexo::store_f32(rdram, box + 12 + 4 * i, hi[i]);
    }
    return call(rdram, ctx, view_helper_a, {v + dp::view_planes, box}) != 0;
}

bool drawn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t definition, std::uint32_t v) {
    // An element with a nonzero follow_scratch word is never drawn here.
    if (load_u32(rdram, e + el::follow_scratch) != 0) return false;
    const bool model = load_u32(rdram, definition + dp::def_model) != 0;
    // Only sprites without flag_unculled are culled; models and unculled sprites go on to the
    // viewer check.
    if ((load_u32(rdram, e + el::flags) & dp::flag_unculled) == 0 && !model) return sprite_in_view(rdram, ctx, e, v);
    if (vexo::load_u16(rdram, e + el::effect_id) != dp::id_held_by_viewer) return true;
    // When the viewer is in the holding state, the element's target is set to the viewer and the
    // element is not drawn; without a viewer it is drawn.
    const std::uint32_t viewer = call(rdram, ctx, bigrec_find_by_camera, {v});
    if (viewer != 0 && vexo::load_s32(rdram, viewer + dp::viewer_state) == dp::state_holding) {
        vexo::store_u32(rdram, e + el::target, viewer);
        return false;
    }
    return true;
}

void refresh_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e) {
    call(rdram, ctx, fx_element_refresh_matrix, {e});
    vexo::store_u32(rdram, e + el::flags, load_u32(rdram, e + el::flags) | el::flag_matrix_built);
}

void update_nodes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t definition) {
    // Definitions with def_no_node_update never move their nodes.
    if ((load_u32(rdram, definition + effect::entry::flags) & dp::def_no_node_update) != 0) return;
    call(rdram, ctx, draw3d_trail_add_if_moved, {dp::node_manager, e, current_matrix(rdram, e)});
}

void draw_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t v) {
    const std::uint32_t definition = load_u32(rdram, e + el::definition);
    const bool matrix_done = (load_u32(rdram, e + el::flags) & el::flag_matrix_built) != 0;
    const bool has_nodes = vexo::load_u8(rdram, e + el::model_count) != 0;
    if (!drawn(rdram, ctx, e, definition, v)) {
        // An element that is not drawn still gets its matrix and node update when it has nodes and
        // the matrix was not yet built.
        if (has_nodes && !matrix_done) {
            refresh_matrix(rdram, ctx, e);
            update_nodes(rdram, ctx, e, definition);
        }
        return;
    }
    // The matrix is built before dispatch, so fx_draw and fx_draw_model see the flag already set.
    if (!matrix_done) refresh_matrix(rdram, ctx, e);
    call(rdram, ctx, load_u32(rdram, definition + dp::def_model) == 0 ? fx_draw : fx_draw_model, {e, v});
    if ((load_u32(rdram, definition + effect::entry::flags) & dp::def_ground_mark) != 0)
        call(rdram, ctx, fx_draw_ground_mark, {e, v});
    // matrix_done was read before this call built the matrix, so nodes move only once per matrix
    // build.
    if (has_nodes && !matrix_done) update_nodes(rdram, ctx, e, definition);
}

}  // namespace

// a0 effect system, a1 view record.
GAME_FUNCTION(fx_draw_setup) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    const std::uint32_t list = system + effect::system::draw_list;
    // With an empty list no render commands are appended at all.
    if (load_u32(rdram, list + intrusive_list::head) == 0) return;

    // The render state is set for effects before the loop and changed after it to cycle two, Bayer
    // RGB dither and alpha dither off.
    gbi::append(rdram, dp::pipe_sync, 0);
    gbi::append(rdram, dp::alpha_dither, dp::alpha_dither_noise);
    call(rdram, ctx, gfx_set_rgb_dither, {dp::rgb_dither_noise});
    gbi::append(rdram, dp::cycle_type, dp::cycle_one);
    gbi::append(rdram, dp::geometry_clear, 0);
    for (std::uint32_t e = load_u32(rdram, list + intrusive_list::head); e != 0; e = load_u32(rdram, e + el::draw_next))
        draw_element(rdram, ctx, e, v);
    gbi::append(rdram, dp::pipe_sync, 0);
    gbi::append(rdram, dp::cycle_type, dp::cycle_two);
    call(rdram, ctx, gfx_set_rgb_dither, {dp::rgb_dither_bayer});
    gbi::append(rdram, dp::alpha_dither, dp::alpha_dither_off);
}

}  // namespace game
