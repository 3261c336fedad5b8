#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Filters a texture with four taps: the texel, its right and lower neighbours through the
// nearest clamping sampler, and its lower-right neighbour read directly, weighted by where
// the texel lies in the image.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant) uniform TextureCB {
    uvec2 TextureSize;
    vec2 TexelSize;
};

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform writeonly image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

vec4 weightsAt(uvec2 texel) {
    const uint lastX = TextureSize.x - 1u;
    const uint lastY = TextureSize.y - 1u;
    const uint x = texel.x;
    const uint y = texel.y;
    if (x > 0u && x < lastX && y > 0u && y < lastY) return vec4(0.519827, 0.201164, 0.201164, 0.077847);
    if (x == 0u && y == 0u) return vec4(0.37579, 0.237227, 0.237227, 0.149756);
    if (x == lastX && y == 0u) return vec4(0.613017, 0.0, 0.386983, 0.0);
    if (x == 0u && y == lastY) return vec4(0.613017, 0.386983, 0.0, 0.0);
    if (x == lastX && y == lastY) return vec4(1.0, 0.0, 0.0, 0.0);
    if (x == 0u) return vec4(0.441979, 0.27901, 0.171038, 0.107972);
    if (x == lastX) return vec4(0.72099, 0.0, 0.27901, 0.0);
    if (y == 0u) return vec4(0.441979, 0.171038, 0.27901, 0.107972);
    return vec4(0.72099, 0.27901, 0.0, 0.0);
}

void main() {
    const uvec2 texel = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(texel, TextureSize))) return;
    const vec2 position = vec2(texel);
    const vec4 t0 = textureLod(sampler2D(gInput, gSampler), (position + vec2(0.113017, 0.113017)) * TexelSize, 0.0);
    const vec4 t1 = textureLod(sampler2D(gInput, gSampler), (position + vec2(1.5, 0.113017)) * TexelSize, 0.0);
    const vec4 t2 = textureLod(sampler2D(gInput, gSampler), (position + vec2(0.113017, 1.5)) * TexelSize, 0.0);
    // On the last row or column this tap weighs 0; it is read clamped to the image.
    const vec4 t3 = texelFetch(gInput, ivec2(min(texel + 1u, TextureSize - 1u)), 0);
    const vec4 w = weightsAt(texel);
    imageStore(gOutput, ivec2(texel), mat4(t0, t1, t2, t3) * w);
}
