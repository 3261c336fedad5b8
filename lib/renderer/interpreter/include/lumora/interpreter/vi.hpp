#pragma once
// The console's video-interface registers as one screen update saw them, and what they say
// about the image on screen; the history of the last images and frame intervals.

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
    std::uint32_t hStart = 0;  // start in bits 25-16, end in bits 9-0
    std::uint32_t vStart = 0;  // the same, in half-lines
    std::uint32_t vBurst = 0;
    std::uint32_t xScale = 0;  // 2.10 scale in bits 11-0, offset in bits 27-16
    std::uint32_t yScale = 0;

    static constexpr std::uint32_t gammaEnableBit = 0x8;
    static constexpr std::uint32_t serrateBit = 0x40;
    // Colour types of the status word's low two bits.
    static constexpr std::uint32_t colorTypeBlank = 0;
    static constexpr std::uint32_t colorType16Bit = 2;
    static constexpr std::uint32_t colorType32Bit = 3;

    // The horizontal start field is set and the colour type is not blank.
    bool isVisible() const;
    // The pixel-size code of the colour type: 2 (16-bit), 3 (32-bit) or 0.
    std::uint32_t fbSiz() const;
    // Where the shown image starts: an interlaced odd field starts one row earlier, never
    // below address 0.
    std::uint32_t fbAddress() const;
    // Width and height of the shown image in framebuffer pixels, then two zeros; all zero
    // when nothing is shown. The height is rounded up to a multiple of 4.
    std::array<std::uint32_t, 4> viewRectangle() const;
    bool differs(const VI& other) const { return !(*this == other); }
    bool sameGeometry(const VI& other) const;
    // 1024 / scale; a zero scale field gives infinity.
    float xScaleFactor() const;
    float yScaleFactor() const;
    float xOffset() const { return static_cast<float>((xScale >> 16) & 0xFFF) / 1024.0f; }
    float yOffset() const { return static_cast<float>((yScale >> 16) & 0xFFF) / 1024.0f; }
    float gamma() const;
    // The whole target, whatever the registers: presentation scales it into its viewport
    // and scissor.
    std::array<float, 4> normalizedViewport() const { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    std::array<float, 4> normalizedScissor() const { return {0.0f, 0.0f, 1.0f, 1.0f}; }

    bool operator==(const VI&) const = default;
};

// The last three images shown, each with the view width it was shown with, and the last
// three frame intervals.
class VIHistory {
public:
    struct Entry {
        VI vi;
        std::uint32_t viewWidth = 0;
    };

    void push(const VI& vi, std::uint32_t viewWidth);
    const Entry& current() const { return entries_[index_]; }
    const std::array<Entry, 3>& entries() const { return entries_; }
    // An interval in VI updates.
    void pushFrameInterval(std::uint32_t ticks);
    // 60 / interval when the three intervals agree and are not 0, else 0.
    std::uint32_t frameRate() const;

private:
    std::array<Entry, 3> entries_{};
    std::array<std::uint32_t, 3> intervals_{};
    std::uint32_t index_ = 0;
    std::uint32_t intervalIndex_ = 0;
};

}  // namespace Lumora
