#version 450
// Resamples gInput to OutputResolution from four nearest samples around each output pixel.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant) uniform BicubicCB {
    uvec2 InputResolution;
    uvec2 OutputResolution;
};

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform writeonly image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

const float NEAR_OFFSET = 17.0 / 44.0;
const float FAR_OFFSET = 1.5 - 0.25;
const float WEIGHT = 11.0 / 12.0;

vec4 sampleAt(vec2 position, vec2 resolution) {
    return textureLod(sampler2D(gInput, gSampler), position / resolution, 0.0);
}

vec4 blend(vec4 p, vec4 q) {
    return p * (1.0 - WEIGHT) + q * WEIGHT;
}

void main() {
    const uvec2 pixel = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(pixel, OutputResolution))) return;
    const vec2 resolution = vec2(OutputResolution);
    const vec2 a = vec2(pixel) - 0.5 + NEAR_OFFSET;
    const vec2 b = vec2(pixel) + FAR_OFFSET;
    const vec4 s00 = sampleAt(vec2(a.x, a.y), resolution);
    const vec4 s10 = sampleAt(vec2(b.x, a.y), resolution);
    const vec4 s01 = sampleAt(vec2(a.x, b.y), resolution);
    const vec4 s11 = sampleAt(vec2(b.x, b.y), resolution);
    imageStore(gOutput, ivec2(pixel), blend(blend(s11, s01), blend(s10, s00)));
}
