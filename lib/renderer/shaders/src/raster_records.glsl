// The per-draw records of the raster pipelines, as frame building writes them.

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
layout(set = 0, binding = 5, std430) readonly buffer InstanceRenderIndices { RenderIndices instanceRenderIndices[]; };
layout(set = 0, binding = 6, std430) readonly buffer DynamicRenderParamsBuffer { RenderParams DynamicRenderParams[]; };

layout(set = 3, binding = 0) uniform FramebufferParamsBlock {
    vec2 resolution;
    vec2 resolutionScale;
    float horizontalMisalignment;
} FbParams;

const uint FLAG_CLIP_SPACE_POSITIONS = 1u;
const uint FLAG_SMOOTH_SHADING = 8u;
const uint OTHER_MODE_L_PRIMITIVE_DEPTH = 4u;
const uint CYCLE_TYPE_COPY = 2u;

uint cycleTypeOf(RenderParams params) { return (params.omH >> 20) & 3u; }
