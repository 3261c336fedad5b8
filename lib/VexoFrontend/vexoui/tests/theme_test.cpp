/*
 * Checks the theme's colour table through its three lookups: by index, by name, and the name at an
 * index. It also checks chosen entries for their expected name and RGBA value, and the fixed
 * typography presets for size, line height, spacing and weight.
 */
#include "vexoui/theme.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vexoui {
namespace {

TEST(Theme, EveryColourHasItsOwnName) {
    std::set<std::string> names;
    // Each index must have a name, and looking that name up must give back the colour at the same
    // index. 93 distinct names means no two indexes share one.
    for (int index = 0; index < kThemeColorCount; ++index) {
        ASSERT_NE(theme_color_name(index), nullptr) << index;
        names.insert(theme_color_name(index));
        EXPECT_EQ(theme_color_by_name(theme_color_name(index)), theme_color(index)) << theme_color_name(index);
    }
    EXPECT_EQ(names.size(), 93u);
    // "Primaryl" with a lower-case l finds nothing while "PrimaryL" exists at index 17, so name
    // lookup matches case exactly.
    EXPECT_FALSE(theme_color_by_name("Primaryl"));
}

TEST(Theme, ColoursAtTheirIndexes) {
    struct Case {
        int index;
        const char* name;
        Color color;
    };
    // The alpha suffixes scale 255 and round to the nearest whole value: A5 gives 13, A20 gives
    // 51, A30 gives 77 (76.5), A50 gives 128 (127.5) and A80 gives 204.
    const Case cases[] = {
        {0, "Background1", {2, 7, 18, 255}},     {4, "ModalOverlay", {2, 7, 18, 229}},
        {7, "Text", {242, 242, 242, 255}},       {11, "TextA5", {242, 242, 242, 13}},
        {15, "TextA80", {242, 242, 242, 204}},   {16, "Primary", {29, 93, 226, 255}},
        {17, "PrimaryL", {167, 191, 241, 255}},  {18, "PrimaryD", {0, 38, 117, 255}},
        {22, "PrimaryA50", {29, 93, 226, 128}},  {26, "SecondaryD", {224, 141, 0, 255}},
        {36, "WarningA20", {255, 254, 0, 51}},   {41, "DangerL", {255, 149, 138, 255}},
        {53, "SuccessA30", {40, 238, 32, 77}},   {56, "Border", {255, 255, 255, 51}},
        {59, "BorderSolid", {255, 255, 255, 153}}, {63, "ElevatedBorderHard", {182, 194, 221, 255}},
        {64, "Transparent", {0, 0, 0, 0}},       {65, "A", {51, 51, 255, 255}},
        {67, "AD", {32, 32, 172, 255}},          {72, "AA80", {51, 51, 255, 204}},
        {73, "White", {255, 255, 255, 255}},     {74, "WhiteA5", {255, 255, 255, 13}},
        {79, "BW05", {13, 13, 13, 255}},         {84, "BW90", {229, 229, 229, 255}},
        {85, "Player1", {0, 185, 253, 255}},     {89, "Player5", {0, 253, 164, 255}},
        {92, "Player8", {255, 186, 118, 255}},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(theme_color_name(c.index), c.name);
        EXPECT_EQ(theme_color(c.index), c.color) << c.name;
    }
}

TEST(Theme, TypographyPresets) {
    // Fields run size, line height, letter spacing, weight, style. Line height equals size in
    // every preset, and spacing follows size, as in 68 × 0.07 = 4.76 or 28 × 0.11 = 3.08.
    const TypographyPreset expected[] = {
        {68, 68, 4.76f, 700, 0}, {52, 52, 3.64f, 700, 0}, {36, 36, 2.52f, 700, 0}, {36, 36, 3.96f, 700, 0},
        {28, 28, 3.08f, 700, 0}, {20, 20, 2.8f, 700, 0},  {18, 18, 2.52f, 400, 0}, {20, 20, 0, 400, 0},
    };
    for (int index = 0; index < kTypographyPresetCount; ++index) {
        const TypographyPreset& preset = typography_preset(index);
        EXPECT_FLOAT_EQ(preset.size, expected[index].size) << index;
        EXPECT_FLOAT_EQ(preset.line_height, expected[index].line_height) << index;
        EXPECT_FLOAT_EQ(preset.letter_spacing, expected[index].letter_spacing) << index;
        EXPECT_EQ(preset.weight, expected[index].weight) << index;
        // style is checked as zero for every preset, not against the table.
        EXPECT_EQ(preset.style, 0u) << index;
    }
}

}  // namespace
}  // namespace vexoui
