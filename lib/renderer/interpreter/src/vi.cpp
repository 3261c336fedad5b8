/*
 * Decodes VI register values into what the screen update needs: whether an image is shown, its
 * pixel size, the framebuffer start for the current field, the shown width and height, and whether
 * two register sets share geometry. VIHistory keeps rings of recent VI states and of frame
 * intervals in VI ticks, from which a steady frame rate is read.
 */
#include "lumora/interpreter/vi.hpp"

#include <cmath>

namespace Lumora {
namespace {

std::uint32_t fieldStart(std::uint32_t pair) { return (pair >> 16) & 0x3FF; }
std::uint32_t fieldEnd(std::uint32_t pair) { return pair & 0x3FF; }
float scaleFactor(std::uint32_t scale) { return 1024.0f / static_cast<float>(scale & 0xFFF); }

}  // namespace

bool VI::isVisible() const { return fieldStart(hStart) != 0 && (status & 0x3) != colorTypeBlank; }

std::uint32_t VI::fbSiz() const {
    const std::uint32_t type = status & 0x3;
    return type == colorType16Bit || type == colorType32Bit ? type : 0;
}

// With status bit 1 set the start steps back one row of width << (type - 1) bytes, two rows on an
// odd line with serrate set: width 320 and type 2 step back 640 or 1280. An origin smaller than
// that step is returned unchanged.
std::uint32_t VI::fbAddress() const {
    if ((status & 0x2) == 0) return origin;
    const std::uint32_t type = status & 0x3;
    const std::uint32_t row = width << (type - 1);
    const bool oddField = (status & serrateBit) != 0 && (currentLine & 1) != 0;
    const std::uint32_t back = oddField ? row * 2 : row;
    return origin < back ? origin : origin - back;
}

std::array<std::uint32_t, 4> VI::viewRectangle() const {
    if (fieldEnd(vStart) <= fieldStart(vStart)) return {0, 0, 0, 0};
    const std::uint32_t lines = fieldEnd(vStart) - fieldStart(vStart);
    std::uint32_t w = width;
    if ((status & serrateBit) != 0) {
        const float visible =
            static_cast<float>(static_cast<std::int32_t>(fieldEnd(hStart)) - static_cast<std::int32_t>(fieldStart(hStart))) /
            xScaleFactor();
        if (static_cast<float>(w) / 1.875f > visible) w >>= 1;
    }
    // A zero width register or scale field makes the quotient infinite or NaN; the image is
    // then not shown rather than sized by an undefined conversion.
    const float quotient = static_cast<float>(lines) /
                           (2.0f * yScaleFactor() * (static_cast<float>(w) / static_cast<float>(width)));
    if (!(quotient >= 0.0f && quotient < 65536.0f)) return {0, 0, 0, 0};
    const auto height = static_cast<std::uint32_t>(std::lround(quotient));
    if (w == 0 || height == 0) return {0, 0, 0, 0};
    // Up to the next multiple of 4: a height that already is one stays.
    return {w, (height + 3) & ~3u, 0, 0};
}

bool VI::sameGeometry(const VI& other) const {
    // Only the two 10-bit fields of each start register and the two 12-bit fields of each scale
    // register are compared.
    return width == other.width && ((hStart ^ other.hStart) & 0x3FF03FF) == 0 &&
           ((vStart ^ other.vStart) & 0x3FF03FF) == 0 && ((xScale ^ other.xScale) & 0xFFF0FFF) == 0 &&
           ((yScale ^ other.yScale) & 0xFFF0FFF) == 0;
}

float VI::xScaleFactor() const { return scaleFactor(xScale); }
float VI::yScaleFactor() const { return scaleFactor(yScale); }

float VI::gamma() const { return (status & gammaEnableBit) != 0 ? 1.0f / 2.2f : 1.0f; }

void VIHistory::push(const VI& vi, std::uint32_t viewWidth) {
    // The index advances before the write, so it always names the newest entry.
    index_ = (index_ + 1) % entries_.size();
    entries_[index_] = {vi, viewWidth};
}

void VIHistory::pushFrameInterval(std::uint32_t ticks) {
    intervalIndex_ = (intervalIndex_ + 1) % intervals_.size();
    intervals_[intervalIndex_] = ticks;
}

std::uint32_t VIHistory::frameRate() const {
    // All three slots must hold the same nonzero interval: 2 ticks gives 30, and the integer
    // division makes 7 give 8.
    const std::uint32_t interval = intervals_[0];
    if (interval == 0 || intervals_[1] != interval || intervals_[2] != interval) return 0;
    return 60 / interval;
}

}  // namespace Lumora
