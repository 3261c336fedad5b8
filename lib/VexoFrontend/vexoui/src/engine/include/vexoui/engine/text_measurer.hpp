#pragma once
// How layout learns the size of text and images; the font and image code behind it lives elsewhere.

#include <optional>
#include <string>
#include <string_view>

#include "vexoui/engine/computed.hpp"

namespace vexoui::engine {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width of a run of UTF-8 text in the element's font, letter spacing included.
    virtual float string_width(std::string_view text, const ComputedValues& font) = 0;
    // Line height when line-height is not set, and the baseline's distance from a line's top.
    virtual float line_height(const ComputedValues& font) = 0;
    virtual float baseline(const ComputedValues& font) = 0;
};

struct ImageSize {
    float width, height;
};

class ImageSizeSource {
public:
    virtual ~ImageSizeSource() = default;
    virtual std::optional<ImageSize> image_size(const std::string& resolved_source) = 0;
};

}  // namespace vexoui::engine
