#pragma once
// The UI's one visual theme: 93 named colours and 8 typography presets. The index functions do not
// check their argument: callers pass 0-92 and 0-7.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexoui {

struct Color {
    std::uint8_t r, g, b, a;
    friend bool operator==(Color, Color) = default;
};

inline constexpr int kThemeColorCount = 93;
inline constexpr int kTypographyPresetCount = 8;

struct TypographyPreset {
    float size;
    float line_height;
    float letter_spacing;
    std::uint32_t weight;
    std::uint32_t style;  // 0 normal, anything else italic
};

Color theme_color(int index);
const char* theme_color_name(int index);
// The colour of a theme name as style sheets write it ("Text", "PrimaryL"); nothing for other text.
std::optional<Color> theme_color_by_name(std::string_view name);
const TypographyPreset& typography_preset(int index);

}  // namespace vexoui
