// The entry grid of the selection screen: twelve cells, four columns by three rows, that show
// the screen's entry list column by column and scroll it a column at a time with a slide and a
// cross-fade; and its cells, which show an entry's picture and label, grow while focused and
// turn a button into a choice.

#include <algorithm>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/section0_table_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../math/game_math.hpp"
#include "../scene/camera_hud_records.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "entry_select_records.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace es = entry_select;
namespace ob = uiobj;
namespace t = s0table;
using math::bits;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Handler given to each of the twelve cells.
constexpr std::uint32_t cell_handler = 0x004213F0;
// Run over every object in a fading cell's tree after fade_column stores the factor.
constexpr std::uint32_t fade_step_routine = 0x002248A0;  // `obj_apply_fade`
// Id of the ancestor that receives msg_refresh.
constexpr std::uint32_t screen_id = 1;
// Cells are laid out in child order, cell n at column n % 4 and row n / 4.
constexpr std::uint32_t columns = 4;
constexpr std::uint32_t rows = 3;
// The cells of the fourth column, shown only while a scroll animates.
constexpr std::uint32_t spare_column[] = {13, 17, 21};
// Passed to ui_focus_by_id when the focus is pulled back onto the last entry.
constexpr std::uint32_t focus_argument = 4;

// Grid local data.
namespace grid {
// Nonzero while a scroll animates; layout and draw take over only then.
constexpr std::uint32_t scrolling = 0x00;   // s32
// Runs -1 to 0 for a left scroll and 0 to -1 for a right one; layout multiplies it by pitch to
// shift the grid.
constexpr std::uint32_t slide = 0x04;       // tween, in columns
constexpr std::uint32_t fade = 0x14;        // tween 0 -> 1
constexpr std::uint32_t appear = 0x24;      // tween 0 -> 1
// Measured at the first draw from the x of children 0 and 1; scrolling is refused while it is 0.
constexpr std::uint32_t pitch = 0x34;       // f32, screen distance between two columns
// Slot numbers 0 or 9; fade_column fades that slot and the next two.
constexpr std::uint32_t fade_in = 0x38;     // s32, first slot of the column fading in
constexpr std::uint32_t fade_out = 0x3C;    // s32, first slot of the column fading out
// The grid's unshifted x, y, w, h saved by layout, used as the scissor box while scrolling.
constexpr std::uint32_t rect = 0x40;        // f32 x, y, w, h while scrolling
// Arrow flags set by refresh and passed to ui_draw_side_markers.
constexpr std::uint32_t more_left = 0x50;   // s32
constexpr std::uint32_t more_right = 0x54;  // s32
// 88 bytes, ending just after more_right at 0x54.
constexpr std::uint32_t size = 88;
}  // namespace grid

// The 16-byte tweens.
constexpr std::uint32_t tween_start = 0x0;
// layout reads a tween's current value here; update reads the slide's start at 0x0.
constexpr std::uint32_t tween_current = 0x4;

// Cell local data.
constexpr std::uint32_t cell_available = 0x0;  // s32
constexpr std::uint32_t cell_local_size = 4;

// Float constants.
constexpr std::uint32_t largest_unavailable = 0x800F5C78;
constexpr std::uint32_t largest_available = 0x800F5C7C;
constexpr std::uint32_t smallest_unavailable = 0x800F5C80;
constexpr std::uint32_t smallest_available = 0x800F5C84;
constexpr std::uint32_t growth = 0x800F5C88;
constexpr std::uint32_t shrink = 0x800F5C8C;
constexpr std::uint32_t top_row_y = 0x800F5CF4;
constexpr std::uint32_t column_step = 0x800F5CFC;
constexpr std::uint32_t row_step = 0x800F5D00;
constexpr std::uint32_t left_column_x = 0x800F5D04;
// Limit passed to every tween1_step except the slide's, which gets 0.
constexpr std::uint32_t tween_limit = 0x800F5D08;
// Addresses of the durations; start_scroll loads the value and gives it to both the slide and the
// fade.
constexpr std::uint32_t right_duration = 0x800F5D0C;
constexpr std::uint32_t left_duration = 0x800F5D10;
// The fade-out column gets this minus the fade-in column's fade.
constexpr std::uint32_t full_fade = 0x800F5D14;
// Scales screen positions into scissor units.
constexpr std::uint32_t scissor_factor = 0x800F5D18;
constexpr std::uint32_t cell_width_bits = 0x3E92C5F9;
// Seconds the grid's opacity takes to rise from 0 to 1 after activation.
constexpr float appear_time = 0.8f;
// Gap and size of the side arrows ui_draw_side_markers draws.
constexpr float arrow_gap = -0.03f;
constexpr float arrow_size = 0.5f;

// The RDP set-scissor command in the top byte; emit_scissor packs 12-bit coordinates under it.
constexpr std::uint32_t g_setscissor = 0xED000000;
// Alpha written into each cell label's box.
constexpr std::uint32_t cell_label_alpha = 100;
constexpr std::uint32_t style_label = 0x2;

// The steps a choose-and-start pushes, in pushing order; the stack runs them last first.
constexpr std::uint32_t start_steps[] = {
    0x00419CB0,  // ui_step_music_restore
    0x004199F4,  // ui_step_fe_reset
    0x00419AC0,  // ui_step_push_loading
    0x00419728,  // ui_step_session_end
    0x00419990,  // ui_step_push_transition
    0x00419784,  // ui_step_open_confirm
    0x004195F4,  // ui_step_session_begin
    0x00419B2C,  // ui_step_register_loading
    0x00419990,  // ui_step_push_transition
    0x00419C84,  // ui_step_music_save
};

// Carries rdram and the MIPS context so the helpers can make game calls and read the entry list.
struct Ctx {
    std::uint8_t* rdram;
    MipsContext* ctx;

    std::uint32_t call(MipsFunction f, std::initializer_list<std::uint32_t> args = {}) const {
        return abi::call(rdram, ctx, f, args);
    }
    // The screen's entry list, 0 while no selection screen exists.
    std::uint32_t list() const { return load_u32(rdram, es::entry_list_ptr); }
    // The list's id count, clamped to the id slots it holds; 0 without a list.
    std::int32_t count() const {
        const std::uint32_t l = list();
        return l == 0 ? 0
                      : std::min(load_s32(rdram, l + es::list::count), static_cast<std::int32_t>(es::list::id_slots));
    }
    std::int32_t first() const { return list() == 0 ? 0 : load_s32(rdram, list() + es::list::first); }
    // The id at `index`, 0 past the valid ids.
    std::int32_t id_at(std::int32_t index) const {
        if (index < 0 || index >= count()) return 0;
        return load_s32(rdram, list() + es::list::ids + 4 * static_cast<std::uint32_t>(index));
    }
    // A null object is ignored, so lookups that find nothing need no check.
    void set_state_bit(std::uint32_t obj, std::uint32_t mask, bool on) const {
        if (obj == 0) return;
        const std::uint32_t v = load_u32(rdram, obj + ob::state);
        store_u32(rdram, obj + ob::state, on ? v | mask : v & ~mask);
    }
    void show_spare_column(std::uint32_t grid_obj, bool shown) const {
        for (std::uint32_t id : spare_column)
            set_state_bit(call(obj_find_by_id, {grid_obj, id}), ob::state_visible, shown);
    }
    // Moves the focus from the focused leaf to the sibling behind `link`; without a leaf or a
    // sibling the focus stays.
    void focus_sibling(std::uint32_t grid_obj, std::uint32_t link) const {
        const std::uint32_t leaf = call(obj_focus_leaf, {grid_obj});
        if (leaf == 0) return;
        const std::uint32_t sibling = load_u32(rdram, leaf + link);
        if (sibling != 0) call(ui_focus_child, {grid_obj, sibling});
    }
    // Asks the screen ancestor to refresh after its list window moved.
    void refresh_screen(std::uint32_t grid_obj) const {
        call(obj_send_message, {call(ui_obj_find_ancestor, {grid_obj, screen_id}), es::msg_refresh, 0, 0});
    }
};

// Creates the twelve cells and places them. Example: cell 6 is column 2, row 1, at left_column_x +
// 2 * column_step and top_row_y + row_step. Then it starts the appear tween.
void lay_out_cells(const Ctx& c, std::uint32_t grid_obj, std::uint32_t local) {
    c.call(ui_create_child_row, {grid_obj, columns * rows, 1, es::first_cell_id, cell_handler, 0, 0});
    const float step = load_f32(c.rdram, column_step);
    std::uint32_t n = 0;
    for (std::uint32_t cell = load_u32(c.rdram, grid_obj + ob::first_child); cell != 0;
         cell = load_u32(c.rdram, cell + ob::next), ++n) {
        const float column = static_cast<float>(n % columns);
        const float row = static_cast<float>(n / columns);
        c.call(ui_obj_set_words_30, {cell, cell_width_bits, load_u32(c.rdram, column_step)});
        const float x = load_f32(c.rdram, left_column_x) + column * step;
        const float y = load_f32(c.rdram, top_row_y) + row * load_f32(c.rdram, row_step);
        c.call(ui_obj_set_words_28, {cell, bits(x), bits(y)});
    }
    // layout copies this tween's current value into the grid's opacity, so the grid fades in over
    // 0.8 s.
    c.call(tween1_init, {local + grid::appear, bits(0.0f), bits(1.0f), bits(appear_time)});
}

// a2 holds the address of the frame step. The appear tween always advances; a scroll advances its
// fade and slide, and when the slide's step returns nonzero the scroll is finished.
void update(const Ctx& c, std::uint32_t grid_obj, std::uint32_t local, std::uint32_t step_address) {
    const std::uint32_t dt = load_u32(c.rdram, step_address);
    const std::uint32_t limit = load_u32(c.rdram, tween_limit);
    c.call(tween1_step, {local + grid::appear, dt, limit});
    if (load_s32(c.rdram, local + grid::scrolling) == 0) return;
    c.call(tween1_step, {local + grid::fade, dt, limit});
    // While the slide runs the spare column stays visible, so the cells sliding in can be seen.
    if (c.call(tween1_step, {local + grid::slide, dt, bits(0.0f)}) == 0) {
        c.show_spare_column(grid_obj, true);
        return;
    }
    store_u32(c.rdram, local + grid::scrolling, 0);
    // A start of 0 marks a right scroll: only then is the window advanced here, since a left
    // scroll advanced it when it began.
    if (load_f32(c.rdram, local + grid::slide + tween_start) == 0.0f) {
        if (c.list() != 0) {
            store_u32(c.rdram, c.list() + es::list::first, static_cast<std::uint32_t>(c.first() + es::column_ids));
            c.refresh_screen(grid_obj);
        }
        // Each scroll moves the focus one sibling when it starts and the other way when it ends,
        // leaving the focus on the same cell.
        c.focus_sibling(grid_obj, ob::next);
        // A focus past the last id moves onto the last entry.
        const std::uint32_t focused = load_u32(c.rdram, grid_obj + ob::focus);
        if (focused != 0) {
            const auto index =
                c.first() + static_cast<std::int32_t>(es::slot_of_cell(load_u32(c.rdram, focused + ob::id)));
            if (index >= c.count() || c.id_at(index) == 0) {
                // Example: 14 ids with first 12 gives k = 1, so the focus goes to slot 1's cell.
                const auto k = static_cast<std::uint32_t>(c.count() - 1 - c.first());
                c.call(ui_focus_by_id, {grid_obj, es::cell_of_slot(k), focus_argument});
            }
        }
    } else {
        c.focus_sibling(grid_obj, ob::prev);
    }
    // The spare column hides again when the scroll ends.
    c.show_spare_column(grid_obj, false);
}

// The factor goes through the shared ob::fade_factor word, so it has to be stored before the fade
// routine walks each of the three cells' trees.
void fade_column(const Ctx& c, std::uint32_t grid_obj, std::int32_t first_slot, float factor) {
    store_f32(c.rdram, ob::fade_factor, factor);
    for (std::int32_t k = first_slot; k < first_slot + static_cast<std::int32_t>(rows); ++k) {
        const std::uint32_t cell = c.call(obj_find_by_id, {grid_obj, es::cell_of_slot(static_cast<std::uint32_t>(k))});
        c.call(ui_obj_for_each_in_tree, {cell, fade_step_routine});
    }
}

// Sets the grid's opacity from the appear tween and returns 0 while not scrolling, leaving the
// layout to the base handler. During a scroll it lays out normally and saves the rect, then shifts
// x by slide * pitch and lays out the children, which follow the shift. Example: slide -0.5 and
// pitch 40 move the grid 20 left.
std::uint32_t layout(const Ctx& c, std::uint32_t grid_obj, std::uint32_t local, std::uint32_t a2, std::uint32_t a3) {
    store_u32(c.rdram, grid_obj + ob::opacity, load_u32(c.rdram, local + grid::appear + tween_current));
    if (load_s32(c.rdram, local + grid::scrolling) == 0) return 0;
    c.call(obj_layout, {grid_obj});
    for (std::uint32_t i = 0; i < 16; i += 4)
        store_u32(c.rdram, local + grid::rect + i, load_u32(c.rdram, grid_obj + ob::x + i));
    const float slide = load_f32(c.rdram, local + grid::slide + tween_current);
    store_f32(c.rdram, grid_obj + ob::x,
              load_f32(c.rdram, grid_obj + ob::x) + slide * load_f32(c.rdram, local + grid::pitch));
    c.call(obj_broadcast_children, {grid_obj, uimsg::layout, a2, a3});
    const float fade = load_f32(c.rdram, local + grid::fade + tween_current);
    fade_column(c, grid_obj, load_s32(c.rdram, local + grid::fade_in), fade);
    fade_column(c, grid_obj, load_s32(c.rdram, local + grid::fade_out), load_f32(c.rdram, full_fade) - fade);
    return 1;
}

// Writes one two-word command at the display list pointer and moves the pointer on by 8; each
// coordinate keeps its low 12 bits.
void emit_scissor(const Ctx& c, std::uint32_t ulx, std::uint32_t uly, std::uint32_t lrx, std::uint32_t lry) {
    const std::uint32_t at = load_u32(c.rdram, variables::display_list_pointer);
    store_u32(c.rdram, at, g_setscissor | (ulx & 0xFFF) << 12 | (uly & 0xFFF));
    store_u32(c.rdram, at + 4, (lrx & 0xFFF) << 12 | (lry & 0xFFF));
    store_u32(c.rdram, variables::display_list_pointer, at + 8);
}

// A screen position in scissor units: the whole position scaled, cut to an integer.
std::uint32_t scissor_units(float position, float k) {
    // Example with k = 4: position 10.7 truncates to 10, then gives 40.
    return static_cast<std::uint32_t>(abi::truncate_to_s32(static_cast<float>(abi::truncate_to_s32(position)) * k));
}

std::uint32_t draw(const Ctx& c, std::uint32_t grid_obj, std::uint32_t local, std::uint32_t a2, std::uint32_t a3) {
    // Pitch is measured only once both children exist.
    if (load_f32(c.rdram, local + grid::pitch) == 0.0f) {
        const std::uint32_t second = c.call(ui_obj_child_at, {grid_obj, 1});
        const std::uint32_t first = c.call(ui_obj_child_at, {grid_obj, 0});
        if (first != 0 && second != 0)
            store_f32(c.rdram, local + grid::pitch,
                      load_f32(c.rdram, second + ob::x) - load_f32(c.rdram, first + ob::x));
    }
    std::uint32_t result = 0;
    if (load_s32(c.rdram, local + grid::scrolling) != 0) {
        const float k = load_f32(c.rdram, scissor_factor);
        const float x = load_f32(c.rdram, local + grid::rect);
        const float y = load_f32(c.rdram, local + grid::rect + 4);
        const float w = load_f32(c.rdram, local + grid::rect + 8);
        const float h = load_f32(c.rdram, local + grid::rect + 12);
        // During a scroll the grid is drawn clipped to its saved rect, then the scissor is reset
        // to the whole frame.
        emit_scissor(c, scissor_units(x, k), scissor_units(y, k), scissor_units(x + w, k), scissor_units(y + h, k));
        c.call(obj_call_handler, {grid_obj, uimsg::draw, a2, a3});
        const auto width = static_cast<float>(load_s32(c.rdram, camera_hud::frame_width) - 1);
        const auto height = static_cast<float>(load_s32(c.rdram, camera_hud::frame_height) - 1);
        emit_scissor(c, 0, 0, static_cast<std::uint32_t>(abi::truncate_to_s32(width * k)),
                     static_cast<std::uint32_t>(abi::truncate_to_s32(height * k)));
        result = 1;
    }
    // The arrows are drawn every frame, scrolling or not, and are told whether the grid lies on
    // the root's focus chain.
    const std::uint32_t on_focus_chain = c.call(obj_focus_chain_has, {c.call(ui_obj_root, {grid_obj}), grid_obj});
    c.call(ui_draw_side_markers, {grid_obj + ob::x, bits(arrow_gap), bits(arrow_size),
                                  load_u32(c.rdram, grid_obj + ob::opacity), load_u32(c.rdram, local + grid::more_left),
                                  load_u32(c.rdram, local + grid::more_right), 1, on_focus_chain});
    return result;
}

void start_scroll(const Ctx& c, std::uint32_t local, float from, float to, std::uint32_t duration, std::int32_t in,
                  std::int32_t out) {
    const std::uint32_t d = load_u32(c.rdram, duration);
    c.call(tween1_init, {local + grid::slide, bits(from), bits(to), d});
    c.call(tween1_init, {local + grid::fade, bits(0.0f), bits(1.0f), d});
    store_u32(c.rdram, local + grid::scrolling, 1);
    store_u32(c.rdram, local + grid::fade_in, static_cast<std::uint32_t>(in));
    store_u32(c.rdram, local + grid::fade_out, static_cast<std::uint32_t>(out));
}

void scroll(const Ctx& c, std::uint32_t grid_obj, std::uint32_t local, std::uint32_t msg, std::uint32_t a2,
            std::uint32_t a3) {
    // No scroll starts before pitch is known or while one is running.
    if (load_f32(c.rdram, local + grid::pitch) == 0.0f || load_s32(c.rdram, local + grid::scrolling) != 0) return;
    // Focus moving between visible cells is the base handler's.
    if (c.call(obj_call_handler, {grid_obj, msg, a2, a3}) != 0 || c.list() == 0) return;
    const std::int32_t first = c.first();
    if (msg == uimsg::navigate_left) {
        // At the left edge nothing happens.
        if (first <= 0) return;
        store_u32(c.rdram, c.list() + es::list::first, static_cast<std::uint32_t>(first - es::column_ids));
        c.refresh_screen(grid_obj);
        // A left scroll moves the window first and refreshes, then slides from -1 to 0 while slot
        // 0's column fades in and slot 9's fades out.
        start_scroll(c, local, -1.0f, 0.0f, left_duration, 0, 9);
        c.focus_sibling(grid_obj, ob::next);
    } else {
        // A right scroll needs ids beyond the window, the same test that sets more_right.
        if (first + es::window_ids >= c.count()) return;
        // The window moves only when update finishes this scroll.
        start_scroll(c, local, 0.0f, -1.0f, right_duration, 9, 0);
        c.focus_sibling(grid_obj, ob::prev);
    }
}

// Shows the id at first + k in each cell k and hides the cells past the count; an id of 0 also
// hides its cell through show_entry. It then makes the spare column unfocusable and hidden and
// sets the arrow flags.
void refresh(const Ctx& c, std::uint32_t grid_obj, std::uint32_t local) {
    const std::int32_t first = c.first();
    for (std::uint32_t k = 0; k < es::cell_count; ++k) {
        const std::uint32_t cell = c.call(obj_find_by_id, {grid_obj, es::cell_of_slot(k)});
        const std::int32_t index = first + static_cast<std::int32_t>(k);
        if (index < c.count()) {
            c.call(obj_send_message, {cell, es::msg_show_entry, static_cast<std::uint32_t>(c.id_at(index)), 0});
        } else {
            c.set_state_bit(cell, ob::state_visible, false);
        }
    }
    for (std::uint32_t id : spare_column) {
        const std::uint32_t cell = c.call(obj_find_by_id, {grid_obj, id});
        if (cell == 0) continue;
        store_u32(c.rdram, cell + ob::style, load_u32(c.rdram, cell + ob::style) & ~ob::style_focusable);
        c.set_state_bit(cell, ob::state_visible, false);
    }
    store_u32(c.rdram, local + grid::more_right, c.count() > first + es::window_ids ? 1 : 0);
    store_u32(c.rdram, local + grid::more_left, first > 0 ? 1 : 0);
}

// The id the cell shows: its slot read through the list's first visible index.
std::int32_t shown_id(const Ctx& c, std::uint32_t cell) {
    return c.id_at(c.first() + static_cast<std::int32_t>(es::slot_of_cell(load_u32(c.rdram, cell + ob::id))));
}

// Id 0 hides the cell and leaves its picture and label. Availability is queried for every id, 0
// included.
void show_entry(const Ctx& c, std::uint32_t cell, std::uint32_t local, std::uint32_t id) {
    const std::uint32_t entry = c.call(table24_entry, {id});
    c.set_state_bit(cell, ob::state_visible, id != 0);
    if (id != 0) {
        vexo::store_u16(c.rdram, cell + ob::image, vexo::load_u16(c.rdram, entry + t::table24_image));
        const std::uint32_t label = load_u32(c.rdram, cell + ob::first_child);
        if (label != 0) store_u32(c.rdram, label + ob::text2, load_u32(c.rdram, entry + t::table24_label));
    }
    store_u32(c.rdram, local + cell_available, c.call(table24_has_world_entries, {id}));
}

// The cell's opacity word serves as its scale and changes by a factor every tick. On the focus
// path it grows up to the limit for its availability; off it, it shrinks down to the smaller
// limit.
void grow_or_shrink(const Ctx& c, std::uint32_t cell, std::uint32_t local) {
    const bool available = load_s32(c.rdram, local + cell_available) != 0;
    float s = load_f32(c.rdram, cell + ob::opacity);
    if (c.call(ui_obj_on_focus_path, {cell}) != 0)
        s = std::min(s * load_f32(c.rdram, growth),
                     load_f32(c.rdram, available ? largest_available : largest_unavailable));
    else
        s = std::max(s * load_f32(c.rdram, shrink),
                     load_f32(c.rdram, available ? smallest_available : smallest_unavailable));
    store_f32(c.rdram, cell + ob::opacity, s);
}

}  // namespace

GAME_FUNCTION(scr_entry_grid_handler) {
    const Ctx c{rdram, ctx};
    const std::uint32_t grid_obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // The 88 bytes of grid data, handed to every helper.
    const std::uint32_t local = c.call(obj_local_data, {grid_obj, grid::size});
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::activate:
            lay_out_cells(c, grid_obj, local);
            break;
        case uimsg::tick:
            update(c, grid_obj, local, a2);
            break;
        case uimsg::layout:
            result = layout(c, grid_obj, local, a2, a3);
            break;
        case uimsg::draw:
            result = draw(c, grid_obj, local, a2, a3);
            break;
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            scroll(c, grid_obj, local, msg, a2, a3);
            // Horizontal moves are always claimed, even when no scroll starts.
            result = 1;
            break;
        case es::msg_refresh:
            refresh(c, grid_obj, local);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

GAME_FUNCTION(scr_entry_cell_handler) {
    const Ctx c{rdram, ctx};
    const std::uint32_t cell = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    // Computed for every message from the cell's slot and the window's first index.
    const std::int32_t id = shown_id(c, cell);
    const std::uint32_t local = c.call(obj_local_data, {cell, cell_local_size});
    const bool available = load_s32(rdram, local + cell_available) != 0;
    switch (msg) {
        case uimsg::create: {
            // Each cell gets one child label at creation, which show_entry later fills from the
            // entry's label.
            const std::uint32_t label = c.call(ui_obj_new);
            c.call(ui_obj_attach, {cell, label});
            c.call(ui_obj_set_words_30, {label, bits(1.0f), 0});
            vexo::store_u8(rdram, label + ob::box_alpha, cell_label_alpha);
            store_u32(rdram, label + ob::style, load_u32(rdram, label + ob::style) | style_label);
            break;
        }
        case uimsg::tick:
            grow_or_shrink(c, cell, local);
            break;
        case uimsg::action_a:
            if (!available) break;
            store_u32(rdram, gs::state_entry_current, static_cast<std::uint32_t>(id));
            // Pick modes 1 and 2 also restart the playlist at this id.
            if (const std::int32_t pick = load_s32(rdram, gs::state_entry_pick_mode); pick == 1 || pick == 2)
                c.call(state_playlist_restart, {static_cast<std::uint32_t>(id)});
            c.call(obj_send_message3, {cell});
            break;
        case uimsg::action_b:
            if (!available) break;
            store_u32(rdram, gs::state_entry_chosen, static_cast<std::uint32_t>(id));
            // Records the choice, clears the confirmed flag and queues the start steps.
            store_u32(rdram, gs::state_entry_confirmed, 0);
            c.call(ui_defer_and_drop, {0});
            // Pushed in array order, so the stack runs them from the last to the first.
            for (std::uint32_t step : start_steps) c.call(ui_defer_call, {step});
            c.call(obj_send_message3, {cell});
            break;
        case es::msg_show_entry:
            show_entry(c, cell, local, a2);
            break;
        default:
            break;
    }
    // The cell claims no message.
    vexo::return_s32(ctx, 0);
}

}  // namespace game
