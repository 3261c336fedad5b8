// Drawing the item ring: the slot icons on a circle that grows as the ring opens, the
// selected icon pulsing, and beside the ring of set B the list of owned items.

#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../gfx/dl_words.hpp"
#include "../gfx/gfx2d_records.hpp"
#include "../math/game_math.hpp"
#include "../scene/camera_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "item_ring_records.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;
namespace rr = ring_record;

// Icon entry: one slot's place and look, eight to an array.
namespace icon {
// Each entry is 28 bytes (seven 4-byte fields), so entry i of an icon array starts at icons + 28 *
// i.
inline constexpr std::uint32_t size = 28;
inline constexpr std::uint32_t slot_index = 0x00;  // s32
inline constexpr std::uint32_t x = 0x04;           // f32, ring units
inline constexpr std::uint32_t y = 0x08;
inline constexpr std::uint32_t z = 0x0C;
// The drawing pass skips any entry whose image is 0; the layout writes 0 here for every slot whose
// image is negative.
inline constexpr std::uint32_t image = 0x10;  // s32, 0 nothing drawn
inline constexpr std::uint32_t alpha = 0x14;  // f32
// Written only for a slot that has an image, so an entry with image 0 keeps whatever scale it held
// before; the drawing pass never reads it because it skips that entry first.
inline constexpr std::uint32_t scale = 0x18;  // f32
}  // namespace icon

// Room for a 4 by 4 float matrix, the first part of the layout routine's stack frame.
constexpr std::uint32_t matrix_bytes = 64;

// Layout constants (cartridge floats) of the drawing pass and of the layout-only routine.
struct LayoutConstants {
    // Each field is the address of a float that is read afresh on every layout call, not the float
    // itself.
    std::uint32_t inner;
    std::uint32_t outer;
    std::uint32_t icon_scale;
};
// ring_draw lays out with the first set, ring_layout with the second.
constexpr LayoutConstants draw_layout{0x800FD5F4, 0x800FD600, 0x800FD610};
constexpr LayoutConstants plain_layout{0x800FD6A0, 0x800FD6B0, 0x800FD6C0};

// Icon drawing constants.
constexpr std::uint32_t alpha_base_full = 0x800FD5A0;  // f32
// Maps ring units onto the viewport: an icon's centre is placement * w + left plus x * placement *
// w, so an icon at x 0 sits at left + placement * w.
constexpr std::uint32_t placement = 0x800FD5A4;        // f32, half the view
// Passed to truncate_unsigned when turning the final alpha product into an integer.
constexpr std::uint32_t unsigned_threshold = 0x800FD5A8;
constexpr std::uint32_t icon_x_scale = 0x800FD5AC;
constexpr std::uint32_t icon_y_scale = 0x800FD5B0;
constexpr std::uint32_t pulse_amplitude = 0x800FD5B4;
constexpr std::uint32_t pulse_centre = 0x800FD5B8;
// Replaces the entry's own alpha for the selected slot only.
constexpr std::uint32_t selected_alpha = 0x800FD5BC;
// Added to the global alpha byte; when the sum reaches 256 (byte 200 gives 264), the float at
// alpha_base_full is used instead of the sum.
constexpr std::int32_t alpha_base_offset = 64;
// The red, green and blue of the environment colour for every icon that is not selected.
constexpr std::int32_t plain_grey = 150;
// These two words are appended to the display list once per drawing pass, right after gfx2d_begin
// and before any icon.
constexpr std::uint32_t filter_bilinear_w0 = 0xE3001201;
constexpr std::uint32_t filter_bilinear_w1 = 0x00002000;

// Owned-item list.
constexpr std::uint32_t owned_table = 0x800FCFC0;
// The table is walked in order; the walk also stops early once both columns are full.
constexpr std::uint32_t owned_entries = 21;
constexpr std::uint32_t owned_entry_size = 16;
constexpr std::uint32_t owned_band = 0x0;   // s32
constexpr std::uint32_t owned_key = 0x4;    // counter key
constexpr std::uint32_t owned_image = 0x8;  // s32
// Holds the address of a word table; the text for the current language is the word at that address
// + 4 * language.
constexpr std::uint32_t owned_texts = 0xC;  // word table of text addresses by language
constexpr std::uint32_t language = 0x800FFE00;
constexpr std::uint32_t screen_height = 0x801149E4;
// The four grid fractions are doubles, multiplied by the screen width or height and truncated to
// whole pixels.
constexpr std::uint32_t grid_x = 0x800FD5C0;  // f64, of the screen width
constexpr std::uint32_t grid_y = 0x800FD5C8;  // f64, of the screen height
constexpr std::uint32_t grid_dx = 0x800FD5D0;
constexpr std::uint32_t grid_dy = 0x800FD5D8;
// A progress at or above this float gives the list full alpha of 255.
constexpr std::uint32_t list_full_progress = 0x800FD5E0;  // f32
constexpr std::uint32_t list_alpha_rate = 0x800FD5E4;
constexpr std::uint32_t text_scale = 0x800FD5E8;
constexpr std::uint32_t text_x_offset = 0x800FD5EC;
constexpr std::uint32_t text_y_offset = 0x800FD5F0;
// Passed to gfx2d_reset_select before the names are drawn.
constexpr std::uint32_t text_style = 9;
// Icons narrower than this are moved right by (32 - width) * sx so their right edges line up; an
// icon 24 wide with sx 1 moves 8 to the right.
constexpr std::int32_t icon_cell = 32;
// Five rows in each of two columns: at most ten owned items are listed.
constexpr std::int32_t rows_per_column = 5;
constexpr std::int32_t columns = 2;

// Truncates to a word and then sign-extends its low 16 bits: 70000 gives 4464, and -5 gives
// 0xFFFFFFFB.
std::uint32_t low_half(double value) {
    return static_cast<std::uint32_t>(static_cast<std::int16_t>(math::truncate_word(value)));
}

// The radius is outer - inner * (1 - progress): the outer value minus the inner one when progress
// is 0, the outer value itself when progress is 1. Each slot's icon position is the point (0,
// radius, 0) turned about z by the slot's angle.
void layout(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t ring, std::uint32_t icons, const LayoutConstants& k) {
    const float inner = load_f32(rdram, k.inner);
    const float radius = load_f32(rdram, k.outer) - (inner - inner * load_f32(rdram, ring + rr::progress));
    const float icon_scale = load_f32(rdram, k.icon_scale);
    // The frame holds the matrix, then the input point, then the output point.
    abi::StackFrame frame(ctx, matrix_bytes + 2 * math::vec3_bytes);
    const std::uint32_t matrix = frame.at(0);
    const std::uint32_t in = frame.at(matrix_bytes);
    const std::uint32_t out = in + math::vec3_bytes;
    for (std::uint32_t i = 0; i < rr::slot_count; ++i) {
        const std::uint32_t slot = rr::slot(ring, i);
        const std::uint32_t entry = icons + icon::size * i;
        // The matrix is reset for every slot, since the post-rotation would otherwise add each
        // slot's angle to the previous ones.
        abi::call(rdram, ctx, math_mtx_identity, {matrix});
        abi::call(rdram, ctx, math_mtx_postrotate_z, {matrix, load_u32(rdram, slot + rr::slot_angle)});
        math::store_vec3(rdram, in, {0.0f, radius, 0.0f});
        abi::call(rdram, ctx, math_mtx_xform_point, {matrix, in, out});
        // The drawing pass compares this index with the ring's selected slot to find the icon that
        // pulses.
        store_u32(rdram, entry + icon::slot_index, i);
        math::store_vec3(rdram, entry + icon::x, math::load_vec3(rdram, out));
        const std::int32_t image = load_s32(rdram, slot + rr::slot_image);
        // A negative slot image gives an entry that is not drawn: image 0 and alpha 0.
        if (image < 0) {
            store_u32(rdram, entry + icon::image, 0);
            store_f32(rdram, entry + icon::alpha, 0.0f);
        } else {
            store_u32(rdram, entry + icon::image, static_cast<std::uint32_t>(image));
            store_f32(rdram, entry + icon::scale, icon_scale);
            // The entry alpha is the layout's icon scale times the slot's own alpha.
            store_f32(rdram, entry + icon::alpha, icon_scale * load_f32(rdram, slot + rr::slot_alpha));
        }
    }
}

// The image's size; an image the image system cannot give measures 0 by 0.
void image_size(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t image, std::uint32_t frame_at, std::int32_t& width,
                std::int32_t& height) {
    // Both words are zeroed first, so a lookup that writes nothing leaves a size of 0 by 0.
    store_u32(rdram, frame_at, 0);
    store_u32(rdram, frame_at + 4, 0);
    abi::call(rdram, ctx, gfx2d_image_size, {image, 0, frame_at, frame_at + 4});
    width = load_s32(rdram, frame_at);
    height = load_s32(rdram, frame_at + 4);
}

}  // namespace

// a0 ring record, a1 icon array (eight entries): where each slot's icon goes, without
// drawing.
GAME_FUNCTION(ring_layout) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    // A ring in state 0 gets no layout, and the icon array keeps its old contents.
    if (load_u32(rdram, ring + rr::state) == 0) return;
    layout(rdram, ctx, ring, vexo::arg_u32(ctx, 1), plain_layout);
}

// a0 ring record, a1 icon array, a2 player record: the icons in the player's view.
GAME_FUNCTION(ring_draw_icons) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    const std::uint32_t icons = vexo::arg_u32(ctx, 1);
    // The viewport comes from the view record that the player record points to.
    const std::uint32_t view = load_u32(rdram, vexo::arg_u32(ctx, 2) + bigrec::view);
    const float w = load_f32(rdram, view + camera::viewport_width);
    const float h_view = load_f32(rdram, view + camera::viewport_height);
    const float left = load_f32(rdram, view + camera::viewport_left);
    const float top = load_f32(rdram, view + camera::viewport_top);

    const std::int32_t base = vexo::load_u8(rdram, gfx2d::global_alpha_byte) + alpha_base_offset;
    const float g = base < 256 ? static_cast<float>(base) : load_f32(rdram, alpha_base_full);
    // The ring's open progress scales every icon's alpha, so icons fade in as the ring opens and
    // out as it closes.
    const float strength = g * load_f32(rdram, ring + rr::progress);
    const float half = load_f32(rdram, placement);
    const float sx = load_f32(rdram, icon_x_scale) * w;
    const float sy = load_f32(rdram, icon_y_scale) * h_view;
    // One 2D pass, begun with 255, covers every icon of the ring.
    abi::call(rdram, ctx, gfx2d_begin, {255});
    dl::append(rdram, filter_bilinear_w0, filter_bilinear_w1);

    // Eight bytes for the two words that image_size fills.
    abi::StackFrame frame(ctx, 8);
    for (std::uint32_t i = 0; i < rr::slot_count; ++i) {
        const std::uint32_t entry = icons + icon::size * i;
        const std::uint32_t image = load_u32(rdram, entry + icon::image);
        if (image == 0) continue;
        // The icon's screen centre; x and y are in ring units and the width and height of the view
        // scale them.
        const float cx = (half * w + left) + (load_f32(rdram, entry + icon::x) * half) * w;
        const float cy = (half * h_view + top) + h_view * (half * load_f32(rdram, entry + icon::y));
        std::int32_t iw, ih;
        image_size(rdram, ctx, image, frame.at(0), iw, ih);

        std::int32_t grey = plain_grey;
        float alpha = load_f32(rdram, entry + icon::alpha);
        // Only the slot whose index equals the ring's selected slot pulses.
        if (load_s32(rdram, ring + rr::selected) == load_s32(rdram, entry + icon::slot_index)) {
            // grey = truncate(cos(clock) * amplitude + centre), so the selected icon's brightness
            // swings around the centre as the ring clock runs.
            const float pulse = math::call_cosf(rdram, ctx, load_f32(rdram, ring + rr::clock));
            grey = static_cast<std::int32_t>(
                math::truncate_word(pulse * load_f32(rdram, pulse_amplitude) + load_f32(rdram, pulse_centre)));
            alpha = load_f32(rdram, selected_alpha);
        }
        // Only the low byte of grey is kept, and it is repeated into red, green and blue, with
        // alpha in the lowest byte.
        const std::uint32_t j = static_cast<std::uint32_t>(grey) & 0xFF;
        // Final alpha = entry alpha * strength, truncated without sign and cut to one byte.
        const std::uint32_t a = math::truncate_unsigned(alpha * strength, load_f32(rdram, unsigned_threshold)) & 0xFF;
        dl::append(rdram, gbi::set_env_color, j << 24 | j << 16 | j << 8 | a);

        const float s = load_f32(rdram, entry + icon::scale);
        // Half the drawn width and height; the image is drawn from its centre minus these, with
        // scales s * sx across and s * sy down.
        const float hw = (sx * (s * static_cast<float>(iw))) * half;
        const float hh = half * ((static_cast<float>(ih) * s) * sy);
        // The coordinates go through low_half, so only their sign-extended 16 bits reach the draw
        // call.
        abi::call(rdram, ctx, gfx2d_draw_image_id,
                  {image, 0, low_half(cx - hw), low_half(cy - hh), math::bits(s * sx), math::bits(sy * s), 1});
    }
}

// a0 player record, a1 open progress (float bits): the owned items of the player's band,
// icons and then their names, five to a column in two columns.
GAME_FUNCTION(ring_draw_owned_list) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const float progress = math::float_arg(ctx, 1);
    // Both screen sizes are read as signed words and worked in doubles for the grid.
    const double screen_w = load_s32(rdram, gfx2d::screen_width);
    const double screen_h = load_s32(rdram, screen_height);
    const auto x0 = static_cast<std::int32_t>(math::truncate_word(screen_w * load_f64(rdram, grid_x)));
    const auto y0 = static_cast<std::int32_t>(math::truncate_word(screen_h * load_f64(rdram, grid_y)));
    const auto dx = static_cast<std::int32_t>(math::truncate_word(screen_w * load_f64(rdram, grid_dx)));
    const auto dy = static_cast<std::int32_t>(math::truncate_word(screen_h * load_f64(rdram, grid_dy)));
    std::uint32_t alpha;
    // The list's alpha is 0 at or below progress 0, 255 at or above the full value, and
    // truncate(progress * rate) between them.
    if (progress <= 0.0f)
        alpha = 0;
    else if (progress >= load_f32(rdram, list_full_progress))
        alpha = 255;
    else
        alpha = math::truncate_word(progress * load_f32(rdram, list_alpha_rate));
    // Only table entries whose band equals the band of the player's area code are listed.
    const std::uint32_t band =
        abi::call(rdram, ctx, util_band_by_thousand, {load_u32(rdram, player + bigrec::area_code)});
    const float sx = load_f32(rdram, gfx2d::screen_x_factor);
    const float sy = load_f32(rdram, gfx2d::screen_y_factor);

    abi::StackFrame frame(ctx, 8);
    // Two passes over the same table with the same skip tests: icons first under gfx2d_begin, then
    // names under gfx2d_reset_select. Each name therefore lands in the same grid cell as its icon.
    for (const bool texts : {false, true}) {
        // t stays 0 in the icon pass; in the text pass it moves each name down by the text offset.
        std::int32_t x = x0, y = y0, row = 1, column = 1, t = 0;
        if (!texts) {
            abi::call(rdram, ctx, gfx2d_begin, {alpha});
        } else {
            // Names start to the right of the icons by sx times the text offset; column moves add
            // dx to this shifted x.
            x = static_cast<std::int32_t>(
                math::truncate_word(static_cast<float>(x0) + sx * load_f32(rdram, text_x_offset)));
            t = static_cast<std::int32_t>(math::truncate_word(sy * load_f32(rdram, text_y_offset)));
            abi::call(rdram, ctx, gfx2d_reset_select, {text_style});
        }
        // Once column exceeds two, the walk stops even if entries remain.
        for (std::uint32_t v = 0; v < owned_entries && column <= columns; ++v) {
            const std::uint32_t entry = owned_table + owned_entry_size * v;
            // An entry is listed only when the player's counter nibble for its key is not 0 and
            // its band matches; a skipped entry does not move the grid.
            if (abi::call(rdram, ctx, bigrec_counter_nibble, {player, load_u32(rdram, entry + owned_key)}) == 0 ||
                load_u32(rdram, entry + owned_band) != band)
                continue;
            if (!texts) {
                const std::uint32_t image = load_u32(rdram, entry + owned_image);
                std::int32_t iw, ih;
                image_size(rdram, ctx, image, frame.at(0), iw, ih);
                const auto right_aligned =
                    static_cast<std::int32_t>(math::truncate_word(static_cast<float>(icon_cell - iw) * sx)) + x;
                abi::call(
                    rdram, ctx, gfx2d_draw_image_id,
                    {image, 0, static_cast<std::uint32_t>(static_cast<std::int16_t>(right_aligned)),
                     static_cast<std::uint32_t>(static_cast<std::int16_t>(y)), math::bits(sx), math::bits(sy), 1});
            } else {
                // The text address is read through the entry's text table, indexed by the language
                // word.
                const std::uint32_t text =
                    load_u32(rdram, load_u32(rdram, entry + owned_texts) + 4 * load_u32(rdram, language));
                // The raw float bits are passed twice, as the horizontal and the vertical scale.
                const std::uint32_t scale = load_u32(rdram, text_scale);
                abi::call(rdram, ctx, gfx2d_draw_string,
                          {text, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y + t), alpha, 0, 1, scale,
                           scale});
            }
            // After five rows the grid moves to the next column: row back to 1, x += dx, y back to
            // y0.
            ++row;
            y += dy;
            if (row > rows_per_column) {
                row = 1;
                ++column;
                x += dx;
                y = y0;
            }
        }
    }
}

// a0 ring record, a1 player record: the ring while it opens, is open or closes.
GAME_FUNCTION(ring_draw) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    // Nothing is drawn while the ring's state is state_held or lower.
    if (load_u32(rdram, ring + rr::state) <= static_cast<std::uint32_t>(rr::state_held)) return;
    // The icon array lives on this stack frame, with one entry per slot, and is handed on to
    // ring_draw_icons.
    abi::StackFrame frame(ctx, icon::size * rr::slot_count);
    layout(rdram, ctx, ring, frame.at(0), draw_layout);
    abi::call(rdram, ctx, ring_draw_icons, {ring, frame.at(0), player});
    // The owned list is drawn only when the mode word is 0 and the ring shows set 0; the progress
    // goes over as raw float bits.
    if (load_u32(rdram, player::mode_word) == 0 && load_s32(rdram, ring + rr::set) == 0)
        abi::call(rdram, ctx, ring_draw_owned_list, {player, load_u32(rdram, ring + rr::progress)});
}

}  // namespace game
