#version 450
#extension GL_GOOGLE_include_directive : require
// The RSP's per-vertex work: transform to the screen, fog, texture-coordinate generation
// and lighting, with positions and texture coordinates blended toward the previous frame.

#include "rsp_transforms.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(push_constant) uniform RSPProcessCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};

struct RSPViewport {
    vec3 scale;
    float scalePad;
    vec3 translate;
    float translatePad;
};
struct RSPFog {
    float mul;
    float offset;
};
struct RSPLight {
    vec3 posDir;
    uint kc;
    vec3 col;
    uint kl;
    vec3 colc;
    uint kq;
};
struct RSPLookAt {
    vec3 x;
    float xPad;
    vec3 y;
    float yPad;
};

layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcTc;
layout(set = 0, binding = 4) uniform textureBuffer srcTcVel;
layout(set = 0, binding = 5) uniform utextureBuffer srcCol;
layout(set = 0, binding = 6) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 7) uniform utextureBuffer srcViewProjIndices;
layout(set = 0, binding = 8) uniform utextureBuffer srcWorldIndices;
layout(set = 0, binding = 9) uniform utextureBuffer srcFogIndices;
layout(set = 0, binding = 10) uniform utextureBuffer srcLightIndices;
layout(set = 0, binding = 11) uniform utextureBuffer srcLightCounts;
layout(set = 0, binding = 12) uniform utextureBuffer srcLookAtIndices;
layout(set = 0, binding = 13, std430) readonly buffer Viewports { RSPViewport rspViewportVector[]; };
layout(set = 0, binding = 14, std430) readonly buffer Fogs { RSPFog rspFogVector[]; };
layout(set = 0, binding = 15, std430) readonly buffer Lights { RSPLight rspLightVector[]; };
layout(set = 0, binding = 16, std430) readonly buffer LookAts { RSPLookAt rspLookAtVector[]; };
layout(set = 0, binding = 17, std430) readonly buffer ViewProjTransforms { Transform viewProjTransforms[]; };
layout(set = 0, binding = 18, std430) readonly buffer WorldTransforms { Transform worldTransforms[]; };
layout(set = 0, binding = 19, std430) writeonly buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 20, std430) writeonly buffer DstTc { vec2 dstTc[]; };
layout(set = 0, binding = 21, std430) writeonly buffer DstCol { vec4 dstCol[]; };

const float NORMAL_SCALE = 1.0 / 127.0;
const float ACOS_SCALE = 1024.0 / 3.14159265358979;
// Slightly above 1, so that an attenuation of exactly 1 passes unchanged.
const float ATTENUATION_WRAP = 1.0000009536743164;  // the float 0x3F800008
const float SMALLEST_W = 1e-6;

vec3 element3(textureBuffer elements, uint v) {
    const int i = int(3u * v);
    return vec3(texelFetch(elements, i).r, texelFetch(elements, i + 1).r, texelFetch(elements, i + 2).r);
}

vec2 element2(textureBuffer elements, uint v) {
    const int i = int(2u * v);
    return vec2(texelFetch(elements, i).r, texelFetch(elements, i + 1).r);
}

uint indexOf(utextureBuffer elements, uint v) {
    return texelFetch(elements, int(v)).r;
}

// The floating-point remainder with the sign of the dividend.
float remainder(float x, float y) {
    return x - y * trunc(x / y);
}

vec2 generatedCoordinate(vec2 tc, vec3 normal, uint look, Transform world) {
    const RSPLookAt lookAt = rspLookAtVector[look >> 2];
    const vec3 x = normalizeOrKeep(transformDirection(lookAt.x, world));
    const vec3 y = normalizeOrKeep(transformDirection(lookAt.y, world));
    const vec2 d = clamp(vec2(dot(normal, x), dot(normal, y)), -1.0, 1.0);
    const vec2 g = (look & 2u) == 0u ? (d + 1.0) * 512.0 : acos(-d) * ACOS_SCALE;
    return tc * (1.0 / 65536.0) * g;
}

vec3 pointLight(RSPLight light, vec3 position, vec3 normal, Transform world) {
    const vec3 worldPosition = transformPoint(position, world).xyz;
    const vec3 delta = light.posDir - worldPosition;
    const float distance = sqrt(delta.x * delta.x + delta.y * delta.y + 2.0 * delta.z * delta.z);
    const vec3 towards = distance > 0.0 ? delta / distance : delta;
    const vec3 direction = transformDirection(towards, world);
    const float intensity = clamp(4.0 * dot(normal, direction), 0.0, 1.0);
    const float x = 0.5 + float(light.kc) / 16.0 + float(light.kl) / 32768.0 * distance +
                    float(light.kq) / 524288.0 * distance * distance;
    const float attenuation = remainder(1.0 / x, ATTENUATION_WRAP);
    return light.col * intensity * attenuation;
}

vec3 litColour(uint lightStart, uint lightCount, vec3 position, vec3 normal, Transform world) {
    const uint last = lightStart + lightCount - 1u;
    vec3 sum = rspLightVector[last].col;
    for (uint i = lightStart; i < last; ++i) {
        const RSPLight light = rspLightVector[i];
        if (light.kc == 0u) {
            const vec3 direction = normalizeOrKeep(transformDirection(light.posDir, world));
            sum += light.col * max(dot(normal, direction), 0.0);
        } else {
            sum += pointLight(light, position, normal, world);
        }
    }
    return min(sum, vec3(1.0));
}

void main() {
    const uint t = gl_GlobalInvocationID.x;
    if (t >= vertexCount) return;
    const uint v = vertexStart + t;
    const vec3 position = element3(srcPos, v);
    const vec3 velocity = element3(srcVel, v);
    const int c = int(4u * v);
    const vec4 colour = vec4(texelFetch(srcCol, c).r, texelFetch(srcCol, c + 1).r, texelFetch(srcCol, c + 2).r,
                             texelFetch(srcCol, c + 3).r);
    const vec3 normal = vec3(texelFetch(srcNorm, c).r, texelFetch(srcNorm, c + 1).r, texelFetch(srcNorm, c + 2).r) *
                        NORMAL_SCALE;
    const uint vp = indexOf(srcViewProjIndices, v);
    const Transform world = worldTransforms[indexOf(srcWorldIndices, v)];
    const uint fog = indexOf(srcFogIndices, v);
    const uint lightCount = indexOf(srcLightCounts, v);
    const uint look = indexOf(srcLookAtIndices, v);
    const float k = 1.0 - curFrameWeight;

    const vec4 clip = transformPoint(position - velocity * k, multiply(world, viewProjTransforms[vp]));

    float alpha = colour.a / 255.0;
    if (fog > 0u) {
        const RSPFog f = rspFogVector[fog - 1u];
        alpha = clamp(fma(max(clip.z, 0.0) / clip.w, f.mul, f.offset) / 255.0, 0.0, 1.0);
    }

    const vec2 tc = element2(srcTc, v);
    const vec2 coordinate = (look & 1u) == 0u ? tc - element2(srcTcVel, v) * k
                                              : generatedCoordinate(tc, normal, look, world);

    const vec3 rgb = lightCount == 0u
                         ? colour.rgb / 255.0
                         : litColour(indexOf(srcLightIndices, v), lightCount, position, normal, world);

    const float w = clip.w == 0.0 ? SMALLEST_W : clip.w;
    const RSPViewport viewport = rspViewportVector[vp];
    const vec3 screen = fma(vec3(clip.x / w, clip.y / -w, clip.z / w), viewport.scale, viewport.translate);
    dstPos[v] = vec4(screen, w);
    dstTc[v] = coordinate;
    dstCol[v] = vec4(rgb, alpha);
}
