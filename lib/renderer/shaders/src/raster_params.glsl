// The push constants of every raster pipeline and the frame's record in set 0.

layout(push_constant) uniform RasterParamsBlock {
    uint renderIndex;
    uint padding0;
    uint padding1;
    uint padding2;
    vec2 screenScale;
    vec2 screenOffset;
} RasterParams;

layout(set = 0, binding = 1) uniform FrameParamsBlock {
    uint frameCount;
    uint viewUbershaders;
    float ditherNoiseStrength;
} FrParams;
