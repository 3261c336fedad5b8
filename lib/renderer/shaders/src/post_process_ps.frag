#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Motion blur along the flow image, then exposure by the average luminance and tone
// mapping between the black and white points.

#define RT_PARAMS_BINDING 0
#include "raytracing_params.glsl"

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform texture2D gFlow;
layout(set = 0, binding = 3) uniform texture2D gLumaAvg;
layout(set = 0, binding = 4) uniform sampler gSampler;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColour;

vec3 inputAt(vec2 position) {
    return texture(sampler2D(gInput, gSampler), position).rgb;
}

vec4 blurredColour() {
    if (RtParams.motionBlurStrength > 0.0 && RtParams.motionBlurSamples > 0u) {
        const vec2 flow = texture(sampler2D(gFlow, gSampler), uv).xy / RtParams.resolution.xy;
        if (length(flow) > 1e-6) {
            const vec2 start = uv - flow * RtParams.motionBlurStrength * 0.5;
            const float step = RtParams.motionBlurStrength / float(RtParams.motionBlurSamples);
            vec3 sum = vec3(0.0);
            for (uint i = 0u; i < RtParams.motionBlurSamples; ++i) {
                sum += inputAt(clamp(start + flow * float(i) * step, 0.0, 1.0));
            }
            return vec4(sum / float(RtParams.motionBlurSamples), 1.0);
        }
    }
    return vec4(inputAt(uv), 1.0);
}

void main() {
    const vec4 colour = max(blurredColour(), vec4(0.0));
    const float exposure = RtParams.tonemapExposure / texelFetch(gLumaAvg, ivec2(0), 0).r;
    const vec3 mapped = (colour.rgb * exposure - RtParams.tonemapBlack) / (RtParams.tonemapWhite - RtParams.tonemapBlack);
    outColour = clamp(vec4(mapped, colour.a), 0.0, 1.0);
}
