#pragma once
// The operations a framebuffer pair asks of the GPU around its draws: writing the CPU's
// changes of a framebuffer into its render target, copying a rectangle of a framebuffer
// into a tile copy, and reinterpreting a tile copy in another format.

#include <cstdint>

namespace tessel {
class RenderTexture;
}  // namespace tessel

namespace Lumora {

// Where reinterpretations find their palettes: the texture cache's texture of a palette hash.
class PaletteTextures {
public:
    virtual ~PaletteTextures() = default;
    // The palette's texture, marked used in `frameNumber`; null when it is not held.
    virtual tessel::RenderTexture* usePalette(std::uint64_t hash, std::uint64_t frameNumber) = 0;
};

// A rectangle of a framebuffer that a texture load reads; hashed as one 32-byte block.
struct TileCopyKey {
    std::uint32_t address = 0;  // the source framebuffer
    std::uint8_t siz = 0;
    std::uint8_t fmt = 0;  // the framebuffer's last writer kind
    std::uint8_t padding[2] = {};
    std::uint32_t left = 0;  // framebuffer pixels, right and bottom exclusive
    std::uint32_t top = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
    std::uint32_t rowWidth = 0;  // texels per row of the load, or the rectangle's width
    std::uint32_t ditherPattern = 0;

    // XXH3-64 (seed 0) of the 32 bytes.
    std::uint64_t hash() const;
    bool operator==(const TileCopyKey&) const = default;
};
static_assert(sizeof(TileCopyKey) == 32);

struct FramebufferOperation {
    enum Kind : std::uint32_t { WriteChanges = 1, CreateTileCopy = 2, ReinterpretTile = 3 };

    struct WriteChangesFields {
        std::uint32_t address = 0;
        std::uint64_t textureId = 0;  // the pooled texture holding the uploaded RAM
    };
    struct CreateTileCopyFields {
        std::uint32_t address = 0;
        std::uint64_t tileCopyId = 0;
        TileCopyKey key;
    };
    struct ReinterpretTileFields {
        std::uint64_t srcTileCopyId = 0;
        std::uint8_t srcSiz = 0;
        std::uint8_t srcFmt = 0;
        std::uint64_t dstTileCopyId = 0;
        std::uint8_t dstSiz = 0;
        std::uint8_t dstFmt = 0;
        std::uint8_t ulScaleS = 0;
        std::uint8_t ulScaleT = 0;
        std::uint32_t texelShift[2] = {};
        std::uint32_t texelMask[2] = {};
        std::uint64_t tlutHash = 0;
        std::uint32_t tlutFormat = 0;
    };

    static FramebufferOperation writeChanges(std::uint32_t address, std::uint64_t textureId);
    static FramebufferOperation createTileCopy(std::uint64_t tileCopyId, const TileCopyKey& key);
    static FramebufferOperation reinterpretTile(const ReinterpretTileFields& fields);

    std::uint32_t kind = 0;
    WriteChangesFields writeChangesFields;
    CreateTileCopyFields createTileCopyFields;
    ReinterpretTileFields reinterpretTileFields;
};

}  // namespace Lumora
