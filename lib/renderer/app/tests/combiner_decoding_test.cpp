/*
 * Tests the text and analysis built from combine and other-mode words. colorFormula and
 * alphaFormula turn each cycle's four fields into an "(a - b) * c + d" line that names each input
 * along with its raw value. BlenderAnalysis decodes the blender fields of both cycles into counts,
 * flags and the lines its draw method shows. colorFields and blender pack chosen field values into
 * words at the bit positions the decoders read, so each case states fields rather than raw words.
 * The last test runs draw inside ImGuiHarness and searches the captured text lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imgui_harness.hpp"
#include "lumora/app/combiner_decoding.hpp"

namespace {

using Lumora::BlenderAnalysis;
using Lumora::CombineWords;
using Lumora::CombinerText::alphaFormula;
using Lumora::CombinerText::colorFormula;
using lumora_test::hasLine;

// The combine words with the given colour fields of one cycle, every other field 0.
CombineWords colorFields(std::uint32_t cycle, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // Cycle 0 puts a at high bit 20, c at 15, b at low bit 28 and d at 15; cycle 1 uses high bits
    // 5 and 0 and low bits 24 and 6. Nothing is masked, so values must fit their fields: cycle 1
    // with a 1 and c 4 gives high 1 << 5 | 4 = 36.
    CombineWords words;
    if (cycle == 0) {
        words.high = a << 20 | c << 15;
        words.low = b << 28 | d << 15;
    } else {
        words.high = a << 5 | c;
        words.low = b << 24 | d << 6;
    }
    return words;
}

TEST(CombinerTextTest, ZeroWordsReadAsCombinedInputsInBothCycles) {
    for (std::uint32_t cycle : {0u, 1u}) {
        // With every field 0, both cycles read COMBINED in a, b and d; only the alpha c field
        // names LOD_FRACTION for 0.
        EXPECT_EQ(colorFormula({0, 0}, cycle), "(C_COMBINED(0) - C_COMBINED(0)) * C_COMBINED(0) + C_COMBINED(0)");
        EXPECT_EQ(alphaFormula({0, 0}, cycle), "(A_COMBINED(0) - A_COMBINED(0)) * A_LOD_FRACTION(0) + A_COMBINED(0)");
    }
}

TEST(CombinerTextTest, EachFieldMapsItsValuesToItsOwnInputs) {
    struct Case {
        std::uint32_t cycle, a, b, c, d;
        const char* text;
    };
    // The same value reads differently per field: 6 gives ONE in a, KEY_CENTER in b and KEY_SCALE
    // in c, while c values 16 and 31 both read ZERO.
    const Case cases[] = {
        {0, 1, 15, 4, 7, "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)"},
        {1, 1, 15, 4, 7, "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)"},
        {0, 6, 6, 6, 6, "(C_ONE(6) - C_KEY_CENTER(6)) * C_KEY_SCALE(6) + C_ONE(6)"},
        {1, 7, 7, 7, 5, "(C_NOISE(7) - C_K4(7)) * C_COMBINED_ALPHA(7) + C_ENVIRONMENT(5)"},
        {0, 8, 8, 8, 0, "(C_ZERO(8) - C_ZERO(8)) * C_TEXEL0_ALPHA(8) + C_COMBINED(0)"},
        {1, 3, 2, 13, 1, "(C_PRIMITIVE(3) - C_TEXEL1(2)) * C_LOD_FRACTION(13) + C_TEXEL0(1)"},
        {0, 0, 0, 14, 0, "(C_COMBINED(0) - C_COMBINED(0)) * C_PRIM_LOD_FRAC(14) + C_COMBINED(0)"},
        {0, 0, 0, 15, 0, "(C_COMBINED(0) - C_COMBINED(0)) * C_K5(15) + C_COMBINED(0)"},
        {1, 0, 0, 16, 0, "(C_COMBINED(0) - C_COMBINED(0)) * C_ZERO(16) + C_COMBINED(0)"},
        {0, 0, 0, 31, 0, "(C_COMBINED(0) - C_COMBINED(0)) * C_ZERO(31) + C_COMBINED(0)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorFormula(colorFields(c.cycle, c.a, c.b, c.c, c.d), c.cycle), c.text)
            << "cycle " << c.cycle << " a " << c.a << " b " << c.b << " c " << c.c << " d " << c.d;
    }
}

TEST(CombinerTextTest, AlphaFieldsOfEachCycleComeFromTheirBits) {
    // Cycle 0: A high 12-14, B low 12-14, C high 9-11, D low 9-11.
    const CombineWords first{6u << 12 | 0u << 9, 1u << 12 | 7u << 9};
    EXPECT_EQ(alphaFormula(first, 0), "(A_ONE(6) - A_TEXEL0(1)) * A_LOD_FRACTION(0) + A_ZERO(7)");
    // Cycle 1: A low 21-23, B low 3-5, C low 18-20, D low 0-2.
    const CombineWords second{0, 2u << 21 | 5u << 3 | 6u << 18 | 4u};
    EXPECT_EQ(alphaFormula(second, 1), "(A_TEXEL1(2) - A_ENVIRONMENT(5)) * A_PRIM_LOD_FRAC(6) + A_SHADE(4)");
    // Read as cycle 0, these words hold zero in high bits 9-14 and low bits 9-14, so every field
    // is 0.
    EXPECT_EQ(alphaFormula(second, 0), "(A_COMBINED(0) - A_COMBINED(0)) * A_LOD_FRACTION(0) + A_COMBINED(0)");
}

TEST(CombinerTextTest, CodesPastTheTableAreUnknown) {
    // 20 still names an input; 21 lies past the last name and reads UNKNOWN.
    EXPECT_EQ(Lumora::CombinerText::inputName(20), "C_ZERO");
    EXPECT_EQ(Lumora::CombinerText::inputName(21), "C_UNKNOWN");
}

// The cycle type sits in high bits 20-21, values 0 to 3; forceBlend is low bit 14.
constexpr std::uint32_t oneCycle = 0u << 20, twoCycle = 1u << 20, copyMode = 2u << 20, fillMode = 3u << 20;
constexpr std::uint32_t forceBlend = 1u << 14;

// Other mode low with the blender inputs of both cycles.
std::uint32_t blender(std::uint32_t p0, std::uint32_t a0, std::uint32_t m0, std::uint32_t b0, std::uint32_t p1,
                      std::uint32_t a1, std::uint32_t m1, std::uint32_t b1) {
    // p0, p1, a0, a1, m0, m1, b0 and b1 take two bits each, from bit 30 down to bit 16. alphaBlend
    // below is blender(0, 0, 1, 0, 0, 0, 1, 0) = 1 << 22 | 1 << 20 = 0x500000.
    return p0 << 30 | p1 << 28 | a0 << 26 | a1 << 24 | m0 << 22 | m1 << 20 | b0 << 18 | b1 << 16;
}

TEST(BlenderAnalysisTest, CyclesComputedSimplicityAndApproximationFollowTheModes) {
    const std::uint32_t alphaBlend = blender(0, 0, 1, 0, 0, 0, 1, 0);
    struct Case {
        const char* name;
        std::uint32_t otherModeLow, otherModeHigh;
        std::int32_t used, computed;
        bool simple;
        std::int32_t approximation;
    };
    // Copy and fill use no cycles, one cycle uses 1 and two cycles use 2. Cycles count as computed
    // only with forceBlend, except that two unforced cycles still compute 1. Among these cases,
    // two forced cycles are simple only for the passthrough one.
    const Case cases[] = {
        {"copy", alphaBlend | forceBlend, copyMode, 0, 0, true, 0},
        {"fill", alphaBlend | forceBlend, fillMode, 0, 0, true, 0},
        {"one cycle unforced", alphaBlend, oneCycle, 1, 0, true, 0},
        {"one cycle forced alpha blend", alphaBlend | forceBlend, oneCycle, 1, 1, true, 0},
        {"one cycle forced, framebuffer times one", blender(0, 0, 1, 2, 0, 0, 0, 0) | forceBlend, oneCycle, 1, 1, false,
         0},
        {"two cycles unforced", alphaBlend, twoCycle, 2, 1, true, 0},
        {"two cycles forced alpha blend", alphaBlend | forceBlend, twoCycle, 2, 2, false, 1},
        {"two cycles forced, blend colour first", blender(2, 0, 1, 0, 0, 2, 1, 0) | forceBlend, twoCycle, 2, 2, false,
         2},
        {"two cycles forced, framebuffer first", blender(1, 0, 1, 0, 0, 2, 1, 2) | forceBlend, twoCycle, 2, 2, false,
         0},
        {"two cycles forced passthrough", blender(0, 3, 1, 0, 0, 0, 0, 0) | forceBlend, twoCycle, 2, 2, true, 0},
    };
    for (const Case& c : cases) {
        const BlenderAnalysis analysis(c.otherModeLow, c.otherModeHigh);
        EXPECT_EQ(analysis.cyclesUsed, c.used) << c.name;
        EXPECT_EQ(analysis.cyclesComputed, c.computed) << c.name;
        EXPECT_EQ(analysis.simpleEmulation, c.simple) << c.name;
        EXPECT_EQ(analysis.approximation, c.approximation) << c.name;
    }
}

TEST(BlenderAnalysisTest, PerCycleFlagsAreSetOnlyForComputedCycles) {
    // Forced, cycle 1 with p 1, a 2, m 0 and b 2 is flagged as able to overflow its numerator and
    // as using framebuffer colour; cycle 0 is flagged only for framebuffer colour.
    const BlenderAnalysis forced(blender(0, 0, 1, 0, 1, 2, 0, 2) | forceBlend, twoCycle);
    EXPECT_FALSE(forced.cycles[0].passthrough);
    EXPECT_FALSE(forced.cycles[0].numeratorCanOverflow);
    EXPECT_TRUE(forced.cycles[0].usesFramebufferColor);
    EXPECT_FALSE(forced.cycles[1].passthrough);
    EXPECT_TRUE(forced.cycles[1].numeratorCanOverflow);
    EXPECT_TRUE(forced.cycles[1].usesFramebufferColor);

    // Without forceBlend only cycle 0 is computed, so cycle 1's flags stay false, though its p and
    // b fields are still read.
    const BlenderAnalysis unforced(blender(0, 0, 1, 0, 1, 2, 0, 2), twoCycle);
    EXPECT_TRUE(unforced.cycles[0].usesFramebufferColor);
    EXPECT_FALSE(unforced.cycles[1].usesFramebufferColor);
    EXPECT_FALSE(unforced.cycles[1].numeratorCanOverflow);
    EXPECT_EQ(unforced.cycles[1].p, 1u);
    EXPECT_EQ(unforced.cycles[1].b, 2u);
}

TEST(BlenderAnalysisTest, DisplayShowsTheDivisorOnTheLastComputedCycleAndDetailsOnlyWhenNotSimple) {
    lumora_test::ImGuiHarness ui;
    const auto lines = [&ui](std::uint32_t low, std::uint32_t high) {
        // Each call draws one analysis inside a harness frame and returns its text lines.
        return ui.frame([&] { BlenderAnalysis(low, high).draw(); });
    };

    const std::vector<std::string> forced = lines(blender(0, 0, 1, 0, 0, 0, 1, 0) | forceBlend, twoCycle);
    EXPECT_TRUE(hasLine(forced, "Blender cycles used: 2"));
    EXPECT_TRUE(hasLine(forced, "Blender cycles computed: 2"));
    EXPECT_TRUE(hasLine(forced, "Blender simple emulation: 0"));
    EXPECT_TRUE(hasLine(forced, "Blender approximation: 1"));
    EXPECT_TRUE(hasLine(forced, "P: CC_OR_BLENDER"));
    EXPECT_TRUE(hasLine(forced, "M: FRAMEBUFFER_COLOR"));
    // Both "Color =" lines appear; only the one for the last computed cycle adds the "/ (CC_ALPHA
    // + ONE_MINUS_A)" divisor.
    EXPECT_TRUE(hasLine(forced, "Color = (CC_OR_BLENDER * CC_ALPHA + FRAMEBUFFER_COLOR * ONE_MINUS_A)"));
    EXPECT_TRUE(hasLine(
        forced, "Color = (CC_OR_BLENDER * CC_ALPHA + FRAMEBUFFER_COLOR * ONE_MINUS_A)  / (CC_ALPHA + ONE_MINUS_A)"));
    EXPECT_TRUE(hasLine(forced, "Uses framebuffer color: 1"));

    // Copy mode is simple, so the approximation line, the divisor and any Passthrough line are
    // left out, yet the cycle heading is still drawn.
    const std::vector<std::string> copy = lines(forceBlend, copyMode);
    EXPECT_TRUE(hasLine(copy, "Blender simple emulation: 1"));
    EXPECT_FALSE(lumora_test::hasLineWith(copy, "Blender approximation"));
    EXPECT_FALSE(lumora_test::hasLineWith(copy, " / ("));
    EXPECT_FALSE(lumora_test::hasLineWith(copy, "Passthrough"));
    EXPECT_TRUE(hasLine(copy, "Cycle #1:"));
}

}  // namespace
