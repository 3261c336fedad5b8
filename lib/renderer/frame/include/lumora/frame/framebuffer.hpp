#pragma once
// One framebuffer the GPU has drawn into RDRAM, as the framebuffer manager tracks it.

#include <cstdint>
#include <unordered_map>

#include "lumora/interpreter/fixed_rect.hpp"

namespace Lumora {

struct Framebuffer {
    enum RenderTargetKind : std::uint32_t { NoTarget = 0, ColorTarget = 1, DepthTarget = 2 };
    static constexpr std::uint8_t depthWriterKind = 5;

    // Bytes of n pixels of this framebuffer's size, in 32-bit arithmetic.
    std::uint32_t imageRowBytes(std::uint32_t n) const { return (n << (siz & 3)) >> 1; }
    void clearFlags() { widthChanged = sizChanged = invalidated = 0; }
    void addDrawnArea(const std::uint32_t (&ditherCounts)[4]);
    void resetModifiedArea();
    // Another kind of render target than `kind` holds its latest GPU image.
    bool isModifiedByOther(std::uint32_t kind) const { return renderTargetKind != NoTarget && renderTargetKind != kind; }
    // Index of the largest dither total, the first on ties.
    std::uint32_t dominantDitherPattern() const;
    bool overlaps(std::uint32_t start, std::uint32_t end) const { return start < addressEnd && address < end; }

    std::uint32_t address = 0;
    std::uint32_t addressEnd = 0;
    std::uint8_t siz = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxHeight = 0;  // 0: not used since the last tracking reset
    std::uint32_t uploadedRows = 0;
    FixedRect modifiedArea;
    std::uint8_t lastWriterKind = 0;  // colour format 0 to 4, or 5 for a depth image
    std::uint32_t renderTargetKind = NoTarget;
    std::uint64_t lastOperationId = 0;
    std::uint32_t ramChangedBytes = 0;
    std::uint32_t drawnBytes = 0;  // also the extent of the RAM hash
    std::uint64_t ramHash = 0;
    std::uint32_t ditherTotals[4] = {};
    // Tile copies made of this framebuffer by key digest, valid while both stamps match.
    struct TileCopyIds {
        std::unordered_map<std::uint64_t, std::uint64_t> ids;
        std::uint64_t generation = 0;
        std::uint64_t operationId = 0;
    } tileCopyIds;
    std::uint8_t widthChanged = 0;
    std::uint8_t sizChanged = 0;
    std::uint8_t invalidated = 0;
    std::uint8_t lastPresented = 0;
    std::uint8_t hasDepthTarget = 0;
};

}  // namespace Lumora
