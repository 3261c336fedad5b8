#pragma once
// The console's video-interface registers as one screen update saw them, and what they say
// about the image on screen.

#include <array>
#include <cstdint>

namespace Lumora {

struct VI {
    std::uint32_t status = 0;
    std::uint32_t origin = 0;
    std::uint32_t width = 0;
    std::uint32_t intr = 0;
    std::uint32_t currentLine = 0;
    std::uint32_t burst = 0;
    std::uint32_t vSync = 0;
    std::uint32_t hSync = 0;
    std::uint32_t leap = 0;
    std::uint32_t hStart = 0;
    std::uint32_t vStart = 0;
    std::uint32_t vBurst = 0;
    std::uint32_t xScale = 0;
    std::uint32_t yScale = 0;

    static constexpr std::uint32_t gammaEnableBit = 0x8;
    // Colour types of the status word's low two bits.
    static constexpr std::uint32_t colorTypeBlank = 0;
    static constexpr std::uint32_t colorType16Bit = 2;
    static constexpr std::uint32_t colorType32Bit = 3;

    // The horizontal start pair is set and the colour type is not blank.
    bool isVisible() const;
    std::uint32_t fbAddress() const { return origin & 0xFFFFFF; }
    // The pixel-size code of the colour type (2: 16-bit, 3: 32-bit).
    std::uint32_t fbSiz() const { return status & 0x3; }
    // Bytes per pixel of the colour type; 0 for the blank and reserved types.
    std::uint32_t bytesPerPixel() const;
    bool sameGeometry(const VI& other) const;
    bool differs(const VI& other) const { return !(*this == other); }

    // Width and height of the shown image in console pixels, then its left and top offset
    // in whole pixels.
    std::array<std::int32_t, 4> viewRectangle() const;
    float xOffset() const { return static_cast<float>((xScale >> 16) & 0xFFF) / 1024.0f; }
    float yOffset() const { return static_cast<float>((yScale >> 16) & 0xFFF) / 1024.0f; }
    // 0 for a zero scale field.
    float xScaleFactor() const;
    float yScaleFactor() const;

    bool operator==(const VI&) const = default;
};

// The last three images shown, each with the framebuffer width it was shown with.
class VIHistory {
public:
    struct Entry {
        VI vi;
        std::uint32_t framebufferWidth = 0;
    };

    void push(const VI& vi, std::uint32_t framebufferWidth);
    const Entry& current() const { return entries_[index_]; }
    const std::array<Entry, 3>& entries() const { return entries_; }

private:
    std::array<Entry, 3> entries_{};
    std::uint32_t index_ = 0;
};

}  // namespace Lumora
