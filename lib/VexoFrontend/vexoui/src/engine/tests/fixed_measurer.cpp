/*
 * Measures text at a fixed advance per UTF-8 code point, so layout tests get sizes they can work
 * out by hand.
 */
#include "fixed_measurer.hpp"

namespace vexoui::engine::testing {

float FixedMeasurer::string_width(std::string_view text, const ComputedValues& font) {
    float count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count * (font.font_size / 2 + font.letter_spacing);
}

}  // namespace vexoui::engine::testing
