// Front-end objects: the record pool, filling a record from its template, the ways an object
// is made (bare, with an id and handler, from a template, a whole subtree from a template
// list) and the small field setters that screen builders call.

#include <cstdint>
#include <utility>

#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace tp = uitemplate;

constexpr std::uint32_t first_chunk_records = 5;
constexpr std::uint32_t later_chunk_records = 10;
constexpr std::uint32_t release_empty_chunks = 1;
constexpr std::uint32_t msg_create = 1;

using screen_helpers::put;
using screen_helpers::u32;

void copy_bytes(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) vexo::store_u8(rdram, to + i, vexo::load_u8(rdram, from + i));
}

// A record from the pool, counted as taken and filled from `templ` (0 for none). A pool that
// cannot grow means the game heap is exhausted: every caller writes into the record at once.
std::uint32_t take_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t templ, const char* routine) {
    const std::uint32_t obj = abi::call(rdram, ctx, blkpool_alloc, {ob::pool});
    if (obj == 0)
        heap_exhausted(routine, "front-end object pool", later_chunk_records, "records",
                       later_chunk_records * ob::size);
    put(rdram, ob::taken_count, u32(rdram, ob::taken_count) + 1);
    abi::call(rdram, ctx, ui_obj_init, {obj, templ});
    return obj;
}

bool last_child_closes_level(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t last = u32(rdram, obj + ob::last_child);
    return last != 0 && (u32(rdram, last + ob::style) & ob::style_closes_level) != 0;
}

void send_create(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t arg) {
    if (u32(rdram, obj + ob::handler) != 0) abi::call(rdram, ctx, obj_send_message, {obj, msg_create, arg, 0});
}

}  // namespace

GAME_FUNCTION(ui_obj_pool_init) {
    abi::call(rdram, ctx, blkpool_init,
              {ob::pool, ob::size, first_chunk_records, later_chunk_records, release_empty_chunks, 0, 0});
}

GAME_FUNCTION(ui_obj_pool_release) { abi::call(rdram, ctx, blkpool_destroy, {ob::pool}); }

// a0 object, a1 template or 0 (all fields zero).
GAME_FUNCTION(ui_obj_init) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t templ = vexo::arg_u32(ctx, 1);
    if (obj == 0) return;
    for (std::uint32_t offset = 0; offset < ob::size; offset += 4) put(rdram, obj + offset, 0);
    put(rdram, obj + ob::local_data, obj + ob::inline_data);
    abi::call(rdram, ctx, list_init, {obj + ob::children, ob::prev, ob::next});
    put(rdram, obj + ob::state, u32(rdram, obj + ob::state) | ob::state_alive | ob::state_visible);
    const std::uint32_t unit = u32(rdram, ob::unit_float);
    for (const std::uint32_t field : {ob::opacity, ob::scale_x, ob::scale_y, ob::brightness})
        put(rdram, obj + field, unit);
    if (templ == 0) return;

    for (const auto& [from, to] : {std::pair{tp::rel_x, ob::rel_x},
                                   {tp::rel_y, ob::rel_y},
                                   {tp::rel_w, ob::rel_w},
                                   {tp::rel_h, ob::rel_h},
                                   {tp::image_frame, ob::image_frame},
                                   {tp::image_speed, ob::image_speed},
                                   {tp::text_scale_x, ob::text_scale_x},
                                   {tp::text2, ob::text2},
                                   {tp::text, ob::text},
                                   {tp::text_style, ob::text_style},
                                   {tp::style, ob::style},
                                   {tp::id, ob::id},
                                   {tp::routine, ob::routine},
                                   {tp::routine_arg, ob::routine_arg},
                                   {tp::handler, ob::handler},
                                   {tp::handler2, ob::handler2}})
        put(rdram, obj + to, u32(rdram, templ + from));
    vexo::store_u8(rdram, obj + ob::box_alpha, vexo::load_u8(rdram, templ + tp::box_alpha));
    if (const std::uint32_t box = u32(rdram, templ + tp::box_colour); box != 0)
        copy_bytes(rdram, box, obj + ob::box_colour, 3);
    if (const std::uint32_t colour = u32(rdram, templ + tp::colour); colour != 0)
        copy_bytes(rdram, colour, obj + ob::colour, 3);
    vexo::store_u16(rdram, obj + ob::image, vexo::load_u16(rdram, templ + tp::image));
    copy_bytes(rdram, templ + tp::nav_step, obj + ob::nav_step, 4);
}

GAME_FUNCTION(ui_obj_new) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(take_record(rdram, ctx, 0, "ui_obj_new")));
}

// a0 template: the object, sent message 1 (0, 0) when it has a handler.
GAME_FUNCTION(ui_obj_create_template) {
    const std::uint32_t obj = take_record(rdram, ctx, vexo::arg_u32(ctx, 0), "ui_obj_create_template");
    send_create(rdram, ctx, obj, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(obj));
}

// a0 id, a1 handler, a2 creation argument.
GAME_FUNCTION(ui_obj_create_handler) {
    const std::uint32_t id = vexo::arg_u32(ctx, 0);
    const std::uint32_t handler = vexo::arg_u32(ctx, 1);
    const std::uint32_t arg = vexo::arg_u32(ctx, 2);
    const std::uint32_t obj = take_record(rdram, ctx, 0, "ui_obj_create_handler");
    put(rdram, obj + ob::id, id);
    put(rdram, obj + ob::handler, handler);
    send_create(rdram, ctx, obj, arg);
    vexo::return_s32(ctx, static_cast<std::int32_t>(obj));
}

GAME_FUNCTION(ui_obj_create_handler0) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, ui_obj_create_handler,
                                                              {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), 0})));
}

GAME_FUNCTION(ui_obj_create_id) {
    vexo::return_s32(
        ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, ui_obj_create_handler, {vexo::arg_u32(ctx, 0), 0, 0})));
}

// a0 id, a1 handler, a2 creation argument, a3 template: the template's id and handler give
// way to non-zero ones given here.
GAME_FUNCTION(ui_obj_create_full) {
    const std::uint32_t id = vexo::arg_u32(ctx, 0);
    const std::uint32_t handler = vexo::arg_u32(ctx, 1);
    const std::uint32_t arg = vexo::arg_u32(ctx, 2);
    const std::uint32_t obj = take_record(rdram, ctx, vexo::arg_u32(ctx, 3), "ui_obj_create_full");
    if (handler != 0) put(rdram, obj + ob::handler, handler);
    if (id != 0) put(rdram, obj + ob::id, id);
    send_create(rdram, ctx, obj, arg);
    vexo::return_s32(ctx, static_cast<std::int32_t>(obj));
}

// a0 template array, a1 count, a2 creation argument of the first object: a subtree whose
// levels the templates' style bits open and close; the first object is its unattached root.
GAME_FUNCTION(ui_obj_create) {
    const std::uint32_t templates = vexo::arg_u32(ctx, 0);
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t arg = vexo::arg_u32(ctx, 2);
    if (templates == 0 || count < 1) return vexo::return_s32(ctx, 0);

    const std::uint32_t first = take_record(rdram, ctx, templates, "ui_obj_create");
    send_create(rdram, ctx, first, arg);
    std::uint32_t parent = first;
    for (std::int32_t i = 1; i < count; ++i) {
        const std::uint32_t templ = templates + tp::size * static_cast<std::uint32_t>(i);
        const std::uint32_t obj = abi::call(rdram, ctx, ui_obj_create_template, {templ});
        abi::call(rdram, ctx, ui_obj_attach, {parent, obj});
        const std::uint32_t style = u32(rdram, obj + ob::style);
        if ((style & ob::style_opens_level) != 0) {
            parent = obj;
        } else if ((style & ob::style_closes_level) != 0) {
            // A climb that would reach a 0 parent keeps the last object it had.
            if (const std::uint32_t up = u32(rdram, parent + ob::parent); up != 0) parent = up;
            while (last_child_closes_level(rdram, parent) && u32(rdram, parent + ob::parent) != 0)
                parent = u32(rdram, parent + ob::parent);
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(first));
}

// a0 object, a1 and a2 the floats rel_x and rel_y.
GAME_FUNCTION(ui_obj_set_words_28) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    put(rdram, obj + ob::rel_x, vexo::arg_u32(ctx, 1));
    put(rdram, obj + ob::rel_y, vexo::arg_u32(ctx, 2));
}

// a0 object, a1 and a2 the floats rel_w and rel_h.
GAME_FUNCTION(ui_obj_set_words_30) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    put(rdram, obj + ob::rel_w, vexo::arg_u32(ctx, 1));
    put(rdram, obj + ob::rel_h, vexo::arg_u32(ctx, 2));
}

// a0 object, a1 image id, a2 the float first frame: a still image.
GAME_FUNCTION(ui_obj_set_words_54) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    vexo::store_u16(rdram, obj + ob::image, static_cast<std::uint16_t>(vexo::arg_u32(ctx, 1)));
    put(rdram, obj + ob::image_frame, vexo::arg_u32(ctx, 2));
    vexo::store_f32(rdram, obj + ob::image_speed, 0.0f);
}

// a0 object, a1 image id, a2 the float first frame, a3 the float speed.
GAME_FUNCTION(ui_obj_set_words_54_5c) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    vexo::store_u16(rdram, obj + ob::image, static_cast<std::uint16_t>(vexo::arg_u32(ctx, 1)));
    put(rdram, obj + ob::image_frame, vexo::arg_u32(ctx, 2));
    put(rdram, obj + ob::image_speed, vexo::arg_u32(ctx, 3));
}

GAME_FUNCTION(ui_obj_set_word_38) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj != 0) put(rdram, obj + ob::text2, vexo::arg_u32(ctx, 1));
}

// a0 object, a1 routine, a2 its argument, a3 style bits to add.
GAME_FUNCTION(ui_obj_set_flags_10) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    put(rdram, obj + ob::routine, vexo::arg_u32(ctx, 1));
    put(rdram, obj + ob::routine_arg, vexo::arg_u32(ctx, 2));
    put(rdram, obj + ob::style, u32(rdram, obj + ob::style) | vexo::arg_u32(ctx, 3));
}

// a0 object, a1 non-zero for inactive, else focusable.
GAME_FUNCTION(ui_obj_set_inactive) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (obj == 0) return;
    const std::uint32_t style = u32(rdram, obj + ob::style) & ~(ob::style_inactive | ob::style_focusable);
    put(rdram, obj + ob::style, style | (vexo::arg_u32(ctx, 1) != 0 ? ob::style_inactive : ob::style_focusable));
}

GAME_FUNCTION(ui_handler_none) { vexo::return_s32(ctx, 0); }

}  // namespace game
