#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Tests one vertex against the background depth: when it is hidden or level with the
// background every triangle of the range collapses onto it, otherwise the range is copied.
// With MULTISAMPLED defined the background depth is multisampled and sample 0 is read.

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

layout(push_constant) uniform RSPVertexTestZCB {
    vec2 resolutionScale;
    uint vertexIndex;
    uint srcIndexStart;
    uint dstIndexStart;
    uint indexCount;
};

layout(set = 0, binding = 1, std430) readonly buffer ScreenPos { vec4 screenPos[]; };
layout(set = 0, binding = 2, std430) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 3, std430) writeonly buffer DstFaceIndices { uint dstFaceIndices[]; };
#ifdef MULTISAMPLED
layout(set = 1, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 1, binding = 2) uniform texture2D gBackgroundDepth;
#endif

void main() {
    const vec4 p = screenPos[vertexIndex];
    const ivec2 texel = ivec2(p.x * resolutionScale.x, p.y * resolutionScale.y);
    const float depth = texelFetch(gBackgroundDepth, texel, 0).r;
    const bool hidden = depth <= p.z;
    for (uint i = 0u; i < indexCount; ++i) {
        dstFaceIndices[dstIndexStart + i] = hidden ? vertexIndex : srcFaceIndices[srcIndexStart + i];
    }
}
