#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Adds the luminance of each pixel of HDRTexture to a 64-bin histogram: bin 0 for black,
// bins 1 to 63 over the range from minLuminance.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant) uniform LuminanceHistogramCB {
    uint inputWidth;
    uint inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
};

layout(set = 0, binding = 1) uniform texture2D HDRTexture;
layout(set = 0, binding = 2, std430) buffer Histogram { uint LuminanceHistogram[]; };

shared uint groupBins[64];

uint binOf(vec3 colour) {
    const float luminance = dot(colour, vec3(0.2126, 0.7152, 0.0722));
    if (luminance < 1e-6) return 0u;
    return uint(clamp((luminance - minLuminance) * oneOverLuminanceRange, 0.0, 1.0) * 62.0 + 1.0);
}

void main() {
    const uint l = gl_LocalInvocationIndex;
    groupBins[l] = 0u;
    barrier();
    const uvec2 pixel = gl_GlobalInvocationID.xy;
    if (pixel.x < inputWidth && pixel.y < inputHeight) {
        atomicAdd(groupBins[binOf(texelFetch(HDRTexture, ivec2(pixel), 0).rgb)], 1u);
    }
    barrier();
    atomicAdd(LuminanceHistogram[l], groupBins[l]);
}
