// The strip of contestants that results and ranking widgets show: one row per contestant of a
// list, side by side, each group of one side in a coloured box, with dividers between groups
// when asked; a row holds the contestant's roster picture and the port's label, or a pulsing
// label for a computer player.

#include <algorithm>
#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace ps = player_slot;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t box_handler = 0x004393EC;    // `scr_colour_box_handler`
constexpr std::uint32_t pulse_handler = 0x004392F0;  // `scr_scale_pulse_handler`

// Layout floats in game data; most are copied as raw words into objects, and the rest are summed
// into the running x.
constexpr std::uint32_t row_y = 0x800F7670;
constexpr std::uint32_t row_height = 0x800F7674;
constexpr std::uint32_t row_width = 0x800F7678;
constexpr std::uint32_t divider_width = 0x800F767C;
constexpr std::uint32_t divider_y = 0x800F7680;
constexpr std::uint32_t divider_shift = 0x800F7684;
constexpr std::uint32_t group_gap = 0x800F7688;
constexpr std::uint32_t box_margin = 0x800F768C;
constexpr std::uint32_t first_row_offset = 0x800F7690;
constexpr std::uint32_t picture_width = 0x800F7694;
constexpr std::uint32_t picture_height = 0x800F7698;
// Read as a double and added to the picture's float y in double precision before it is narrowed
// back.
constexpr std::uint32_t picture_y_shift = 0x800F76A0;  // f64
constexpr std::uint32_t label_y = 0x800F76A8;
constexpr std::uint32_t strip_width = 0x800F76AC;
constexpr std::uint32_t divider_text = 0x800F35DC;
constexpr std::uint32_t computer_text = 0x800F35B4;
// Table of text addresses, indexed by a human contestant's signed control_entry byte.
constexpr std::uint32_t port_labels = 0x800F7510;

constexpr std::uint32_t centred_text = 6;
// These bits are ORed into the picture's existing style, so its other style bits are kept.
constexpr std::uint32_t picture_style = 0x2006;
// The picture image is the contestant's marker byte plus 3299, so marker 2 shows image 3301.
constexpr std::uint32_t roster_image_base = 3299;

// The builder's three lists: groups, rows and the dividers between groups.
constexpr std::uint32_t max_entries = 4;
// Dividers go only between groups, so four groups need at most three.
constexpr std::uint32_t max_dividers = 3;

struct Builder {
    std::uint8_t* rdram;
    MipsContext* ctx;

    std::uint32_t call(MipsFunction f, std::initializer_list<std::uint32_t> args = {}) const {
        return abi::call(rdram, ctx, f, args);
    }
    // Reads a float as its raw word, so it can be stored into an object unchanged.
    std::uint32_t f32_word(std::uint32_t address) const { return load_u32(rdram, address); }

    // A row is an object created by id, with a picture child and a label child; the row's left
    // edge is x, while its width, height and y come from game data.
    std::uint32_t make_row(std::uint32_t record, std::uint32_t id, float x) const {
        const std::uint32_t row = call(ui_obj_create_id, {id});
        const std::uint32_t picture = call(ui_obj_new);
        call(ui_obj_attach, {row, picture});
        const std::uint32_t label = call(ui_obj_new);
        call(ui_obj_attach, {row, label});
        store_u32(rdram, row + ob::rel_w, f32_word(row_width));
        store_u32(rdram, row + ob::rel_h, f32_word(row_height));
        store_u32(rdram, row + ob::rel_y, f32_word(row_y));
        store_f32(rdram, row + ob::rel_x, x);

        store_f32(rdram, picture + ob::image_frame, 0.0f);
        store_u32(rdram, picture + ob::rel_w, f32_word(picture_width));
        store_u32(rdram, picture + ob::rel_h, f32_word(picture_height));
        store_u32(rdram, picture + ob::style, load_u32(rdram, picture + ob::style) | picture_style);
        const double y =
            static_cast<double>(load_f32(rdram, picture + ob::rel_y)) + vexo::load_f64(rdram, picture_y_shift);
        store_f32(rdram, picture + ob::rel_y, static_cast<float>(y));
        vexo::store_u16(rdram, picture + ob::image,
                        static_cast<std::uint16_t>(vexo::load_u8(rdram, record + ps::marker) + roster_image_base));

        store_u32(rdram, label + ob::text_style, centred_text);
        store_u32(rdram, label + ob::rel_y, f32_word(label_y));
        // A computer player gets the shared computer text and the pulse handler; a human gets its
        // port's label and no handler.
        if (vexo::load_u8(rdram, record + ps::computer) != 0) {
            store_u32(rdram, label + ob::text2, computer_text);
            store_u32(rdram, label + ob::handler, pulse_handler);
        } else {
            const std::int32_t port = vexo::load_s8(rdram, record + ps::control_entry);
            store_u32(rdram, label + ob::text2, load_u32(rdram, port_labels + 4 * static_cast<std::uint32_t>(port)));
        }
        return row;
    }
};

}  // namespace

// a0 parent, a1 list of contestant numbers in participant order, a2 count, a3 non-zero for
// dividers; stack +0x10 first box id (0: ids 0), +0x14 first row id (0: ids 0), +0x18 the
// share (f32) of the strip's free width the block moves right by.
GAME_FUNCTION(player_rows_build) {
    const Builder b{rdram, ctx};
    const std::uint32_t parent = vexo::arg_u32(ctx, 0);
    const std::uint32_t list = vexo::arg_u32(ctx, 1);
    const auto asked = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const bool dividers = vexo::arg_u32(ctx, 3) != 0;
    const std::uint32_t box_ids = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t row_ids = vexo::stack_arg_u32(rdram, ctx, 1);
    // Passed as a raw stack word, so its bits are reinterpreted as a float rather than converted
    // from an integer.
    const float spread = std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 2));
    // The lists have room for four contestants; more are not laid out.
    const std::uint32_t count = asked < 0 ? 0 : std::min(static_cast<std::uint32_t>(asked), max_entries);

    // Zero-filled, so the slots that stay unused hand 0 to the attach calls below.
    std::uint32_t boxes[max_entries] = {};
    std::uint32_t rows[max_entries] = {};
    std::uint32_t divs[max_dividers] = {};
    // The list holds 32-bit contestant numbers, which ps::record turns into records.
    auto record_of = [&](std::uint32_t n) { return ps::record(load_u32(rdram, list + 4 * n)); };
    auto side_of = [&](std::uint32_t n) { return vexo::load_u8(rdram, record_of(n) + ps::second_group); };

    float x = 0.0f;
    std::uint32_t g = 0;
    // One pass per group. members counts every later contestant on the same side, but the box
    // takes the consecutive rows n..end, so these match only while the list keeps each side's
    // contestants together.
    for (std::uint32_t n = 0; n < count;) {
        const std::uint32_t side = side_of(n);
        b.call(find_record8, {side});
        std::uint32_t members = 1;
        for (std::uint32_t later = n + 1; later < count; ++later)
            if (side_of(later) == side) ++members;
        const std::uint32_t end = n + members - 1;

        // With a first box id, group g gets that id + g, otherwise id 0; the box handler gets the
        // side as its argument.
        const std::uint32_t box = b.call(ui_obj_create_handler, {box_ids != 0 ? box_ids + g : 0, box_handler, side});
        store_u32(rdram, box + ob::rel_y, b.f32_word(row_y));
        store_u32(rdram, box + ob::rel_h, b.f32_word(row_height));
        // From the second group on, a divider is placed at x minus divider_shift and x moves on by
        // its width; without dividers, group_gap is added instead.
        if (g > 0 && dividers) {
            const std::uint32_t divider = b.call(ui_obj_new);
            store_u32(rdram, divider + ob::text2, divider_text);
            store_u32(rdram, divider + ob::text_style, centred_text);
            store_u32(rdram, divider + ob::rel_w, b.f32_word(divider_width));
            store_u32(rdram, divider + ob::rel_h, b.f32_word(divider_y));
            store_u32(rdram, divider + ob::rel_y, b.f32_word(divider_y));
            store_f32(rdram, divider + ob::rel_x, x - load_f32(rdram, divider_shift));
            x += load_f32(rdram, divider_width);
            divs[g - 1] = divider;
        } else if (g > 0) {
            x += load_f32(rdram, group_gap);
        }
        store_f32(rdram, box + ob::rel_x, x);
        // Box width is members × row_width + box_margin; with two members, that is two row widths
        // plus the margin.
        store_f32(rdram, box + ob::rel_w,
                  static_cast<float>(members) * load_f32(rdram, row_width) + load_f32(rdram, box_margin));
        // Rows start first_row_offset inside the box and each moves x on by row_width.
        x += load_f32(rdram, first_row_offset);

        for (std::uint32_t m = n; m <= end; ++m) {
            rows[m] = b.make_row(record_of(m), row_ids != 0 ? row_ids + m : 0, x);
            x += load_f32(rdram, row_width);
        }
        boxes[g] = box;
        ++g;
        n = end + 1;
        // x is reset to the box's right edge, so the next group starts where this box ends, not
        // where its last row ended.
        x = load_f32(rdram, box + ob::rel_x) + load_f32(rdram, box + ob::rel_w);
    }

    // Boxes are attached before rows, and rows before dividers.
    for (std::uint32_t box : boxes) b.call(ui_obj_attach, {parent, box});
    for (std::uint32_t row : rows) b.call(ui_obj_attach, {parent, row});
    for (std::uint32_t divider : divs) b.call(ui_obj_attach, {parent, divider});

    // Free width is shared out by spread: with width 300, x 200 and spread 0.5, every child of
    // parent moves right by 50, including children the parent already had.
    const float width = load_f32(rdram, strip_width);
    if (parent != 0 && x < width) {
        const float shift = (width - x) * spread;
        for (std::uint32_t child = load_u32(rdram, parent + ob::first_child); child != 0;
             child = load_u32(rdram, child + ob::next))
            store_f32(rdram, child + ob::rel_x, load_f32(rdram, child + ob::rel_x) + shift);
    }
}

}  // namespace game
