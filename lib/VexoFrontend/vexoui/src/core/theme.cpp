/*
 * Holds the theme's fixed colour table and typography presets, both built at compile time. Colours
 * are looked up by index or by name, presets by index. Two macros expand one base colour into its
 * derived entries.
 */
#include "vexoui/theme.hpp"

#include <array>

namespace vexoui {

namespace {

struct NamedColor {
    const char* name;
    Color color;
};

// Alpha defaults to 255, fully opaque.
constexpr Color rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) { return {r, g, b, a}; }

// Each family's A5 to A80 names carry the base colour under these alphas.
#define VEXO_ALPHA_STEPS(name, r, g, b)                                                                          \
    NamedColor{name "A5", rgba(r, g, b, 13)}, NamedColor{name "A20", rgba(r, g, b, 51)},                     \
        NamedColor{name "A30", rgba(r, g, b, 77)}, NamedColor{name "A50", rgba(r, g, b, 128)},               \
        NamedColor{name "A80", rgba(r, g, b, 204)}
// Each family adds eight entries: the base, its L and D variants and five alpha steps of the base.
// For example, "Primary" yields Primary, PrimaryL, PrimaryD and PrimaryA5 to PrimaryA80. The
// alphas are the step's percentage of 255, rounded: 5 gives 13, 20 gives 51, 30 gives 77, 50 gives
// 128 and 80 gives 204.
#define VEXO_FAMILY(name, r, g, b, lr, lg, lb, dr, dg, db)                                                    \
    NamedColor{name, rgba(r, g, b)}, NamedColor{name "L", rgba(lr, lg, lb)}, NamedColor{name "D", rgba(dr, dg, db)}, \
        VEXO_ALPHA_STEPS(name, r, g, b)

// theme_color and theme_color_name index this array by position. Inserting an entry anywhere but
// the end shifts the index of every later colour.
constexpr std::array<NamedColor, kThemeColorCount> kColors = {{
    {"Background1", rgba(2, 7, 18)},
    {"Background2", rgba(7, 15, 34)},
    {"Background3", rgba(18, 24, 38)},
    {"BGOverlay", rgba(182, 194, 221, 26)},
    {"ModalOverlay", rgba(2, 7, 18, 229)},
    {"BGShadow", rgba(0, 0, 0, 89)},
    {"BGShadow2", rgba(2, 7, 18, 184)},
    {"Text", rgba(242, 242, 242)},
    {"TextActive", rgba(245, 245, 245)},
    {"TextDim", rgba(204, 204, 204)},
    {"TextInactive", rgba(255, 255, 255, 153)},
    VEXO_ALPHA_STEPS("Text", 242, 242, 242),
    VEXO_FAMILY("Primary", 29, 93, 226, 167, 191, 241, 0, 38, 117),
    VEXO_FAMILY("Secondary", 247, 158, 8, 255, 215, 148, 224, 141, 0),
    VEXO_FAMILY("Warning", 255, 254, 0, 255, 254, 143, 197, 163, 2),
    VEXO_FAMILY("Danger", 255, 53, 31, 255, 149, 138, 163, 16, 0),
    VEXO_FAMILY("Success", 40, 238, 32, 155, 247, 151, 18, 157, 12),
    {"Border", rgba(255, 255, 255, 51)},
    {"BorderSoft", rgba(255, 255, 255, 26)},
    {"BorderHard", rgba(255, 255, 255, 77)},
    {"BorderSolid", rgba(255, 255, 255, 153)},
    {"Elevated", rgba(182, 194, 221, 26)},
    {"ElevatedSoft", rgba(182, 194, 221, 13)},
    {"ElevatedBorder", rgba(182, 194, 221, 204)},
    {"ElevatedBorderHard", rgba(182, 194, 221, 255)},
    {"Transparent", rgba(0, 0, 0, 0)},
    VEXO_FAMILY("A", 51, 51, 255, 178, 178, 255, 32, 32, 172),
    {"White", rgba(255, 255, 255)},
    VEXO_ALPHA_STEPS("White", 255, 255, 255),
    {"BW05", rgba(13, 13, 13)},
    {"BW10", rgba(26, 26, 26)},
    {"BW25", rgba(64, 64, 64)},
    {"BW50", rgba(128, 128, 128)},
    {"BW75", rgba(191, 191, 191)},
    {"BW90", rgba(229, 229, 229)},
    {"Player1", rgba(0, 185, 253)},
    {"Player2", rgba(253, 76, 0)},
    {"Player3", rgba(253, 194, 0)},
    {"Player4", rgba(147, 253, 0)},
    {"Player5", rgba(0, 253, 164)},
    {"Player6", rgba(253, 0, 189)},
    {"Player7", rgba(140, 74, 255)},
    {"Player8", rgba(255, 186, 118)},
}};

#undef VEXO_FAMILY
#undef VEXO_ALPHA_STEPS

// typography_preset returns these by position, so their order is their index.
constexpr std::array<TypographyPreset, kTypographyPresetCount> kPresets = {{
    {68, 68, 4.76f, 700, 0},
    {52, 52, 3.64f, 700, 0},
    {36, 36, 2.52f, 700, 0},
    {36, 36, 3.96f, 700, 0},
    {28, 28, 3.08f, 700, 0},
    {20, 20, 2.8f, 700, 0},
    {18, 18, 2.52f, 400, 0},
    {20, 20, 0, 400, 0},
}};

}  // namespace

// No bounds check: the index must lie in [0, kThemeColorCount).
Color theme_color(int index) { return kColors[static_cast<std::size_t>(index)].color; }

const char* theme_color_name(int index) { return kColors[static_cast<std::size_t>(index)].name; }

// Linear, case-sensitive exact comparison that returns the first match. For example, "PrimaryA50"
// gives rgba(29, 93, 226, 128). Unknown names give nullopt.
std::optional<Color> theme_color_by_name(std::string_view name) {
    for (const NamedColor& entry : kColors) {
        if (name == entry.name) return entry.color;
    }
    return std::nullopt;
}

// Same rule as the colours: the index must lie in [0, kTypographyPresetCount).
const TypographyPreset& typography_preset(int index) { return kPresets[static_cast<std::size_t>(index)]; }

}  // namespace vexoui
