// The graphics state words: resets, fog selection, dither command and overrides.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../gfx_state_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

using testkit::DisplayListCommand;

// gfx_frame_reset sets both cache words to all ones.
constexpr std::uint32_t combine_cache = 0x80103A20;
constexpr std::uint32_t rendermode_cache = 0x80103A24;
constexpr std::uint32_t fog_switch = 0x80103A40;
using game::gfx_state::mode_word;

class GfxStateTest : public testkit::GameTest {};

TEST_F(GfxStateTest, FrameResetRestoresCachesMasksAndTotals) {
    put_u32(combine_cache, 3);
    put_u32(rendermode_cache, 4);
    put_u32(0x801331D4, 0x00FF);
    put_u32(0x801331D8, 0x1000);
    put_u32(0x801381E0, 55);
    put_u32(0x801381F0, 66);
    put_u32(mode_word, 9);
    call(game::gfx_frame_reset);
    EXPECT_EQ(u32_at(combine_cache), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(rendermode_cache), 0xFFFFFFFFu);
    // The and-mask goes to all ones and the or-mask to zero, so applying both leaves a value
    // unchanged.
    EXPECT_EQ(u32_at(0x801331D4), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(0x801331D8), 0u);
    EXPECT_EQ(u32_at(0x801381E0), 0u);
    EXPECT_EQ(u32_at(0x801381F0), 0u);
    EXPECT_EQ(u32_at(mode_word), 9u);  // kept until set again
}

TEST_F(GfxStateTest, FogIsOnWhenRequestedOrInTheSpecialMode) {
    struct Case {
        std::uint32_t fog_switch, mode_word, geom, prim, shade;
    };
    // Fog is off only with switch 0 and mode word 0; mode word 5 or the switch on its own gives
    // the same fog words.
    const Case cases[] = {
        {0, 0, 0, 0x0C080000, 0x0C080000},
        {0, 5, 0x00010000, 0xC4000000, 0xC8000000},
        {1, 0, 0x00010000, 0xC4000000, 0xC8000000},
    };
    for (const Case& c : cases) {
        put_u32(fog_switch, c.fog_switch);
        call(game::gfx_set_mode_word, {c.mode_word});
        call(game::gfx_fog_select);
        EXPECT_EQ(u32_at(0x80103A44), c.geom) << c.fog_switch << c.mode_word;
        EXPECT_EQ(u32_at(0x80103A48), c.prim);
        EXPECT_EQ(u32_at(0x80103A4C), c.shade);
        // gfx_fog_select also returns the shade word it stored.
        EXPECT_EQ(v0(), c.shade);
    }
}

TEST_F(GfxStateTest, DitherTakesTheCallersValueUnlessTheModeWordIsSet) {
    for (std::uint32_t mode : {0u, 3u}) {
        put_u32(mode_word, mode);
        auto dl = capture_display_list();
        call(game::gfx_set_rgb_dither, {0xC0});
        // With any of the tested nonzero mode words the command carries 0x80 instead of the
        // caller's 0xC0.
        EXPECT_EQ(dl.commands(), (std::vector<DisplayListCommand>{{0xE3001801, mode ? 0x80u : 0xC0u}}));
    }
}

TEST_F(GfxStateTest, ColourOverrideTakesGreenFromTheFourthArgument) {
    call(game::gfx_set_colour_override, {0x101, 10, 20, 30});
    // Only the low byte of each argument is stored, so 0x101 becomes 1 and later 0x180 becomes
    // 0x80; the third and fourth arguments land swapped, at 0x6B and 0x6A.
    EXPECT_EQ(u8_at(0x80103A68), 1);
    EXPECT_EQ(u8_at(0x80103A69), 10);
    EXPECT_EQ(u8_at(0x80103A6A), 30);
    EXPECT_EQ(u8_at(0x80103A6B), 20);
    call(game::gfx_set_alpha_override, {1, 0x180});
    EXPECT_EQ(u8_at(0x80103A6C), 1);
    EXPECT_EQ(u8_at(0x80103A6D), 0x80);
}

TEST_F(GfxStateTest, MasksAndModeWordAreStoredAndRead) {
    call(game::gfx_set_mask_and, {0x0F0F});
    call(game::gfx_set_mask_or, {0x2000});
    call(game::gfx_set_mode_word, {-4});
    EXPECT_EQ(u32_at(0x801331D4), 0x0F0Fu);
    EXPECT_EQ(u32_at(0x801331D8), 0x2000u);
    call(game::gfx_state_word);
    // The mode word reads back as stored, so −4 comes back as 0xFFFFFFFC.
    EXPECT_EQ(v0(), 0xFFFFFFFCu);
    call(game::gfx_mask_and_reset);
    // Both reset routines return all ones in v0.
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
    call(game::gfx_cache_reset);
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
}

}  // namespace
