#pragma once
// A draw call as the State closes it and a framebuffer pair stores it, the description of
// one of its tiles, and the records of the RDP that travel with them.

#include <cstdint>

#include "lumora/interpreter/fixed_rect.hpp"

namespace Lumora {

// The 20-byte shader description of a draw: combiner and other-mode words, and flags.
struct RenderParams {
    std::uint32_t ccL = 0;
    std::uint32_t ccH = 0;
    std::uint32_t omL = 0;
    std::uint32_t omH = 0;
    std::uint32_t flags = 0;
};

// A material preset's attribute words and their mask.
struct Material {
    std::uint32_t attributes[26] = {};
    std::uint32_t mask = 0;
};

struct TileDescriptor {
    std::uint8_t fmt = 0;
    std::uint8_t siz = 0;
    std::uint16_t line = 0;  // 64-bit TMEM words
    std::uint16_t tmem = 0;  // 64-bit TMEM words
    std::uint8_t palette = 0;
    std::uint8_t cms = 0;
    std::uint8_t cmt = 0;
    std::uint8_t masks = 0;
    std::uint8_t maskt = 0;
    std::uint8_t shifts = 0;
    std::uint8_t shiftt = 0;
    std::uint8_t spare = 0;
    std::uint16_t uls = 0;  // 10.2
    std::uint16_t ult = 0;
    std::uint16_t lrs = 0;
    std::uint16_t lrt = 0;
};

struct TextureImage {
    std::uint32_t address = 0;
    std::uint8_t fmt = 0;
    std::uint8_t siz = 0;
    std::uint16_t width = 0;
};

// One TMEM load as recorded for the draw calls that depend on it.
struct LoadOperation {
    enum Kind : std::uint32_t { Tile = 0, Block = 1, TLUT = 2 };

    std::uint32_t kind = Tile;
    TileDescriptor tile;
    TextureImage image;
    std::uint8_t tileIndex = 0;
    std::uint16_t uls = 0;
    std::uint16_t ult = 0;
    std::uint16_t lrs = 0;
    std::uint16_t lrt = 0;  // dxt for a load block
};

struct DrawTile {
    TileDescriptor tile;
    std::uint64_t texture = 0;  // texture hash, or the tile copy when usesTileCopy is set
    std::uint16_t sampleWidth = 0;
    std::uint16_t sampleHeight = 0;
    std::uint16_t rowTexels = 0;
    std::uint32_t tlutMode = 0;
    FixedRect texcoordBounds;
    std::uint8_t readsFramebuffer = 0;
    std::uint8_t usesTileCopy = 0;
    std::uint16_t copyWidth = 0;
    std::uint16_t copyHeight = 0;
    std::uint8_t reinterpret = 0;
    std::uint8_t copySiz = 0;
    std::uint8_t copyFmt = 0;
    std::uint8_t rawTMEM = 0;
    std::uint8_t valid = 0;
};

// A new record is all zero except for its two null rectangles; origins of 2048 mean none.
struct DrawCall {
    // True when both texture-rectangle steps are exactly one texel per pixel, either way.
    bool isUnitTexRectScale() const;

    std::int32_t callIndex = 0;
    std::uint16_t minWorldMatrix = 0;
    std::uint16_t maxWorldMatrix = 0;
    std::int32_t triangleCount = 0;
    FixedRect rect;
    std::int16_t rectDsdx = 0;  // s5.10
    std::int16_t rectDtdy = 0;
    std::uint16_t rectLeftOrigin = 0;
    std::uint16_t rectRightOrigin = 0;
    FixedRect scissor;
    std::uint16_t scissorLeftOrigin = 0;
    std::uint16_t scissorRightOrigin = 0;
    std::uint32_t ccL = 0;
    std::uint32_t ccH = 0;
    std::uint32_t omL = 0;
    std::uint32_t omH = 0;
    float primColor[4] = {};
    float primLOD[2] = {};
    float primDepth[2] = {};
    float envColor[4] = {};
    float fogColor[4] = {};
    float blendColor[4] = {};
    float keyCenter[4] = {};
    float keyScale[4] = {};
    std::int32_t convertK[8] = {};
    std::uint32_t fillColor = 0;
    std::uint32_t tileIndex = 0;
    std::uint32_t tileCount = 0;
    std::uint32_t loadIndex = 0;
    std::uint32_t loadCount = 0;
    std::uint8_t rectMode = 0;
    std::uint8_t scissorMode = 0;
    std::uint8_t textureEnabled = 0;
    std::uint8_t firstTile = 0;
    std::uint8_t lodTileCount = 0;
    std::uint8_t microcodeFlag = 0;
    std::uint32_t geometryMode = 0;
    std::uint32_t microcodeWord = 0;
    std::uint32_t cullMask = 0;
    std::uint32_t smoothShadingMask = 0;
    std::uint8_t vertexRectMode = 0;
    std::uint32_t extendedVertex = 0;
    std::uint32_t extendedRDPFlags = 0;
    Material material;
    std::uint32_t attributesChanged = 0;
    RenderParams renderParams;
    std::uint32_t rawIndexStart = 0;
    std::uint32_t faceIndicesStart = 0;
    std::uint8_t interpolationEnabled = 0;
    // The debugger's tint over the call, packed 0xRRGGBBAA; 0 draws none.
    std::uint32_t highlightColor = 0;
};

}  // namespace Lumora
