// The character-to-glyph tables of the fonts and the width tables they give: two tables
// built from pair lists of the game's data, an identity table, and per font the width of
// every character's glyph frame.

#include <cstdint>

#include "../gfx/gfx2d_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"

namespace game {

namespace {

constexpr std::uint32_t table_bytes = 256;
constexpr std::uint32_t char_map_identity = 0x80124890;

// A pair list fills one table: 60 pairs of (character, glyph frame).
struct PairTable {
    std::uint32_t table;
    std::uint32_t pairs;
};
constexpr PairTable pair_tables[] = {{0x80124990, 0x0040D640}, {0x80124A90, 0x0040D6B8}};
constexpr std::uint32_t pair_count = 60;

// A pair for 'A', 'a' or '0' names the first glyph of a run: the letters or digits that
// follow it take the frames that follow.
struct Run {
    std::uint8_t first;
    std::uint32_t length;
};
constexpr Run runs[] = {{'A', 26}, {'a', 26}, {'0', 10}};

// The fonts whose width tables are built: fonts 1 to 9.
constexpr std::uint32_t first_font = 1;
constexpr std::uint32_t font_count = 9;
constexpr std::uint32_t size_byte_factor = 0x800F1EDC;  // f32
constexpr std::uint32_t unsigned_limit = 0x800F1ED8;    // f32, 2^31

void build_pair_table(std::uint8_t* rdram, const PairTable& t) {
    vexo::fill_rdram(rdram, t.table, gfx2d::font::no_glyph, table_bytes);
    for (std::uint32_t i = 0; i < pair_count; ++i) {
        const std::uint8_t c = vexo::load_u8(rdram, t.pairs + 2 * i);
        const std::uint8_t g = vexo::load_u8(rdram, t.pairs + 2 * i + 1);
        std::uint32_t length = 1;
        for (const Run& r : runs) {
            if (c == r.first) length = r.length;
        }
        // Frames wrap at 256, as the byte store does.
        for (std::uint32_t j = 0; j < length; ++j) {
            vexo::store_u8(rdram, t.table + c + j, static_cast<std::uint8_t>(g + j));
        }
    }
}

std::uint32_t frame_width(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t image, std::uint8_t frame) {
    abi::StackFrame out(ctx, 8);
    vexo::store_u32(rdram, out.at(0), 0);
    vexo::store_u32(rdram, out.at(4), 0);
    abi::call(rdram, ctx, gfx2d_image_size, {image, frame, out.at(0), out.at(4)});
    return vexo::load_u32(rdram, out.at(0));
}

// The float's truncation to an unsigned word, as the compiled conversion does it: values
// from 2^31 are converted less 2^31 and get the top bit.
std::uint32_t float_to_unsigned(const std::uint8_t* rdram, float x) {
    const float limit = vexo::load_f32(rdram, unsigned_limit);
    if (x >= limit) return static_cast<std::uint32_t>(abi::truncate_to_s32(x - limit)) | 0x80000000u;
    return static_cast<std::uint32_t>(abi::truncate_to_s32(x));
}

void build_widths(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t font) {
    const std::uint32_t widths = vexo::load_u32(rdram, font + gfx2d::font::width_table);
    if (widths == 0) return;
    const std::int32_t n = abi::truncate_to_s32(vexo::load_f32(rdram, font + gfx2d::font::width));
    const std::uint32_t image = vexo::load_u32(rdram, font + gfx2d::font::image);
    const std::uint32_t glyphs = vexo::load_u32(rdram, font + gfx2d::font::glyph_table);
    for (std::uint32_t c = 0; c < table_bytes; ++c) {
        // A font without a character table has no glyphs to measure.
        const std::uint8_t g = glyphs == 0 ? gfx2d::font::no_glyph : vexo::load_u8(rdram, glyphs + c);
        const std::uint32_t w = g == gfx2d::font::no_glyph ? 0 : frame_width(rdram, ctx, image, g);
        vexo::store_u8(rdram, widths + c, static_cast<std::uint8_t>(w));
    }
    if (vexo::load_u8(rdram, font + gfx2d::font::size_byte) == 0) {
        const float x = static_cast<float>(n) * vexo::load_f32(rdram, size_byte_factor);
        vexo::store_u8(rdram, font + gfx2d::font::size_byte, static_cast<std::uint8_t>(float_to_unsigned(rdram, x)));
    }
}

}  // namespace

GAME_FUNCTION(font_tables_build) {
    for (const PairTable& t : pair_tables) build_pair_table(rdram, t);
    for (std::uint32_t i = 0; i < table_bytes; ++i) {
        vexo::store_u8(rdram, char_map_identity + i, static_cast<std::uint8_t>(i));
    }
    for (std::uint32_t i = 0; i < font_count; ++i) {
        build_widths(rdram, ctx, gfx2d::font::table + gfx2d::font::size * (first_font + i));
    }
}

}  // namespace game
