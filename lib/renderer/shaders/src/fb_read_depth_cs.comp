#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Writes a depth target back to RDRAM as 16-bit console depth values. With MULTISAMPLED
// defined the target is multisampled and sample 0 is written.

#include "console_pixels.glsl"
#include "fb_common_constants.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1, r32ui) uniform writeonly uimageBuffer gOutput;
#ifdef MULTISAMPLED
layout(set = 1, binding = 0) uniform texture2DMS gInput;
#else
layout(set = 1, binding = 0) uniform texture2D gInput;
#endif

void main() {
    const uvec2 thread = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(thread, resolution))) return;
    const uvec2 p = offset + thread;
    const uint i = p.y * resolution.x + p.x;
    const float depth = clamp(texelFetch(gInput, ivec2(p), 0).r, 0.0, 1.0);
    const uint z = encodeDepth(depth);
    imageStore(gOutput, int(i), uvec4(((z << 8) & 0xFF00u) | ((z >> 8) & 0xFFu)));
}
