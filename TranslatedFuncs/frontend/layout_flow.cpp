// The layout step of message 6 around the inherited rectangle: sizes copied from the previous
// sibling, fit to the children's bounding box, one-shot flow placement after the previous
// sibling, and centring or right alignment on whole pixels.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t style_centre_x = 0x2;
constexpr std::uint32_t style_centre_y = 0x4;
constexpr std::uint32_t style_align_right = 0x8;
constexpr std::uint32_t style_below_previous = 0x10;
constexpr std::uint32_t style_right_of_previous = 0x20;
constexpr std::uint32_t style_column_of_previous = 0x40;
constexpr std::uint32_t style_row_of_previous = 0x80;
constexpr std::uint32_t style_width_of_previous = 0x100;
constexpr std::uint32_t style_height_of_previous = 0x200;
// The union of the six bits from below_previous through height_of_previous
// (0x10|0x20|0x40|0x80|0x100|0x200 = 0x3F0). place_after clears all six together, so copying the
// previous sibling's relative width or height also stops after the first placement, unless
// keep_flow is set.
constexpr std::uint32_t style_flow_bits = 0x3F0;
constexpr std::uint32_t style_fit_children = 0x400;
// With this bit set, place_after returns before rewriting the relative coordinates and clearing
// the flow bits, so the placement after the previous sibling is redone on every layout pass.
constexpr std::uint32_t style_keep_flow = 0x80000;
// Objects with this bit are skipped by previous_in_flow and left out of a parent's bounding box in
// fit_to_children.
constexpr std::uint32_t style_out_of_flow = 0x400000;

// f32 game constants.
constexpr std::uint32_t bounds_min_start = 0x800F5B48;
// Multiplies the measured bounding-box width and height in fit_to_children.
constexpr std::uint32_t bounds_size_factor = 0x800F5B4C;
// Added to a non-centred child's rescaled rel_x (subtracted when it is right-aligned); the y
// constant is added to every child's rescaled rel_y.
constexpr std::uint32_t fitted_child_offset_x = 0x800F5B50;
constexpr std::uint32_t fitted_child_offset_y = 0x800F5B54;
// Used by align when an object has both zero relative width and zero width: its rel_w becomes this
// extent minus its rel_x.
constexpr std::uint32_t fill_extent_w = 0x800F5B58;
constexpr std::uint32_t fill_extent_h = 0x800F5B5C;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t offset) {
    return load_u32(rdram, obj + offset);
}

float f32(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t offset) { return load_f32(rdram, obj + offset); }

// An object counts as alive while its state word has state_alive set; obj_layout ignores dead
// objects and previous_in_flow skips them.
bool alive(const std::uint8_t* rdram, std::uint32_t obj) {
    return (word(rdram, obj, uiobj::state) & uiobj::state_alive) != 0;
}

// The nearest earlier sibling that takes part in the flow.
std::uint32_t previous_in_flow(const std::uint8_t* rdram, std::uint32_t obj) {
    // Follows the prev links until a 0 link. A result of 0 turns off the size copy and the flow
    // placement in obj_layout.
    for (std::uint32_t p = word(rdram, obj, uiobj::prev); p != 0; p = word(rdram, p, uiobj::prev))
        if (alive(rdram, p) && (word(rdram, p, uiobj::style) & style_out_of_flow) == 0) return p;
    return 0;
}

// The object's size becomes its shown children's bounding box; with a fitted axis the
// children's relative positions are rescaled into the new size.
void fit_to_children(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, bool fit_w, bool fit_h) {
    // Each child receives the layout message first, so its position and size are current before
    // the box is measured.
    for (std::uint32_t c = word(rdram, obj, uiobj::first_child); c != 0; c = word(rdram, c, uiobj::next))
        abi::call(rdram, ctx, obj_send_message, {c, uimsg::layout, 0, 0});
    constexpr std::uint32_t shown = uiobj::state_alive | uiobj::state_visible;
    // min starts from a game constant and max from 0, so the box's far edges never go below 0;
    // with no counted child, w comes out as (0 - start) * k.
    float min_x = load_f32(rdram, bounds_min_start);
    float min_y = min_x;
    float max_x = 0.0f;
    float max_y = 0.0f;
    for (std::uint32_t c = word(rdram, obj, uiobj::first_child); c != 0; c = word(rdram, c, uiobj::next)) {
        // A child counts only when it is both alive and visible and is not out of flow.
        if ((word(rdram, c, uiobj::state) & shown) != shown || (word(rdram, c, uiobj::style) & style_out_of_flow) != 0)
            continue;
        const float x = f32(rdram, c, uiobj::x);
        const float y = f32(rdram, c, uiobj::y);
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
        max_x = std::max(max_x, x + f32(rdram, c, uiobj::w));
        max_y = std::max(max_y, y + f32(rdram, c, uiobj::h));
    }
    const float k = load_f32(rdram, bounds_size_factor);
    const float w = (max_x - min_x) * k;
    const float h = (max_y - min_y) * k;
    store_f32(rdram, obj + uiobj::w, w);
    store_f32(rdram, obj + uiobj::h, h);

    const std::uint32_t parent = word(rdram, obj, uiobj::parent);
    // Without a parent only the absolute size is stored; the relative size and the children's
    // relative positions stay untouched.
    if (parent == 0) return;
    // A zero parent width skips this axis entirely, which avoids dividing by zero.
    if (fit_w && f32(rdram, parent, uiobj::w) != 0.0f) {
        const float rel_w = w / f32(rdram, parent, uiobj::w);
        store_f32(rdram, obj + uiobj::rel_w, rel_w);
        const float offset = load_f32(rdram, fitted_child_offset_x);
        for (std::uint32_t c = word(rdram, obj, uiobj::first_child); c != 0; c = word(rdram, c, uiobj::next)) {
            float rel_x = f32(rdram, c, uiobj::rel_x);
            // Turns a child's coordinate into one relative to the fitted size: with rel_w 0.5, a
            // rel_x of 0.2 becomes 0.4 before the offset is applied.
            if (rel_w != 0.0f) rel_x /= rel_w;
            const std::uint32_t style = word(rdram, c, uiobj::style);
            if ((style & style_centre_x) == 0) rel_x = (style & style_align_right) != 0 ? rel_x - offset : rel_x + offset;
            store_f32(rdram, c + uiobj::rel_x, rel_x);
        }
    }
    if (fit_h && f32(rdram, parent, uiobj::h) != 0.0f) {
        const float rel_h = h / f32(rdram, parent, uiobj::h);
        store_f32(rdram, obj + uiobj::rel_h, rel_h);
        const float offset = load_f32(rdram, fitted_child_offset_y);
        for (std::uint32_t c = word(rdram, obj, uiobj::first_child); c != 0; c = word(rdram, c, uiobj::next)) {
            float rel_y = f32(rdram, c, uiobj::rel_y);
            if (rel_h != 0.0f) rel_y /= rel_h;
            // Unlike the x axis, every child gets the offset here, whatever its alignment bits.
            store_f32(rdram, c + uiobj::rel_y, rel_y + offset);
        }
    }
}

// One-shot placement after the previous sibling, kept afterwards as relative coordinates.
void place_after(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t previous) {
    const std::uint32_t parent = word(rdram, obj, uiobj::parent);
    std::uint32_t style = word(rdram, obj, uiobj::style);
    float x = f32(rdram, obj, uiobj::x);
    float y = f32(rdram, obj, uiobj::y);
    const float px = f32(rdram, previous, uiobj::x);
    const float py = f32(rdram, previous, uiobj::y);
    const float qx = f32(rdram, parent, uiobj::x);
    const float qy = f32(rdram, parent, uiobj::y);
    const float qw = f32(rdram, parent, uiobj::w);
    const float qh = f32(rdram, parent, uiobj::h);
    const float rel_x = f32(rdram, obj, uiobj::rel_x);
    const float rel_y = f32(rdram, obj, uiobj::rel_y);
    // The checks run in order, so column_of_previous overrides right_of_previous for x and
    // row_of_previous overrides below_previous for y. Example: previous y 10 and height 20, rel_y
    // 0.1 and parent height 100 give y = 10 + 20 + 10 = 40.
    if ((style & style_below_previous) != 0) y = py + f32(rdram, previous, uiobj::h) + rel_y * qh;
    if ((style & style_right_of_previous) != 0) x = px + f32(rdram, previous, uiobj::w) + rel_x * qw;
    if ((style & style_column_of_previous) != 0) x = px + rel_x * qw;
    if ((style & style_row_of_previous) != 0) y = py + rel_y * qh;
    store_f32(rdram, obj + uiobj::x, x);
    store_f32(rdram, obj + uiobj::y, y);
    // Keep-flow objects keep their relative coordinates and flow bits, so this placement repeats
    // on every pass.
    if ((style & style_keep_flow) != 0) return;
    // Stores the placed position back as parent-relative coordinates, which align reads. x 40,
    // parent x 0 and width 200 give rel_x 0.2. A zero parent size leaves that axis's old relative
    // value.
    if (qw != 0.0f) store_f32(rdram, obj + uiobj::rel_x, (x - qx) / qw);
    if (qh != 0.0f) store_f32(rdram, obj + uiobj::rel_y, (y - qy) / qh);
    // Clearing the flow bits makes the placement one-shot: obj_layout skips place_after once none
    // of them remain.
    style &= ~style_flow_bits;
    store_u32(rdram, obj + uiobj::style, style);
}

// The free space of the parent along one axis, in whole pixels.
std::int32_t free_pixels(float parent_size, float size) { return abi::truncate_to_s32(std::max(parent_size - size, 0.0f)); }

void align(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t parent) {
    const float rel_x = f32(rdram, obj, uiobj::rel_x);
    const float rel_y = f32(rdram, obj, uiobj::rel_y);
    const float w = f32(rdram, obj, uiobj::w);
    const float h = f32(rdram, obj, uiobj::h);
    // Only the relative size is filled in here; w and h stay 0 for the rest of this call.
    if (f32(rdram, obj, uiobj::rel_w) == 0.0f && w == 0.0f)
        store_f32(rdram, obj + uiobj::rel_w, load_f32(rdram, fill_extent_w) - rel_x);
    if (f32(rdram, obj, uiobj::rel_h) == 0.0f && h == 0.0f)
        store_f32(rdram, obj + uiobj::rel_h, load_f32(rdram, fill_extent_h) - rel_y);
    const std::uint32_t style = word(rdram, obj, uiobj::style);
    const float qx = f32(rdram, parent, uiobj::x);
    const float qy = f32(rdram, parent, uiobj::y);
    const float qw = f32(rdram, parent, uiobj::w);
    const float qh = f32(rdram, parent, uiobj::h);
    // Centring uses half the free pixels, rounded down by integer division: a parent width of 100
    // and a width of 35.5 give n 64 and an offset of 32. Centring wins over right alignment, and
    // an object with neither bit keeps its x.
    if ((style & style_centre_x) != 0) {
        const std::int32_t n = free_pixels(qw, w);
        store_f32(rdram, obj + uiobj::x, qx + static_cast<float>(n / 2) + qw * rel_x);
    } else if ((style & style_align_right) != 0) {
        const std::int32_t n = free_pixels(qw, w);
        store_f32(rdram, obj + uiobj::x, qx + static_cast<float>(n) + qw * rel_x);
    }
    // Only centring exists vertically; an object without centre_y keeps its y.
    if ((style & style_centre_y) != 0) {
        const std::int32_t m = free_pixels(qh, h);
        store_f32(rdram, obj + uiobj::y, qy + static_cast<float>(m / 2) + qh * rel_y);
    }
}

}  // namespace

GAME_FUNCTION(obj_layout) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // A null or dead object is left as it is.
    if (obj == 0 || !alive(rdram, obj)) return;
    const std::uint32_t previous = previous_in_flow(rdram, obj);
    const std::uint32_t style = word(rdram, obj, uiobj::style);
    // The relative sizes are copied before the fit flags are taken, so a non-zero copied size
    // turns off fitting on that axis.
    if (previous != 0 && (style & style_width_of_previous) != 0)
        store_f32(rdram, obj + uiobj::rel_w, f32(rdram, previous, uiobj::rel_w));
    if (previous != 0 && (style & style_height_of_previous) != 0)
        store_f32(rdram, obj + uiobj::rel_h, f32(rdram, previous, uiobj::rel_h));
    // An axis is fitted when its relative size is still 0. The flags are captured before
    // obj_layout_inherit runs, so the later steps use the values from before that call.
    const bool fit_w = f32(rdram, obj, uiobj::rel_w) == 0.0f;
    const bool fit_h = f32(rdram, obj, uiobj::rel_h) == 0.0f;
    abi::call(rdram, ctx, obj_layout_inherit, {obj});
    if (fit_w || fit_h) abi::call(rdram, ctx, obj_fit_content, {obj});
    // The style word is read from memory again here rather than from the earlier copy.
    if ((word(rdram, obj, uiobj::style) & style_fit_children) != 0 && (fit_w || fit_h))
        fit_to_children(rdram, ctx, obj, fit_w, fit_h);
    // Placement follows the sizing steps and uses the previous sibling's current position and
    // size.
    if (previous != 0 && (word(rdram, obj, uiobj::style) & style_flow_bits) != 0) place_after(rdram, obj, previous);
    const std::uint32_t parent = word(rdram, obj, uiobj::parent);
    // Alignment runs last and reads the relative coordinates that place_after may have just
    // rewritten.
    if (parent != 0) align(rdram, obj, parent);
}

}  // namespace game
