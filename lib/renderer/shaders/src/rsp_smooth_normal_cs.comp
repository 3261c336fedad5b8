#version 450
// Smoothed normals: each corner of a triangle gets the normalised sum of the face normals
// of every corner of the range that lies within distance 1 of it with the same colour.

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(push_constant) uniform RSPSmoothNormalCB {
    uint indexStart;
    uint indexCount;
};

layout(set = 0, binding = 1, std430) readonly buffer SrcWorldPos { vec4 srcWorldPos[]; };
layout(set = 0, binding = 2, std430) readonly buffer SrcCol { uint srcCol[]; };
layout(set = 0, binding = 3, std430) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 4, std430) writeonly buffer DstWorldNorm { vec4 dstWorldNorm[]; };

uint corner(uint triangle, uint k) {
    return srcFaceIndices[indexStart + 3u * triangle + k];
}

vec3 faceNormal(uint triangle) {
    const vec3 p0 = srcWorldPos[corner(triangle, 0u)].xyz;
    const vec3 p1 = srcWorldPos[corner(triangle, 1u)].xyz;
    const vec3 p2 = srcWorldPos[corner(triangle, 2u)].xyz;
    return normalize(cross(p1 - p0, p2 - p0));
}

vec3 smoothedNormal(uint vertex) {
    const vec3 p = srcWorldPos[vertex].xyz;
    const uint colour = srcCol[vertex];
    vec3 sum = vec3(0.0);
    for (uint j = 0u; j < indexCount / 3u; ++j) {
        for (uint k = 0u; k < 3u; ++k) {
            const uint other = corner(j, k);
            const vec3 d = srcWorldPos[other].xyz - p;
            if (dot(d, d) <= 1.0 && srcCol[other] == colour) sum += faceNormal(j);
        }
    }
    return normalize(sum);
}

void main() {
    const uint t = gl_GlobalInvocationID.x;
    const bool hasTriangle = 3u * t < indexCount;
    vec3 normals[3];
    if (hasTriangle) {
        for (uint k = 0u; k < 3u; ++k) normals[k] = smoothedNormal(corner(t, k));
    }
    memoryBarrierBuffer();
    barrier();
    if (hasTriangle) {
        for (uint k = 0u; k < 3u; ++k) dstWorldNorm[corner(t, k)] = vec4(normals[k], 1.0);
    }
}
