/*
 * Plain structs of four-byte floats and integers whose sizes are pinned by a static_assert after
 * each one, so any field added, removed or resized breaks the build until the matching shader
 * layout is updated too.
 */
#pragma once
// The records of the draw data that shaders read: their byte layouts are fixed.

#include <cstdint>

namespace Lumora {

// Each three-float vector is padded to four floats: 2 × 16 = 32 bytes.
struct RSPViewport {
    float scale[3] = {};
    float scalePad = 0.0f;
    float translate[3] = {};
    float translatePad = 0.0f;
};
static_assert(sizeof(RSPViewport) == 32);

struct RSPFog {
    float mul = 0.0f;
    float offset = 0.0f;
};
static_assert(sizeof(RSPFog) == 8);

// Each three-float group is completed by a four-byte integer: 3 × 16 = 48 bytes.
struct RSPLight {
    float posDir[3] = {};
    std::uint32_t kc = 0;
    float col[3] = {};
    std::uint32_t kl = 0;
    float colc[3] = {};
    std::uint32_t kq = 0;
};
static_assert(sizeof(RSPLight) == 48);

struct RSPLookAt {
    float x[3] = {};
    float xPad = 0.0f;
    float y[3] = {};
    float yPad = 0.0f;
};
static_assert(sizeof(RSPLookAt) == 32);

// The fields sum to 36 four-byte values (8 + 12 + 8 + 8), so 36 × 4 = 144 bytes.
struct RDPParams {
    float primColor[4] = {};
    float primLOD[2] = {};    // fraction, minimum level
    float primDepth[2] = {};  // z, delta z
    float envColor[4] = {};
    float fogColor[4] = {};
    float blendColor[4] = {};
    float keyCenter[3] = {};
    float keyCenterPad = 0.0f;
    float keyScale[3] = {};
    float keyScalePad = 0.0f;
    std::int32_t convertK[6] = {};
    std::int32_t convertKPad[2] = {};
};
static_assert(sizeof(RDPParams) == 144);

// Sixteen four-byte fields, so 16 × 4 = 64 bytes.
struct RDPTile {
    std::int32_t fmt = 0;
    std::int32_t siz = 0;
    std::int32_t stride = 0;
    std::int32_t address = 0;
    std::int32_t palette = 0;
    std::int32_t masks = 0;
    std::int32_t maskt = 0;
    float shifts = 0.0f;
    float shiftt = 0.0f;
    float uls = 0.0f;
    float ult = 0.0f;
    float lrs = 0.0f;
    float lrt = 0.0f;
    std::int32_t cms = 0;
    std::int32_t cmt = 0;
    std::uint32_t nativeSampler = 0;  // 0 when the tile cannot use a native sampler
};
static_assert(sizeof(RDPTile) == 64);

// The trailing pad brings the fields to 16 four-byte values: 64 bytes.
struct GPUTile {
    float ulScale[2] = {};
    float tcScale[2] = {};
    std::uint32_t texelShift[2] = {};
    std::uint32_t texelMask[2] = {};
    float textureDimensions[3] = {};
    std::uint32_t textureIndex = 0;
    std::uint32_t flags = 0;
    std::uint32_t drawSlot = 0;
    std::uint32_t pad[2] = {};
};
static_assert(sizeof(GPUTile) == 64);

}  // namespace Lumora
