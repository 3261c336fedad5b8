// Combiner and render-mode selection through the index caches.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

using testkit::DisplayListCommand;
using Commands = std::vector<DisplayListCommand>;

// Word the render-mode selection reads as the anti-aliasing switch; each case of the render-mode
// test sets it before selecting an index.
constexpr std::uint32_t aa_on = 0x80103A30;
// Fog word that goes into the render-mode word of indices that use the primitive fog word (index
// 30 in the cases below).
constexpr std::uint32_t fog_blend_prim = 0x80103A48;
// Fog word that goes into the render-mode word of indices that use the shade fog word (index 1 in
// the cases below).
constexpr std::uint32_t fog_blend_shade = 0x80103A4C;

class CombinerTablesTest : public testkit::GameTest {
protected:
    // Every test starts from a reset cache, so the first selection of any index is compared with
    // the last one selected, which is none.
    void SetUp() override {
        GameTest::SetUp();
        call(game::gfx_cache_reset);
    }

    // Captures only the commands that one combiner selection appends, so an empty result means the
    // cache suppressed the command or the index has none.
    Commands combine(std::int32_t index) {
        auto dl = capture_display_list();
        call(game::gfx_set_combine, {index});
        return dl.commands();
    }

    Commands rendermode(std::int32_t index) {
        auto dl = capture_display_list();
        call(game::gfx_set_rendermode, {index});
        return dl.commands();
    }
};

// A repeated index appends nothing because the cached index already matches. After a reset, -1
// also appends nothing, so selecting -1 does not emit a command for the reset state.
TEST_F(CombinerTablesTest, SameIndexTwiceAppendsOnceAndMinusOneAfterResetNothing) {
    EXPECT_EQ(combine(13), (Commands{{0xFC1217FF, 0xFFFFFE38}}));
    EXPECT_EQ(combine(13), Commands{});
    EXPECT_EQ(rendermode(2), (Commands{{0xE200001C, 0x0C184A50}}));
    EXPECT_EQ(rendermode(2), Commands{});
    call(game::gfx_cache_reset);
    EXPECT_EQ(combine(-1), Commands{});
    EXPECT_EQ(rendermode(-1), Commands{});
}

TEST_F(CombinerTablesTest, EmptyAndOutOfRangeIndicesAreCachedWithoutACommand) {
    // Indices with an empty table slot (5, 12, 35 to 37) and indices past the table (42, 1000)
    // append nothing, yet each one is still stored as the cached combiner index at 0x80103A20.
    for (std::int32_t index : {5, 12, 35, 36, 37, 42, 1000}) {
        EXPECT_EQ(combine(index), Commands{}) << index;
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(0x80103A20)), index);
    }
    // Render-mode index 31 behaves the same way, and its index is cached at 0x80103A24.
    EXPECT_EQ(rendermode(31), Commands{});
    EXPECT_EQ(u32_at(0x80103A24), 31u);
    // Indices 0 and 41 still produce commands, so the table reaches at least 41 and its gaps lie
    // inside it.
    EXPECT_EQ(combine(0), (Commands{{0xFC30C3FF, 0x5FFEFE38}}));
    EXPECT_EQ(combine(41), (Commands{{0xFC30C261, 0x5586FF7F}}));
}

TEST_F(CombinerTablesTest, CombinerThirtyEndsWithThatOfThirtyOne) {
    // Selecting 30 appends two commands, and the second is exactly the single command that 31
    // appends.
    EXPECT_EQ(combine(30), (Commands{{0xFCFFFFFF, 0xFFFDFCFE}, {0xFCFFFFFF, 0xFFFEFD7E}}));
    EXPECT_EQ(combine(31), (Commands{{0xFCFFFFFF, 0xFFFEFD7E}}));
}

TEST_F(CombinerTablesTest, RenderModeWordsByAntiAliasingAndFogWords) {
    put_u32(fog_blend_shade, 0x0C080000);
    put_u32(fog_blend_prim, 0xC4000000);
    struct Case {
        std::int32_t index;
        std::uint32_t aa;
        std::uint32_t w1;
    };
    const Case cases[] = {
        {1, 1, 0x0C1849D8},  // anti-aliased word with the shade fog word
        {1, 0, 0x0C184A50},
        {0, 1, 0x0C1849D8},  // no fog word
        {6, 1, 0x0C193078},  // no anti-aliased variant
        {18, 0, 0x0F0A7008},
        {18, 1, 0x00553048},
        {30, 0, 0xC4104F50},  // the primitive fog word, not the shade one
        {20, 0, 0x00000000},
    };
    for (const Case& c : cases) {
        // The cache is reset for each case, because otherwise an index equal to the previous
        // case's would append nothing.
        call(game::gfx_cache_reset);
        put_u32(aa_on, c.aa);
        // Index 1 with anti-aliasing off and index 0 with it on give the same words as other
        // cases, so the switch changes the result only for some indices; index 20 gives a zero low
        // word.
        EXPECT_EQ(rendermode(c.index), (Commands{{0xE200001C, c.w1}})) << c.index << " aa " << c.aa;
    }
}

TEST_F(CombinerTablesTest, CacheHoldsTheIndexSoAChangedSwitchWaitsForAnotherIndex) {
    // The selected render-mode word is fixed when its index is cached. Changing the anti-aliasing
    // switch afterwards has no effect until a different index, or a reset, forces a new selection.
    put_u32(aa_on, 0);
    EXPECT_EQ(rendermode(0), (Commands{{0xE200001C, 0x0C184A50}}));
    put_u32(aa_on, 1);
    EXPECT_EQ(rendermode(0), Commands{});
}

}  // namespace
