#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_control_flow_attributes : require
// The ubershader's vertex stage: screen pixels or clip coordinates to the draw's clip space,
// with the primitive depth where the draw asks for it.

// The specialised builds unroll every loop, since the specialiser reads no loop phis.
#ifdef SPECIALIZED
#define RASTER_UNROLL [[unroll]]
#else
#define RASTER_UNROLL
#endif

#include "raster_params.glsl"
#include "raster_records.glsl"
#ifdef SPECIALIZED
#include "raster_state_constants.glsl"
#endif

layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec2 inTexCoord;
layout(location = 2) in vec4 inColour;

layout(location = 0) out vec2 outTexCoord;
layout(location = 1) out vec4 outSmoothColour;
#ifndef NO_FLAT_COLOR
layout(location = 2) flat out vec4 outFlatColour;
#endif

void main() {
    const uint instance = instanceRenderIndices[RasterParams.renderIndex].instanceIndex;
#ifdef SPECIALIZED
    const RenderParams params = specializedRenderParams();
#else
    const RenderParams params = DynamicRenderParams[instance];
#endif
    vec4 p = inPosition;
    if ((params.flags & FLAG_CLIP_SPACE_POSITIONS) == 0u) {
        const vec2 halfResolution = FbParams.resolution * 0.5;
        p.xy = (p.xy - halfResolution) / vec2(halfResolution.x, -halfResolution.y);
        p.xyz *= p.w;
    }
    p.xy = p.xy * RasterParams.screenScale + RasterParams.screenOffset * p.w;
    if (cycleTypeOf(params) != CYCLE_TYPE_COPY && (params.omL & OTHER_MODE_L_PRIMITIVE_DEPTH) != 0u) {
        p.z = instanceRDPParams[instance].primDepth.x * p.w;
    }
    gl_Position = vec4(p.x, -p.y, p.z, p.w);
    outTexCoord = inTexCoord;
    outSmoothColour = inColour;
#ifndef NO_FLAT_COLOR
    outFlatColour = inColour;
#endif
}
