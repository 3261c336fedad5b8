#include "lumora/interpreter/vi.hpp"

#include <algorithm>

namespace Lumora {
namespace {

// A start/end pair of 10-bit fields (start in bits 16-25, end in bits 0-9).
std::int32_t pairStart(std::uint32_t pair) { return static_cast<std::int32_t>((pair >> 16) & 0x3FF); }
std::int32_t pairEnd(std::uint32_t pair) { return static_cast<std::int32_t>(pair & 0x3FF); }
std::int64_t scaleField(std::uint32_t scale) { return scale & 0xFFF; }

float scaleFactor(std::uint32_t scale) {
    const std::uint32_t field = scale & 0xFFF;
    return field == 0 ? 0.0f : 1024.0f / static_cast<float>(field);
}

}  // namespace

bool VI::isVisible() const { return hStart != 0 && (status & 0x3) != colorTypeBlank; }

std::uint32_t VI::bytesPerPixel() const {
    switch (fbSiz()) {
        case colorType16Bit:
            return 2;
        case colorType32Bit:
            return 4;
        default:
            return 0;
    }
}

bool VI::sameGeometry(const VI& other) const {
    return width == other.width && hStart == other.hStart && vStart == other.vStart && xScale == other.xScale &&
           yScale == other.yScale && fbSiz() == other.fbSiz();
}

std::array<std::int32_t, 4> VI::viewRectangle() const {
    // The horizontal pair counts pixels, the vertical one half-lines; a pair that ends
    // before it starts shows nothing.
    const std::int64_t columns = std::max<std::int64_t>(pairEnd(hStart) - pairStart(hStart), 0);
    const std::int64_t halfLines = std::max<std::int64_t>(pairEnd(vStart) - pairStart(vStart), 0);
    const auto width = static_cast<std::int32_t>(columns * scaleField(xScale) / 1024);
    const auto height = static_cast<std::int32_t>(halfLines / 2 * scaleField(yScale) / 1024);
    return {width, height, static_cast<std::int32_t>(xOffset()), static_cast<std::int32_t>(yOffset())};
}

float VI::xScaleFactor() const { return scaleFactor(xScale); }
float VI::yScaleFactor() const { return scaleFactor(yScale); }

void VIHistory::push(const VI& vi, std::uint32_t framebufferWidth) {
    index_ = (index_ + 1) % entries_.size();
    entries_[index_] = {vi, framebufferWidth};
}

}  // namespace Lumora
