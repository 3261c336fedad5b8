#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Downsamples by averaging ResolutionScale texels per output pixel, starting Misalignment
// texels off; reads beyond the input clamp to its edges. Pixels past the output need no
// test: stores outside an image have no effect.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant) uniform BoxFilterCB {
    ivec2 Resolution;
    ivec2 ResolutionScale;
    ivec2 Misalignment;
};

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2, OUTPUT_FORMAT) uniform writeonly image2D gOutput;

void main() {
    const ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < ResolutionScale.x; ++i) {
        for (int j = 0; j < ResolutionScale.y; ++j) {
            const ivec2 texel = clamp(pixel * ResolutionScale + ivec2(i, j) + Misalignment, ivec2(0), Resolution - 1);
            sum += texelFetch(gInput, texel, 0);
        }
    }
    imageStore(gOutput, pixel, sum / float(ResolutionScale.x * ResolutionScale.y));
}
