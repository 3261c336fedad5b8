/*
 * Accumulates dither counts per pattern across draws and picks the pattern with the highest total,
 * keeping the lowest index on ties, so all-zero totals give pattern 0.
 */
#include "lumora/frame/framebuffer.hpp"

namespace Lumora {

void Framebuffer::addDrawnArea(const std::uint32_t (&ditherCounts)[4]) {
    for (int i = 0; i < 4; ++i) ditherTotals[i] += ditherCounts[i];
}

void Framebuffer::resetModifiedArea() {
    renderTargetKind = NoTarget;
    modifiedArea.reset();
}

std::uint32_t Framebuffer::dominantDitherPattern() const {
    std::uint32_t dominant = 0;
    for (std::uint32_t i = 1; i < 4; ++i) {
        if (ditherTotals[i] > ditherTotals[dominant]) dominant = i;
    }
    return dominant;
}

}  // namespace Lumora
