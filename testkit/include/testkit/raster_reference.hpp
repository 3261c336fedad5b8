#pragma once
// The raster pixel function on the CPU, step by step as the raster shaders compute it: the
// reference of the raster shader tests and of frame-building tests. Textures are read
// through a TextureSource, so a test decides where texels come from.

#include <array>
#include <cstdint>
#include <vector>

#include "lumora/frame/draw_records.hpp"
#include "lumora/interpreter/draw_call.hpp"

namespace testkit::raster {

using Colour = std::array<float, 4>;

// The TMEM fields of a tile that decoding reads, with the TLUT type of the other modes.
struct TmemTile {
    std::uint32_t fmt = 0;
    std::uint32_t siz = 0;
    std::uint32_t address = 0;
    std::uint32_t stride = 0;
    std::uint32_t tlut = 0;
    std::uint32_t palette = 0;
};

class TextureSource {
public:
    virtual ~TextureSource() = default;
    // Width and height of level `level` of texture `textureIndex`.
    virtual std::array<std::int32_t, 2> size(std::uint32_t textureIndex, std::uint32_t level) const = 0;
    // Texel (x, y), inside the level, of level `level`.
    virtual Colour texel(std::uint32_t textureIndex, std::int32_t x, std::int32_t y, std::uint32_t level) const = 0;
    // Texel (x, y) of `tile` decoded from TMEM image `textureIndex`.
    virtual Colour tmemTexel(std::uint32_t textureIndex, const TmemTile& tile, std::uint32_t x,
                             std::uint32_t y) const = 0;
    // The texture sampled with linear sampler `choice` (1 to 9) at normalised (u, v) with
    // explicit gradients.
    virtual Colour linear(std::uint32_t textureIndex, std::uint32_t choice, std::array<float, 2> uv,
                          std::array<float, 2> dx, std::array<float, 2> dy) const = 0;
};

// A source for draws that sample no texture: every texel is zero.
class NoTextures : public TextureSource {
public:
    std::array<std::int32_t, 2> size(std::uint32_t, std::uint32_t) const override { return {1, 1}; }
    Colour texel(std::uint32_t, std::int32_t, std::int32_t, std::uint32_t) const override { return {}; }
    Colour tmemTexel(std::uint32_t, const TmemTile&, std::uint32_t, std::uint32_t) const override { return {}; }
    Colour linear(std::uint32_t, std::uint32_t, std::array<float, 2>, std::array<float, 2>,
                  std::array<float, 2>) const override {
        return {};
    }
};

// One draw: its description, RDP records and tiles, and the frame and framebuffer records.
struct Draw {
    Lumora::RenderParams params;
    Lumora::RDPParams rdp;
    std::vector<Lumora::RDPTile> rdpTiles;
    std::vector<Lumora::GPUTile> gpuTiles;
    std::uint32_t instanceIndex = 0;
    std::uint32_t highlightColor = 0;
    std::uint32_t frameCount = 0;
    std::uint32_t viewUbershaders = 0;
    std::array<float, 2> resolution = {};
    std::array<float, 2> resolutionScale = {1.0f, 1.0f};
    float horizontalMisalignment = 0.0f;
};

// What the pixel function reads of one fragment.
struct Fragment {
    std::int32_t x = 0;
    std::int32_t y = 0;
    float z = 0.0f;
    // |dz/dx| + |dz/dy| on the screen.
    float depthSlope = 0.0f;
    std::array<float, 2> uv = {};
    std::array<float, 2> uvDx = {};
    std::array<float, 2> uvDy = {};
    Colour smoothColour = {};
    Colour flatColour = {};
    bool frontFacing = false;
    // The mean of the background depth samples the pixel reads.
    float backgroundDepth = 0.0f;
};

struct PixelOutput {
    bool discarded = false;
    Colour colour = {};
    // The second-source colour; the pipeline's blending reads its alpha.
    Colour blendFactor = {};
};

// The clip-space position the vertex function writes for `position` (x, y, z, w).
std::array<float, 4> rasterVertex(const Draw& draw, std::array<float, 4> position, std::array<float, 2> screenScale,
                                  std::array<float, 2> screenOffset);

PixelOutput rasterPixel(const Draw& draw, const Fragment& fragment, const TextureSource& textures);

// The parts of the pixel function, for tests that check one step alone.

struct LevelOfDetail {
    float fraction = 1.0f;
    std::uint32_t tile0 = 0;
    std::uint32_t tile1 = 1;
};
LevelOfDetail levelOfDetail(const Draw& draw, const Fragment& fragment);

// The value of texture `which` (0 or 1) sampled with the draw's tile `tile`.
Colour sampleTexture(const Draw& draw, const Fragment& fragment, const TextureSource& textures, std::uint32_t which,
                     std::uint32_t tile);

// Texel coordinate `x` after a tile's clamp (with its bounds `ul`, `lr` in quarter texels)
// and its wrap size `mask`, with or without mirroring, at a texture scale `scale`.
std::int32_t clampCoordinate(std::int32_t x, float scale, float ul, float lr, bool clamp);
std::int32_t wrapCoordinate(std::int32_t x, float scale, std::int32_t mask, bool mirror);

// The four-tap filters: taps 0 to 3 at offsets (0, 0), (0, 1), (1, 0), (1, 1).
Colour filterTaps(const std::array<Colour, 4>& taps, std::array<float, 2> f, bool bilinear, bool average);

// The combiner's overflow wraps W and Wc.
float wrapW(float x);
float wrapWc(float x);

// The 18-bit depth's leading one bits, 0 to 7.
std::int32_t depthExponent(float depth);

}  // namespace testkit::raster
