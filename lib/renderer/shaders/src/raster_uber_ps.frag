#version 450
#extension GL_GOOGLE_include_directive : require
// The ubershader's pixel stage in its least form: the shade colour of the draw, blended
// with the factor 1 (the colour replaces what the target holds).

#include "raster_params.glsl"
#include "raster_records.glsl"

layout(location = 0) in vec2 inTexCoord;
layout(location = 1) in vec4 inSmoothColour;
layout(location = 2) flat in vec4 inFlatColour;

layout(location = 0, index = 0) out vec4 outColour;
layout(location = 0, index = 1) out vec4 outBlendFactor;

void main() {
    const uint instance = instanceRenderIndices[RasterParams.renderIndex].instanceIndex;
    const RenderParams params = DynamicRenderParams[instance];
    const bool smoothShading = (params.flags & FLAG_SMOOTH_SHADING) != 0u;
    outColour = smoothShading ? inSmoothColour : vec4(inFlatColour.rgb, inSmoothColour.a);
    outBlendFactor = vec4(1.0);
}
