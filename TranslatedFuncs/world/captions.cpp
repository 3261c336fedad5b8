// Caption lines of the current camera sequence: added, cleared and drawn centred on the
// screen.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "rdram_copies.hpp"
#include "sequence_access.hpp"
#include "sequence_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace seq = sequence;

// Keeps up to five caption lines of 40 bytes each in the current sequence record, counted by its
// caption count field. caption_add cuts text into the next free line, caption_clear zeroes the
// count, and caption_draw renders every counted line. Drawing loads the caption font texture and
// sets the text scale from the cartridge scale words times a screen-height factor. It then draws
// the lines top down from y 150 at the screen's horizontal centre, with a spacing that grows with
// the vertical scale.
constexpr std::int32_t max_lines = 5;
constexpr std::uint32_t line_bytes = 40;  // a line keeps at most 39 characters

constexpr std::uint32_t caption_font = 2;
constexpr std::uint32_t text_scale_x = 0x801149E8;  // f32
constexpr std::uint32_t text_scale_y = 0x801149EC;  // f32
constexpr std::int32_t low_screen_height = 222;
constexpr std::uint32_t low_screen_factor = 0x800F8D94;
constexpr std::uint32_t high_screen_factor = 0x800F8D98;
constexpr std::uint32_t vertical_factor = 0x800F8D9C;
constexpr std::uint32_t line_value = 0x800F8DA0;    // f32, also given to the 2D state
constexpr std::uint32_t state_line_value = 0x8015B160;
constexpr std::int32_t first_line_y = 150;
constexpr float line_spacing = 12.0f;
constexpr std::uint32_t opaque = 255;

}  // namespace

// a0 text: the next line, cut to its 39 characters; refused when five lines are shown.
GAME_FUNCTION(caption_add) {
    const std::uint32_t text = vexo::arg_u32(ctx, 0);
    const std::int32_t count = seq::field_s32(rdram, seq::caption_count);
    // A negative or full count stores nothing, so a sixth line is dropped and the count stays at
    // 5.
    if (count < 0 || count >= max_lines) return;
    const std::uint32_t line = seq::record(rdram) + seq::captions + line_bytes * static_cast<std::uint32_t>(count);
    rdram_copy::text_cut(rdram, line, text, line_bytes);
    seq::set_field(rdram, seq::caption_count, static_cast<std::uint32_t>(count + 1));
}

// No lines are left to draw.
GAME_FUNCTION(caption_clear) { seq::set_field(rdram, seq::caption_count, 0); }

GAME_FUNCTION(caption_draw) {
    const std::int32_t count = seq::field_s32(rdram, seq::caption_count);
    if (count <= 0) return;
    const std::int32_t x = vexo::load_s32(rdram, seq::screen_width) / 2;
    abi::call(rdram, ctx, gfx2d_load_texture, {caption_font});
    // Heights up to 222 take the low-screen factor and taller screens the high one. The factor
    // multiplies only the horizontal scale.
    const bool low = vexo::load_s32(rdram, seq::screen_height) <= low_screen_height;
    const float sx = vexo::load_f32(rdram, text_scale_x) * vexo::load_f32(rdram, low ? low_screen_factor : high_screen_factor);
    const float sy = vexo::load_f32(rdram, text_scale_y) * vexo::load_f32(rdram, vertical_factor);
    // The scale pair goes to gfx2d_set_pair_b8 in f12 and f14.
    vexo::set_fpr_f32(ctx, 12, sx);
    vexo::set_fpr_f32(ctx, 14, sy);
    abi::call(rdram, ctx, gfx2d_set_pair_b8, {});
    // The same word is copied into the 2D state and passed as both of the last two arguments of
    // every string drawn.
    const std::uint32_t value = vexo::load_u32(rdram, line_value);
    vexo::store_u32(rdram, state_line_value, value);

    std::int32_t y = first_line_y;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t line = seq::record(rdram) + seq::captions + line_bytes * static_cast<std::uint32_t>(i);
        abi::call(rdram, ctx, gfx2d_draw_string,
                  {line, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), opaque, 1, 1, value, value});
        // The next y is 12 times the vertical scale added to y, truncated to a word. For example,
        // with sy 1.0 the lines land at 150, 162 and 174.
        y = static_cast<std::int32_t>(math::truncate_word(line_spacing * sy + static_cast<float>(y)));
    }
}

}  // namespace game
