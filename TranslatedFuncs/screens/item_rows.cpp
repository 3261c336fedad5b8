// The item screen's rows and the texts that follow its focused item: a row per item that draws
// and steps the item's state, the list that makes the rows and draws the highlight, the item's
// name, the names linked to it and its state text, and the spinning model preview.

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "../frontend/frontend_records.hpp"
#include "../frontend/section0_table_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../gfx/gfx_state_records.hpp"
#include "../scene/camera_records.hpp"
#include "../scene/view_pass_records.hpp"
#include "../state/game_state_records.hpp"
#include "../state/progress_records.hpp"
#include "../support/abi.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "settings_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace ss = settings_screen;
namespace pv = settings_screen::preview;

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Item rows draw and step per-item state words, and a list handler creates rows 3..9 and draws
// markers beside its focused row. The name, links and state-text handlers each rebuild their text
// on layout from the focused item of their screen's root. The preview handler keeps a local record
// with a fade tween, two spin angles and a wanted and shown model, and draws the model under fog
// through a transform matrix. The game mode word and the per-item state words are the shared
// state: a step on a row shows in the texts and the preview the next time they lay out or tick.
constexpr std::uint32_t item_row_handler = 0x004470D0;
constexpr std::uint32_t rows_made = 7;  // items 3..9; the first two rows come from the template
constexpr std::uint32_t first_made_row = 3;
// write_links keeps used + n + 1 at or below this, so the terminator always fits.
constexpr std::uint32_t links_capacity = 100;  // the text buffer obj_alloc_text makes for size 0

// State images and the label images 3609..3617 of items 1..9.
constexpr std::uint32_t image_off = 3600;
constexpr std::uint32_t image_on = 3601;
constexpr std::uint32_t image_on_alt = 3602;
// draw_row adds the item id, so item 4 draws image 3612.
constexpr std::uint32_t image_label_base = 3608;

// Game data.
constexpr std::uint32_t unit_scale = 0x801149E8;        // f32, the 2D drawing scale
constexpr std::uint32_t row_size = 0x800F8978;          // f32
constexpr std::uint32_t side_image_size = 0x800F897C;   // f32
constexpr std::uint32_t side_image_inset = 0x800F8980;  // f32
constexpr std::uint32_t link_format = 0x800F8984;
constexpr std::uint32_t spin_a = 0x800F89AC;            // f32, first axis, normal speed
constexpr std::uint32_t spin_alt_a = 0x800F89B0;        // f32
constexpr std::uint32_t spin_alt_b = 0x800F89B4;        // f32
constexpr std::uint32_t preview_opacity = 0x800F89B8;   // f32
constexpr std::uint32_t full_turn = 0x800F89BC;         // f32
constexpr std::uint32_t off_dimming = 0x800F89C0;       // f32
constexpr std::uint32_t fog_level = 0x800F89C4;         // f32
constexpr std::uint32_t preview_depth = 0x800F89C8;     // f32
constexpr std::uint32_t model_scale = 0x800F89CC;       // f32
constexpr std::uint32_t angle_unit = 0x800F89D0;        // f32
constexpr std::uint32_t no_state_text = 0x800F35A0;
// When set, the preview uses the alternate first-axis speed and also spins the second axis.
// Otherwise the second axis speed is 0.
constexpr std::uint32_t alt_spin_flag = 0x10000;        // in state_active_bits

// State texts (section 1 data).
constexpr std::uint32_t text_lives_on = 0x004122BC, text_lives_off = 0x0041228C;
constexpr std::uint32_t text_all_on = 0x00412338, text_all_off = 0x00412308;
constexpr std::uint32_t text_off = 0x00412274, text_on_alt = 0x00412244, text_on = 0x00412260;

// The model preview's drawing state outside the object.
constexpr std::uint32_t view_mode_word = 0x80164920;
constexpr std::uint32_t view_depth = 0x80164D30;      // f32
constexpr std::uint32_t matrix_slots = 0x80125FE0;    // 64-byte fixed-point matrices by frame buffer
constexpr std::uint32_t matrix_slot_size = 64;
constexpr std::uint32_t model_draw_list = 0x80103328;
constexpr std::uint32_t float_matrix_size = 64;

using screen_helpers::bits;
using screen_helpers::call;

// The console's 32-bit add: a word from the record wraps as it does there, never a host overflow.
std::int32_t add_s32(std::int32_t a, std::int32_t b) {
    // For example, 0x7FFFFFFF plus 1 gives 0x80000000 read as a negative number, with no signed
    // overflow on the host.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

bool is_item(std::int32_t id) { return id >= ss::first_item && id <= ss::last_item; }

std::uint32_t state_word(std::int32_t item) { return gs::state_item_settings + gs::item_settings::item(item); }

bool two_valued(std::int32_t mode) { return mode == gs::mode_lives || mode == gs::mode_all_items; }

// The innermost focused object of the object's screen when it is an item, else 0.
std::int32_t focused_item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    // The lookup starts from the root, so every handler on the same screen sees the same focused
    // item, whichever object it is attached to.
    const std::uint32_t f = call(rdram, ctx, obj_focus_leaf, {call(rdram, ctx, ui_obj_root, {obj})});
    if (f == 0) return 0;
    const auto id = load_s32(rdram, f + uiobj::id);
    return is_item(id) ? id : 0;
}

// The type descriptor at an index of the table, 0 for an index outside it.
std::uint32_t descriptor(const std::uint8_t* rdram, std::int32_t index) {
    // A negative or oversized index read from item_record_index or from a chain link gives 0, not
    // a read outside the table.
    if (index < 0 || index >= type_desc::type_ids) return 0;
    return load_u32(rdram, type_desc::descriptor_slot(static_cast<std::uint32_t>(index)));
}

std::int32_t descriptor_index(const std::uint8_t* rdram, std::int32_t item) {
    return load_s32(rdram, ss::item_record_index + 4 * static_cast<std::uint32_t>(item));
}

// A descriptor's name in the current text set.
std::uint32_t name_of(const std::uint8_t* rdram, std::uint32_t desc) {
    const std::uint32_t texts = load_u32(rdram, desc + type_desc::name_texts);
    // name_texts points to an array of text pointers, 4 bytes each, indexed by the language word.
    return load_u32(rdram, texts + 4 * load_u32(rdram, progress::language));
}

// The length of a text up to `limit`; `limit` when it runs on.
std::uint32_t bounded_length(const std::uint8_t* rdram, std::uint32_t text, std::uint32_t limit) {
    std::uint32_t n = 0;
    while (n < limit && vexo::load_u8(rdram, text + n) != 0) ++n;
    return n;
}

void draw_row(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::int32_t item) {
    const std::int32_t mode = load_s32(rdram, gs::state_mode);
    const std::int32_t state = load_s32(rdram, state_word(item));
    // State 0 shows the off image in the side box. The on image covers the whole row for any
    // nonzero state in all-items mode, or for state 1 in multi-valued modes. State 2 in
    // multi-valued modes shows the alternate image in the side box. Lives mode with a nonzero
    // state, or a state above 2, draws only the label.
    std::uint32_t a = 0, b = 0;
    if (state == 0)
        a = image_off;
    else if (mode == gs::mode_all_items || (!two_valued(mode) && state == 1))
        b = image_on;
    else if (!two_valued(mode) && state == 2)
        a = image_on_alt;

    const float unit = load_f32(rdram, unit_scale);
    const float x = load_f32(rdram, obj + uiobj::x);
    // Both boxes are x, y, width, height records in a 32-byte stack frame. The side box ends at
    // the row's right edge less g times (inset minus 1). For example, size 100, g 20 and inset 1.5
    // put it at x + 70.
    const float size = unit * load_f32(rdram, row_size);
    const float g = unit * load_f32(rdram, side_image_size);
    abi::StackFrame frame(ctx, 32);
    const std::uint32_t r = frame.at(0), side = frame.at(16);
    store_f32(rdram, r, x);
    store_u32(rdram, r + 4, load_u32(rdram, obj + uiobj::y));
    store_f32(rdram, r + 8, size);
    store_u32(rdram, r + 12, load_u32(rdram, obj + uiobj::h));
    store_f32(rdram, side, x + size - g * load_f32(rdram, side_image_inset));
    store_u32(rdram, side + 4, load_u32(rdram, obj + uiobj::y));
    store_f32(rdram, side + 8, g);
    store_u32(rdram, side + 12, load_u32(rdram, obj + uiobj::h));

    const std::uint32_t opacity = load_u32(rdram, obj + uiobj::eff_opacity);
    if (a != 0) call(rdram, ctx, gfx2d_draw_image_at, {a, 0, side, opacity, 0});
    if (b != 0) call(rdram, ctx, gfx2d_draw_image_at, {b, 0, r, opacity, 0});
    // The label is drawn last over the full row box, so it sits on top of any state image.
    call(rdram, ctx, gfx2d_draw_image_at, {image_label_base + static_cast<std::uint32_t>(item), 0, r, opacity, 0});
}

void step_row(std::uint8_t* rdram, MipsContext* ctx, std::int32_t item, bool up) {
    const std::int32_t old = load_s32(rdram, state_word(item));
    // In multi-valued modes the state cycles 0..2: 2 up gives 3, which wraps to 0, and 0 down
    // gives -1, which wraps to 2. In two-valued modes direction is ignored: 0 becomes 1 and any
    // other value becomes 0.
    std::int32_t now = add_s32(old, up ? 1 : -1);
    now = now < 0 ? 2 : now >= 3 ? 0 : now;
    if (two_valued(load_s32(rdram, gs::state_mode))) now = old == 0 ? 1 : 0;
    store_u32(rdram, state_word(item), static_cast<std::uint32_t>(now));
    call(rdram, ctx, ui_play_sound_516, {});
}

// "<name><separator>" for every listed descriptor linked from the item's own, in chain order.
// The walk ends at the end of the chain, at an index outside the table and where the chain
// comes back to a descriptor already seen; appending ends where the next name would not fit.
void write_links(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t buf, std::int32_t item) {
    const std::int32_t own = descriptor_index(rdram, item);
    const std::uint32_t first = descriptor(rdram, own);
    if (first == 0) return;
    // The item's own index is marked first, so a chain that comes back to it also ends the walk.
    std::array<bool, type_desc::type_ids> seen{};
    seen[static_cast<std::size_t>(own)] = true;
    constexpr std::uint32_t format_limit = 16;
    const std::uint32_t format_length = bounded_length(rdram, link_format, format_limit);
    // A separator format that runs to 16 bytes leaves the buffer empty.
    if (format_length == format_limit) return;
    abi::StackFrame scratch(ctx, 2 * links_capacity);
    std::uint32_t used = 0;
    // The walk starts at the item's descriptor's next link, not at the item itself.
    for (std::int32_t index = load_s32(rdram, first + type_desc::next); index != type_desc::no_type;) {
        const std::uint32_t desc = descriptor(rdram, index);
        if (desc == 0 || seen[static_cast<std::size_t>(index)]) break;
        seen[static_cast<std::size_t>(index)] = true;
        if ((load_u32(rdram, desc + type_desc::flags) & type_desc::flag_listed) != 0) {
            // The scratch holds the longest entry that could still fit: a name shorter than the
            // buffer and the separator.
            const std::uint32_t name = name_of(rdram, desc);
            if (bounded_length(rdram, name, links_capacity) == links_capacity) break;
            const std::uint32_t n = call(rdram, ctx, sprintf, {scratch.at(0), link_format, name});
            // The + 1 keeps room for the terminator. One entry that does not fit ends the whole
            // list instead of being skipped: with used 90 and n 12, 103 exceeds 100 and the walk
            // stops.
            if (used + n + 1 > links_capacity) break;
            call(rdram, ctx, strcpy, {buf + used, scratch.at(0)});
            // used excludes the terminator, so the next strcpy writes over it and the entries join
            // into one text.
            used += n;
        }
        index = load_s32(rdram, desc + type_desc::next);
    }
}

void step_preview(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t local, std::uint32_t time) {
    const bool alt = (load_u32(rdram, gs::state_active_bits) & alt_spin_flag) != 0;
    const float speed_a = load_f32(rdram, alt ? spin_alt_a : spin_a);
    const float speed_b = alt ? load_f32(rdram, spin_alt_b) : 0.0f;
    const std::int32_t item = focused_item(rdram, ctx, obj);
    // Clearing this first means that with no focused item the wanted model is 0. That blanks the
    // model draw, and the change from the shown model restarts the fade.
    store_u32(rdram, local + pv::wanted_model, 0);
    call(rdram, ctx, tween1_step, {local + pv::fade, time, bits(0.5f)});
    store_u32(rdram, obj + uiobj::opacity, load_u32(rdram, preview_opacity));

    const float dt = std::bit_cast<float>(time);
    const float turn = load_f32(rdram, full_turn);
    // Each angle advances by its speed times the tick time, and one full turn is subtracted once
    // it reaches a turn.
    for (const auto& [angle, speed] : {std::pair{pv::angle_a, speed_a}, std::pair{pv::angle_b, speed_b}}) {
        float v = load_f32(rdram, local + angle) + speed * dt;
        if (v >= turn) v -= turn;
        store_f32(rdram, local + angle, v);
    }

    bool changed = false;
    if (item != 0) {
        store_u32(rdram, local + pv::wanted_model,
                  load_u32(rdram, ss::item_models + 4 * static_cast<std::uint32_t>(item - 1)));
        const std::uint32_t state = load_u32(rdram, state_word(item));
        if (state == 0)
            store_f32(rdram, obj + uiobj::opacity, load_f32(rdram, obj + uiobj::opacity) * load_f32(rdram, off_dimming));
        if (state != load_u32(rdram, local + pv::seen_state)) {
            store_u32(rdram, local + pv::seen_state, state);
            changed = true;
        }
    }
    if (load_u32(rdram, local + pv::wanted_model) != load_u32(rdram, local + pv::shown_model)) {
        store_u32(rdram, local + pv::shown_model, load_u32(rdram, local + pv::wanted_model));
        changed = true;
    }
    // A new state or a new model restarts the fade from 0 to 1, so each change fades the preview
    // back in.
    if (changed) call(rdram, ctx, tween1_init, {local + pv::fade, bits(0.0f), bits(1.0f), bits(0.4f)});
    // The final opacity is base × dimming × fade. For example, 0.8 × 0.5 × 0.25 gives 0.1.
    store_f32(rdram, obj + uiobj::opacity,
              load_f32(rdram, obj + uiobj::opacity) * load_f32(rdram, local + pv::fade_value));
}

void draw_model(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t model_id, std::uint32_t local) {
    store_u32(rdram, gfx_state::fog_switch, 0);
    const auto k = static_cast<std::int32_t>(call(rdram, ctx, scene_find_id, {s0table::world_record, model_id}));
    const float h = load_f32(rdram, fog_level);
    // The fog colour's three colour channels take fog_level. Its fourth is fog_level times the
    // object's opacity, clamped to 0..fog_level.
    for (std::uint32_t c = 0; c < 3; ++c) store_f32(rdram, gfx_state::fog_colour + 4 * c, h);
    const float alpha = h * load_f32(rdram, obj + uiobj::eff_opacity);
    store_f32(rdram, gfx_state::fog_colour + 12, alpha < 0.0f ? 0.0f : alpha > h ? h : alpha);
    store_u32(rdram, gfx_state::fog_mode, 1);
    // The screen fill is drawn whether or not the model is found.
    call(rdram, ctx, frame_fill_dl,
         {view_pass::main_record, 0, load_u32(rdram, view_pass::screen_width), 0,
          load_u32(rdram, view_pass::screen_height), 0});
    // scene_find_id gives -1 for a model id not in the world record, and then only the fill is
    // drawn.
    if (k != -1) {
        store_u32(rdram, view_mode_word, 0);
        store_u32(rdram, view_depth, load_u32(rdram, preview_depth));
        call(rdram, ctx, tex_set_palette_mode, {});
        call(rdram, ctx, view_setup_dl, {camera::main_camera, 0});
        abi::StackFrame frame(ctx, float_matrix_size);
        const std::uint32_t m = frame.at(0);
        // The matrix is built in this order: translation, then row scale, then rotations by each
        // angle times angle_unit, then a Y/Z row swap. The result is converted to fixed point in a
        // 64-byte slot chosen by the current frame buffer index.
        call(rdram, ctx, math_mtx_translation, {m, bits(-60.0f), bits(-30.0f), bits(-400.0f)});
        const std::uint32_t s = load_u32(rdram, model_scale);
        call(rdram, ctx, math_mtx_scale_rows, {m, s, s, s});
        const float r = load_f32(rdram, angle_unit);
        call(rdram, ctx, math_mtx_prerotate_y, {m, bits(r * load_f32(rdram, local + pv::angle_a))});
        call(rdram, ctx, math_mtx_prerotate_z, {m, bits(r * load_f32(rdram, local + pv::angle_b))});
        call(rdram, ctx, math_mtx_swap_rows_yz, {m});
        const std::uint32_t slot = matrix_slots + matrix_slot_size * load_u32(rdram, view_pass::frame_buffer_index);
        call(rdram, ctx, math_mtx_f2l, {m, slot});
        const std::uint32_t model =
            call(rdram, ctx, scene_table58_entry, {s0table::world_record, static_cast<std::uint32_t>(k)});
        call(rdram, ctx, gfx_state_clear, {});
        call(rdram, ctx, gfx_draw_model_set1, {model, slot, model_draw_list, 0, 0xFFFFFFFFu});
        call(rdram, ctx, gfx_draw_model_pair, {});
    }
    // Fog mode is switched off after the preview, so later draws do not inherit it.
    call(rdram, ctx, gfx2d_reset_state, {});
    store_u32(rdram, gfx_state::fog_mode, 0);
}

}  // namespace

GAME_FUNCTION(ui_item_row_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    // The id picks the item's state word: an id outside 1..9 names none.
    const auto item = load_s32(rdram, obj + uiobj::id);
    if (is_item(item)) {
        if (msg == uimsg::draw) draw_row(rdram, ctx, obj, item);
        if (msg == uimsg::navigate_left || msg == uimsg::navigate_right)
            step_row(rdram, ctx, item, msg == uimsg::navigate_right);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_item_list_handler) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::activate) {
        // Seven focusable rows are made with ids starting at 3, each given the item row handler.
        call(rdram, ctx, ui_create_child_row, {list, rows_made, uiobj::style_focusable, first_made_row, item_row_handler, 0, 0});
        call(rdram, ctx, ui_obj_place, {list, 1, 0, 0, 0, 0});
    } else if (msg == uimsg::draw) {
        const std::uint32_t parent = load_u32(rdram, list + uiobj::parent);
        // Markers are drawn only while the list is its parent's focus. They are placed from the
        // focused leaf's box, starting at its x field.
        if (parent != 0 && load_u32(rdram, parent + uiobj::focus) == list) {
            if (const std::uint32_t f = call(rdram, ctx, obj_focus_leaf, {list}); f != 0)
                call(rdram, ctx, ui_draw_side_markers,
                     {f + uiobj::x, bits(0.05f), bits(0.5f), load_u32(rdram, list + uiobj::opacity), 1, 1, 1, 1});
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_item_name_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        // The text is cleared first, so no focused item, or one without a descriptor, shows no
        // name.
        store_u32(rdram, obj + uiobj::text, 0);
        if (const std::int32_t item = focused_item(rdram, ctx, obj); item != 0)
            if (const std::uint32_t desc = descriptor(rdram, descriptor_index(rdram, item)); desc != 0)
                store_u32(rdram, obj + uiobj::text, name_of(rdram, desc));
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_item_links_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::create) {
        // The buffer is allocated once, on create. Layout only rewrites it.
        call(rdram, ctx, obj_alloc_text, {obj, 0});
    } else if (msg == uimsg::layout) {
        if (const std::uint32_t buf = call(rdram, ctx, obj_field_3c, {obj}); buf != 0) {
            // Emptying the text first means that with no focused item, or no linked names, the
            // text shows nothing.
            vexo::store_u8(rdram, buf, 0);
            if (const std::int32_t item = focused_item(rdram, ctx, obj); item != 0) write_links(rdram, ctx, buf, item);
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_item_state_text_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        // This text stays for no focused item, and for a multi-valued state outside 0..2.
        std::uint32_t text = no_state_text;
        if (const std::int32_t item = focused_item(rdram, ctx, obj); item != 0) {
            const std::int32_t state = load_s32(rdram, state_word(item));
            const std::int32_t mode = load_s32(rdram, gs::state_mode);
            if (mode == gs::mode_lives)
                text = state != 0 ? text_lives_on : text_lives_off;
            else if (mode == gs::mode_all_items)
                text = state != 0 ? text_all_on : text_all_off;
            else if (state == 0)
                text = text_off;
            else if (state == 2)
                text = text_on_alt;
            else if (state == 1)
                text = text_on;
        }
        store_u32(rdram, obj + uiobj::text2, text);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_item_preview_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    // The local record is looked up on every message, so activate, tick and draw all share one
    // fade, angle and model state.
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, pv::size});
    std::int32_t result = 0;
    if (msg == uimsg::activate) {
        call(rdram, ctx, tween1_init, {local + pv::fade, bits(0.0f), bits(1.0f), bits(0.4f)});
    } else if (msg == uimsg::tick) {
        // Argument 2 is an address, and the tick time is loaded from it as float bits.
        step_preview(rdram, ctx, obj, local, load_u32(rdram, vexo::arg_u32(ctx, 2)));
    } else if (msg == uimsg::draw) {
        // The object is drawn first, then the model, then the children on top. Only draw returns
        // 1.
        call(rdram, ctx, obj_draw, {obj, uimsg::draw});
        if (const std::uint32_t model = load_u32(rdram, local + pv::wanted_model); model != 0)
            draw_model(rdram, ctx, obj, model, local);
        call(rdram, ctx, obj_draw_children, {obj, 1});
        result = 1;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
