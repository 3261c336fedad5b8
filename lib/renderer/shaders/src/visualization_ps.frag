#version 450
#extension GL_GOOGLE_include_directive : require
// Shows one of the ray tracer's images, chosen by visualizationMode, over the target. The
// images are four 32-bit floats per texel, one float for the masks and the depth, and one
// signed integer for the instance ids.

#define RT_PARAMS_BINDING 25
#include "raytracing_params.glsl"
#include "tea.glsl"

layout(set = 0, binding = 46, rgba32f) uniform readonly image2D gShadingPosition;
layout(set = 0, binding = 47, rgba32f) uniform readonly image2D gShadingNormal;
layout(set = 0, binding = 48, rgba32f) uniform readonly image2D gShadingSpecular;
layout(set = 0, binding = 49, rgba32f) uniform readonly image2D gDiffuse;
layout(set = 0, binding = 50, r32i) uniform readonly iimage2D gInstanceId;
layout(set = 0, binding = 51, rgba32f) uniform readonly image2D gDirectLightAccum;
layout(set = 0, binding = 52, rgba32f) uniform readonly image2D gIndirectLightAccum;
layout(set = 0, binding = 53, rgba32f) uniform readonly image2D gReflection;
layout(set = 0, binding = 54, rgba32f) uniform readonly image2D gRefraction;
layout(set = 0, binding = 55, rgba32f) uniform readonly image2D gTransparent;
layout(set = 0, binding = 56, rgba32f) uniform readonly image2D gFlow;
layout(set = 0, binding = 57, r32f) uniform readonly image2D gReactiveMask;
layout(set = 0, binding = 58, r32f) uniform readonly image2D gLockMask;
layout(set = 0, binding = 60, r32f) uniform readonly image2D gDepth;
layout(set = 0, binding = 65, rgba32f) uniform readonly image2D gFilteredDirectLight;
layout(set = 0, binding = 66, rgba32f) uniform readonly image2D gFilteredIndirectLight;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColour;

float nextChannel(inout uint state) {
    state = 1664525u * state + 1013904223u;
    return float(state & 0xFFFFFFu) / 16777216.0;
}

vec4 instanceColour(ivec2 q) {
    const int id = imageLoad(gInstanceId, q).r;
    if (id < 0) return vec4(0.0);
    uint state = teaRounds(uint(id), 0u).y;
    const float r = nextChannel(state);
    const float g = nextChannel(state);
    const float b = nextChannel(state);
    return vec4(r, g, b, 1.0);
}

float distanceToSegment(vec2 p, vec2 a, vec2 b) {
    const vec2 ab = b - a;
    const float lengthSquared = dot(ab, ab);
    const float t = lengthSquared > 0.0 ? clamp(dot(p - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
    return length(p - (a + ab * t));
}

vec4 motionArrows() {
    const vec2 p = uv * RtParams.resolution.xy;
    const vec2 centre = floor(p / 32.0) * 32.0 + 16.0;
    const vec2 flow = imageLoad(gFlow, ivec2(roundEven(centre))).xy;
    return distanceToSegment(p, centre, centre + flow) < 1.0 ? vec4(1.0) : vec4(0.0);
}

vec4 gammaOf(vec4 colour) {
    return vec4(pow(colour.rgb, vec3(GAMMA_EXPONENT)), 1.0);
}

vec4 grey(float value) {
    return vec4(vec3(value), 1.0);
}

void main() {
    const ivec2 q = ivec2(uvec2(uv * RtParams.resolution.xy));
    switch (RtParams.visualizationMode) {
    case 1: outColour = vec4(imageLoad(gShadingPosition, q).rgb, 1.0); break;
    case 2: outColour = vec4((imageLoad(gShadingNormal, q).xyz + 1.0) * 0.5, 1.0); break;
    case 3: outColour = vec4(imageLoad(gShadingSpecular, q).rgb, 1.0); break;
    case 4: outColour = gammaOf(imageLoad(gDiffuse, q)); break;
    case 5: outColour = instanceColour(q); break;
    case 6: outColour = gammaOf(imageLoad(gDirectLightAccum, q)); break;
    case 7: outColour = gammaOf(imageLoad(gFilteredDirectLight, q)); break;
    case 8: outColour = gammaOf(imageLoad(gIndirectLightAccum, q)); break;
    case 9: outColour = gammaOf(imageLoad(gFilteredIndirectLight, q)); break;
    case 10: outColour = vec4(imageLoad(gReflection, q).rgb, 1.0); break;
    case 11: outColour = vec4(imageLoad(gRefraction, q).rgb, 1.0); break;
    case 12: outColour = vec4(imageLoad(gTransparent, q).rgb, 1.0); break;
    case 13: outColour = motionArrows(); break;
    case 14: outColour = grey(imageLoad(gReactiveMask, q).r); break;
    case 15: outColour = grey(imageLoad(gLockMask, q).r); break;
    case 16: outColour = grey(imageLoad(gDepth, q).r); break;
    default: outColour = vec4(0.5, 0.5, 0.5, 1.0); break;
    }
}
