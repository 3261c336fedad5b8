#pragma once
// Switches of enhancements over the console's behaviour; not persistent.

#include <cstdint>

namespace Lumora {

struct EnhancementConfiguration {
    enum class PresentationMode : std::int32_t { Console, SkipBuffering, PresentEarly };

    bool reinterpretationFixULS = true;
    PresentationMode presentationMode = PresentationMode::SkipBuffering;
    bool removeBlackBorders = true;
    bool fixRectLR = true;
    bool forceBranch = false;
    bool fixBilerpMismatch = true;
    bool framebufferFastPath = true;
    bool scaleLOD = false;
    // 2D backgrounds: drawn whole when a replacement or a framebuffer holds the image, and
    // the half-texel margin of scaled ones kept only under bilinear filtering.
    bool wholeBackground = false;
    bool backgroundMarginOnlyWhenBilinear = false;

    bool operator==(const EnhancementConfiguration&) const = default;
};

}  // namespace Lumora
