#version 450
#extension GL_GOOGLE_include_directive : require
// World-space positions, normals and velocities of the RSP's vertices.

#include "rsp_transforms.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(push_constant) uniform RSPWorldCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};

layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 4) uniform utextureBuffer srcIndices;
layout(set = 0, binding = 5, std430) readonly buffer WorldMats { Transform worldMats[]; };
layout(set = 0, binding = 6, std430) readonly buffer InvTWorldMats { Transform invTWorldMats[]; };
layout(set = 0, binding = 7, std430) readonly buffer PrevWorldMats { Transform prevWorldMats[]; };
layout(set = 0, binding = 8, std430) writeonly buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 9, std430) writeonly buffer DstNorm { vec4 dstNorm[]; };
layout(set = 0, binding = 10, std430) writeonly buffer DstVel { vec4 dstVel[]; };

vec3 element3(textureBuffer elements, uint v) {
    const int i = int(3u * v);
    return vec3(texelFetch(elements, i).r, texelFetch(elements, i + 1).r, texelFetch(elements, i + 2).r);
}

void main() {
    const uint t = gl_GlobalInvocationID.x;
    if (t >= vertexCount) return;
    const uint v = vertexStart + t;
    const uint m = texelFetch(srcIndices, int(v)).r;
    const vec3 position = element3(srcPos, v);
    const vec3 velocity = element3(srcVel, v);

    const vec4 world = transformPoint(blendFrames(position, velocity, curFrameWeight), worldMats[m]);
    dstPos[v] = world;

    const int n = int(4u * v);
    const vec3 normal = vec3(texelFetch(srcNorm, n).r, texelFetch(srcNorm, n + 1).r, texelFetch(srcNorm, n + 2).r);
    if (all(equal(normal, vec3(0.0)))) {
        dstNorm[v] = vec4(0.0, 0.0, 0.0, 1.0);
    } else {
        const Transform inverse = invTWorldMats[m];
        const vec3 transformed = normal.x * inverse.rows[0].xyz + normal.y * inverse.rows[1].xyz +
                                 normal.z * inverse.rows[2].xyz;
        dstNorm[v] = vec4(normalizeOrKeep(transformed), 1.0);
    }

    const vec4 previous = transformPoint(blendFrames(position, velocity, prevFrameWeight), prevWorldMats[m]);
    dstVel[v] = world - previous;
}
