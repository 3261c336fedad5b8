#version 450
#extension GL_GOOGLE_include_directive : require
// The raster vertex function: screen pixels or clip coordinates to the clip space of the
// target, with the primitive depth where the draw asks for it.

#include "raster_records.glsl"

layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec2 inTexcoord;
layout(location = 2) in vec4 inColor;

layout(location = 0) out vec2 outTexcoord;
layout(location = 1) out vec4 outSmoothColor;
layout(location = 2) flat out vec4 outFlatColor;

void main() {
    const uint instance = instanceRenderIndices.items[raster.renderIndex].instanceIndex;
    const RenderParams params = dynamicRenderParams.items[instance];
    vec4 p = inPosition;
    if ((params.flags & FLAG_CLIP_SPACE) == 0u) {
        const vec2 resolution = FbParams.resolution;
        p.xy = (p.xy - resolution * 0.5) / vec2(resolution.x * 0.5, -resolution.y * 0.5);
        p.xyz *= p.w;
    }
    p.xy = p.xy * raster.screenScale + raster.screenOffset * p.w;
    if (cycleTypeOf(params) != CYCLE_COPY && (params.omL & OM_PRIMITIVE_DEPTH) != 0u) {
        p.z = instanceRDPParams.items[instance].primDepth.x * p.w;
    }
    gl_Position = vec4(p.x, -p.y, p.z, p.w);
    outTexcoord = inTexcoord;
    outSmoothColor = inColor;
    outFlatColor = inColor;
}
