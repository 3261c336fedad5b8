#pragma once
// One framebuffer the GPU has drawn into RDRAM, as the framebuffer manager tracks it.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lumora/frame/framebuffer_changes.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "lumora/interpreter/fixed_rect.hpp"

namespace Lumora {

class FramebufferStorage;
class RDRAMView;
class RenderTarget;
class RenderWorker;
class ShaderLibrary;

struct Framebuffer {
    enum RenderTargetKind : std::uint32_t { NoTarget = 0, ColorTarget = 1, DepthTarget = 2 };
    static constexpr std::uint8_t depthWriterKind = 5;

    // Bytes of n pixels of this framebuffer's size, in 32-bit arithmetic.
    std::uint32_t imageRowBytes(std::uint32_t n) const { return (n << (siz & 3)) >> 1; }
    void clearFlags() { widthChanged = sizChanged = invalidated = 0; }
    void addDrawnArea(const std::uint32_t (&ditherCounts)[4]);
    void resetModifiedArea();
    // Another kind of render target than `kind` holds its latest GPU image.
    bool isModifiedByOther(std::uint32_t kind) const {
        return renderTargetKind != NoTarget && renderTargetKind != kind;
    }
    // Index of the largest dither total, the first on ties.
    std::uint32_t dominantDitherPattern() const;
    bool overlaps(std::uint32_t start, std::uint32_t end) const { return start < addressEnd && address < end; }

    // Copies rows [firstRow, firstRow + rows) of this framebuffer from RDRAM into
    // `stagingBytes` in the console's byte order; rows outside RDRAM read zero.
    void stageRAM(const RDRAMView& rdram, std::uint32_t firstRow, std::uint32_t rows);
    // Rows [firstRow, firstRow + rows) of this framebuffer in RDRAM, decoded into the top of
    // `texture` and compared with its latest GPU image unless `skipCompare`; the count of
    // changed pixels. Rows outside RDRAM read zero.
    std::uint32_t uploadRAMChanges(RenderWorker* worker, const TexturePool::Entry& texture, const RDRAMView& rdram,
                                   std::uint32_t firstRow, std::uint32_t rows, std::uint32_t fmt, bool skipCompare,
                                   const ShaderLibrary& library);
    // `rows` rows from `bytes`, `length` of them in RDRAM's stored order (as the framebuffer
    // storage keeps them), decoded into a pooled texture of `kind`; rows past `length` read
    // zero. Null when there is nothing to decode.
    TexturePool::Entry* uploadRAM(RenderWorker* worker, TexturePool& pool, std::uint32_t kind, std::uint32_t fmt,
                                  const std::uint8_t* bytes, std::uint64_t length, std::uint32_t rows,
                                  const ShaderLibrary& library);
    // The same from bytes already in the console's order.
    TexturePool::Entry* uploadConsoleRAM(RenderWorker* worker, TexturePool& pool, std::uint32_t kind, std::uint32_t fmt,
                                         const std::uint8_t* bytes, std::uint64_t length, std::uint32_t rows,
                                         const ShaderLibrary& library);
    // The rows as the storage saved them for the pair (or the latest earlier pair); none when
    // nothing was saved at their address (null).
    TexturePool::Entry* uploadStoredRAM(RenderWorker* worker, const FramebufferStorage& storage, TexturePool& pool,
                                        std::uint32_t kind, std::uint32_t fmt, std::uint32_t pairIndex,
                                        std::uint32_t firstRow, std::uint32_t rows, const ShaderLibrary& library);
    // Records the conversion of rows [first, end) of the target into RDRAM pixels, dithered
    // with the pattern most of the framebuffer was drawn with.
    void copyRenderTargetToRAM(RenderWorker* worker, RenderTarget& target, std::uint32_t targetWidth,
                               std::uint32_t first, std::uint32_t end, std::uint32_t fmt,
                               std::uint32_t ditherRandomSeed, const ShaderLibrary& library);
    // Writes rows [first, end) of the next read-back into RDRAM at this framebuffer's place;
    // the part outside RDRAM is not written. False when no recorded read-back covers them.
    bool writeChangesToRAM(const RDRAMView& rdram, std::uint32_t targetWidth, std::uint32_t first, std::uint32_t end) {
        return writeChangesToRAM(rdram, address, targetWidth, first, end);
    }
    // The same into a copy of RDRAM in which this framebuffer starts at `destinationAddress`.
    bool writeChangesToRAM(const RDRAMView& destination, std::uint32_t destinationAddress, std::uint32_t targetWidth,
                           std::uint32_t first, std::uint32_t end);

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
    FramebufferChanges changes;
    // Pixel rows in the console's byte order on their way to the GPU or RDRAM.
    std::vector<std::uint8_t> stagingBytes;

private:
    TexturePool::Entry* uploadStaged(RenderWorker* worker, TexturePool& pool, std::uint32_t kind, std::uint32_t fmt,
                                     std::uint32_t rows, const ShaderLibrary& library);
};

}  // namespace Lumora
