// The one-pixel black frame around a camera's rectangle in the split-screen modes.

#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// Insets of the line ends from the rectangle's far edges (game data), in the order of use.
constexpr std::uint32_t top_right_inset = 0x800FB60C;
constexpr std::uint32_t bottom_right_inset = 0x800FB620;
constexpr std::uint32_t bottom_lower_inset = 0x800FB628;
constexpr std::uint32_t bottom_upper_inset = 0x800FB634;
constexpr std::uint32_t left_lower_inset = 0x800FB640;
constexpr std::uint32_t right_right_inset = 0x800FB650;
constexpr std::uint32_t right_lower_inset = 0x800FB654;
constexpr std::uint32_t right_left_inset = 0x800FB65C;
constexpr float unsigned_threshold = 2147483648.0f;

constexpr std::uint32_t fill_mode_setup[][2] = {
    {0xE7000000, 0},                 // pipe sync
    {0xE3000A01, 0x00300000},        // cycle type fill
    {0xFCFFFFFF, 0xFFFE793C},        // shade in both cycles
    {0xE200001C, 0},                 // render mode cleared
    {0xF7000000, 0x00010001},        // opaque black
};
constexpr std::uint32_t fill_rect = 0xF6000000;

std::uint32_t corner(float x, float y) {
    const std::uint32_t ux = math::truncate_unsigned(x, unsigned_threshold);
    const std::uint32_t uy = math::truncate_unsigned(y, unsigned_threshold);
    return (ux & 0x3FF) << 14 | (uy & 0x3FF) << 2;
}

// The command word carries the lower-right corner and the second word the upper-left, so callers
// pass the upper-left first.
void line(std::uint8_t* rdram, float ulx, float uly, float lrx, float lry) {
    dl::append(rdram, fill_rect | corner(lrx, lry), corner(ulx, uly));
}

}  // namespace

// a0 camera.
GAME_FUNCTION(hud_draw_rects) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, gfx_cache_reset, {});
    // The fill-mode state has to be in the list before the four fills, since the rectangles take
    // their cycle type and colour from it.
    for (const auto& command : fill_mode_setup) dl::append(rdram, command[0], command[1]);
    const float x = vexo::load_f32(rdram, c + camera::viewport_left);
    const float y = vexo::load_f32(rdram, c + camera::viewport_top);
    const float w = vexo::load_f32(rdram, c + camera::viewport_width);
    const float h = vexo::load_f32(rdram, c + camera::viewport_height);
    const auto k = [rdram](std::uint32_t at) { return vexo::load_f32(rdram, at); };
    // Top edge: both corners share y, and it stops one inset short of the right side.
    line(rdram, x, y, x + w - k(top_right_inset), y);
    // Bottom edge: the upper and lower y come from separate insets, so its thickness is their
    // difference.
    line(rdram, x, y + h - k(bottom_upper_inset), x + w - k(bottom_right_inset), y + h - k(bottom_lower_inset));
    line(rdram, x, y, x, y + h - k(left_lower_inset));
    // Right edge: x runs between two insets taken from x + w.
    line(rdram, x + w - k(right_left_inset), y, x + w - k(right_right_inset), y + h - k(right_lower_inset));
}

}  // namespace game
