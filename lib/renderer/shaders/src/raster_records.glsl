// The per-draw records of the raster pipelines, as frame building writes them: the
// per-instance and per-tile records of set 0 and the framebuffer record of set 3.

struct RDPParams {
    vec4 primColor;
    vec2 primLOD;
    vec2 primDepth;
    vec4 envColor;
    vec4 fogColor;
    vec4 blendColor;
    vec3 keyCenter;
    float keyCenterPad;
    vec3 keyScale;
    float keyScalePad;
    int convertK[6];
    int convertKPad[2];
};

struct RDPTile {
    int fmt;
    int siz;
    int stride;
    int address;
    int palette;
    int masks;
    int maskt;
    float shifts;
    float shiftt;
    float uls;
    float ult;
    float lrs;
    float lrt;
    int cms;
    int cmt;
    uint nativeSampler;
};

struct GPUTile {
    vec2 ulScale;
    vec2 tcScale;
    uvec2 texelShift;
    uvec2 texelMask;
    vec3 textureDimensions;
    uint textureIndex;
    uint flags;
    uint drawSlot;
    uint pad[2];
};

struct RenderIndices {
    uint instanceIndex;
    uint faceIndicesStart;
    uint rdpTileIndex;
    uint rdpTileCount;
    uint highlightColor;
};

struct RenderParams {
    uint ccL;
    uint ccH;
    uint omL;
    uint omH;
    uint flags;
};

layout(set = 0, binding = 2, std430) readonly buffer InstanceRDPParams { RDPParams instanceRDPParams[]; };
layout(set = 0, binding = 3, std430) readonly buffer RDPTilesBuffer { RDPTile RDPTiles[]; };
layout(set = 0, binding = 4, std430) readonly buffer GPUTilesBuffer { GPUTile GPUTiles[]; };
layout(set = 0, binding = 5, std430) readonly buffer InstanceRenderIndices { RenderIndices instanceRenderIndices[]; };
layout(set = 0, binding = 6, std430) readonly buffer DynamicRenderParamsBuffer { RenderParams DynamicRenderParams[]; };

layout(set = 3, binding = 0) uniform FramebufferParamsBlock {
    vec2 resolution;
    vec2 resolutionScale;
    float horizontalMisalignment;
} FbParams;

// Description flags.
const uint FLAG_CLIP_SPACE_POSITIONS = 1u << 0;
const uint FLAG_DEPTH_CLIP_OFF = 1u << 1;
const uint FLAG_CULL_FRONT = 1u << 2;
const uint FLAG_SMOOTH_SHADING = 1u << 3;
const uint FLAG_BILINEAR = 1u << 4;
const uint FLAG_TILE_SAMPLERS = 1u << 7;
const uint FLAG_TMEM_DECODE = 1u << 8;
const uint FLAG_TEXTURE0 = 1u << 17;
const uint FLAG_TEXTURE1 = 1u << 18;
const uint FLAG_NO_PIXEL_SNAP = 1u << 27;
const uint FLAG_NATIVE_LOD = 1u << 28;
const uint FLAG_HIGH_PRECISION = 1u << 29;

// Other modes.
const uint CYCLE_TYPE_ONE = 0u;
const uint CYCLE_TYPE_TWO = 1u;
const uint CYCLE_TYPE_COPY = 2u;
const uint CYCLE_TYPE_FILL = 3u;
const uint OTHER_MODE_L_PRIMITIVE_DEPTH = 1u << 2;
const uint OTHER_MODE_H_TEXTURE_PERSPECTIVE = 0x80000u;
const uint OTHER_MODE_H_SHARPEN = 0x20000u;
const uint OTHER_MODE_H_DETAIL = 0x40000u;
const uint OTHER_MODE_H_TEXTURE_LOD = 0x10000u;

uint cycleTypeOf(RenderParams params) { return (params.omH >> 20) & 3u; }
