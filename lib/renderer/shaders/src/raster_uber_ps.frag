#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_control_flow_attributes : require
#extension GL_EXT_samplerless_texture_functions : require
// The ubershader's pixel stage, the raster pixel function: depth limits and the decal test,
// texture sampling, the colour combiner, alpha compare, coverage and the blender's colour
// and factor. Target 0 takes the colour with the coverage in alpha, target 1 the factor for
// second-source blending.

// The specialised builds unroll every loop, since the specialiser reads no loop phis.
#ifdef SPECIALIZED
#define RASTER_UNROLL [[unroll]]
#else
#define RASTER_UNROLL
#endif

#include "raster_params.glsl"
#include "raster_records.glsl"
#include "raster_textures.glsl"
#include "tmem_decode.glsl"
#include "raster_sampling.glsl"
#include "raster_combiner.glsl"
#include "raster_blender.glsl"
#include "tea.glsl"
#ifdef SPECIALIZED
#include "raster_state_constants.glsl"
#endif

#ifdef MULTISAMPLED
layout(set = 3, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 3, binding = 2) uniform texture2D gBackgroundDepth;
#endif

layout(location = 0) in vec2 inTexcoord;
layout(location = 1) in vec4 inSmoothColor;
#ifdef NO_FLAT_COLOR
#define inFlatColor inSmoothColor
#else
layout(location = 2) flat in vec4 inFlatColor;
#endif

layout(location = 0, index = 0) out vec4 outColor;
layout(location = 0, index = 1) out vec4 outBlendFactor;

const float DEPTH_LIMIT_SCREEN = 0.998046875;

float backgroundDepth(ivec2 pixel, uint flags) {
#ifdef MULTISAMPLED
    const int MAX_SAMPLES = 8;
    const int count = 1 << int(flags >> 30);
    float sum = 0.0;
    RASTER_UNROLL for (int i = 0; i < MAX_SAMPLES; ++i) {
        if (i < count) sum += texelFetch(gBackgroundDepth, pixel, i).r;
    }
    return sum / float(count);
#else
    return texelFetch(gBackgroundDepth, pixel, 0).r;
#endif
}

// The exponent of the console's depth format: the leading one bits of the 18-bit depth.
int depthExponent(float depth) {
    const uint zeros = ~uint(roundEven(depth * 262143.0)) & 0x3FFFFu;
    const int leadingOnes = zeros == 0u ? 18 : 17 - findMSB(zeros);
    return clamp(leadingOnes, 0, 7);
}

bool failsDecal(RenderParams params, RDPParams rdp, float z, float dzScreen, ivec2 pixel) {
    const float dz = (params.omL & OTHER_MODE_L_PRIMITIVE_DEPTH) != 0u ? rdp.primDepth.y : dzScreen * FbParams.resolutionScale.y;
    const float bg = backgroundDepth(pixel, params.flags);
    const int e = depthExponent(bg);
    const float zc = (params.flags & FLAG_DEPTH_CLIP_OFF) != 0u ? max(z, 0.0) : z;
    return abs(zc - bg) > max(0.0005 / exp2(float(min(e, 3))), dz);
}

struct LevelOfDetail {
    float fraction;
    uint tile0;
    uint tile1;
};

LevelOfDetail levelOfDetail(RenderParams params, RDPParams rdp, uint tileCount, vec2 dx, vec2 dy) {
    if ((params.omH & OTHER_MODE_H_TEXTURE_LOD) == 0u) return LevelOfDetail(1.0, 0u, 1u);
    const vec2 largest = max(abs(dx), abs(dy));
    float l = max(largest.x, largest.y);
    if ((params.flags & FLAG_NATIVE_LOD) == 0u) l *= FbParams.resolutionScale.y;
    const bool sharpen = (params.omH & OTHER_MODE_H_SHARPEN) != 0u;
    const bool detail = (params.omH & OTHER_MODE_H_DETAIL) != 0u;
    if (sharpen || detail) l = max(l, rdp.primLOD.y);
    // A zero footprint has a level of minus infinity; any level below the first tile acts the same.
    const int tb = int(max(floor(log2(l)), -64.0));
    float fraction = l / exp2(float(max(tb, 0))) - 1.0;
    if (sharpen && l < 1.0) fraction = l - 1.0;
    const int last = int(max(tileCount, 1u)) - 1;
    int tile;
    if (detail) {
        tile = tb + 1;
        if (fraction < 0.0) fraction = l;
    } else {
        tile = tb;
        if (tb >= last) fraction = 1.0;
    }
    if (sharpen || detail) {
        tile = max(tile, 0);
    } else {
        fraction = max(fraction, 0.0);
    }
    return LevelOfDetail(fraction, uint(clamp(tile, 0, last)), uint(clamp(tile + 1, 0, last)));
}

void main() {
    const RenderIndices draw = instanceRenderIndices[RasterParams.renderIndex];
    const uint instance = draw.instanceIndex;
#ifdef SPECIALIZED
    const RenderParams params = specializedRenderParams();
#else
    const RenderParams params = DynamicRenderParams[instance];
#endif
    const RDPParams rdp = instanceRDPParams[instance];
    const uint cycle = cycleTypeOf(params);
    const uint flags = params.flags;
    const float z = gl_FragCoord.z;
    const ivec2 pixel = ivec2(floor(gl_FragCoord.xy));

    // Every derivative is taken before the first discard.
    const float dzScreen = abs(dFdx(z)) + abs(dFdy(z));
    PixelFootprint px;
    px.uv = inTexcoord;
    px.dx = dFdx(inTexcoord);
    px.dy = dFdy(inTexcoord);
    const float r = FbParams.resolutionScale.y;
    px.snappedUV = (flags & FLAG_NO_PIXEL_SNAP) != 0u
                       ? inTexcoord
                       : inTexcoord - vec2(remainderOf(float(pixel.x) + FbParams.horizontalMisalignment, r),
                                           remainderOf(float(pixel.y), r)) *
                                          vec2(px.dx.x, px.dy.y);

    if (cycle != CYCLE_TYPE_COPY && (flags & FLAG_CULL_FRONT) != 0u && gl_FrontFacing) discard;
    const vec4 shade = (flags & FLAG_SMOOTH_SHADING) != 0u ? inSmoothColor : vec4(inFlatColor.rgb, inSmoothColor.a);
    const float limit = ((flags & FLAG_CLIP_SPACE_POSITIONS) == 0u && (params.omL & OTHER_MODE_L_PRIMITIVE_DEPTH) == 0u) ? DEPTH_LIMIT_SCREEN : 1.0;
    if (z > limit || ((flags & FLAG_DEPTH_CLIP_OFF) == 0u && z < 0.0)) discard;
    if (((params.omL >> 10) & 3u) == 3u && failsDecal(params, rdp, z, dzScreen, pixel)) discard;

    const LevelOfDetail lod = levelOfDetail(params, rdp, draw.rdpTileCount, px.dx, px.dy);
    const float scaleA = (flags & FLAG_HIGH_PRECISION) != 0u ? 65535.0 : 255.0;
    vec4 texels[2] = {vec4(0.0, 0.0, 0.0, 1.0), vec4(0.0, 0.0, 0.0, 1.0)};
    RASTER_UNROLL for (uint which = 0u; which < 2u; ++which) {
        if ((flags & (FLAG_TEXTURE0 << which)) != 0u) {
            const uint tile = which == 0u || cycle == CYCLE_TYPE_ONE ? lod.tile0 : lod.tile1;
            texels[which] = sampleTexture(params, draw, which, tile, px, scaleA);
        }
    }

    const uint seed = teaRounds(FrParams.frameCount, instance * uint(pixel.y) * uint(pixel.x)).x;
    const uint s1 = 1664525u * seed + 1013904223u;
    const uint s2 = 1664525u * s1 + 1013904223u;
    const float ditherThreshold = float(s2 & 0xFFFFFFu) / 16777216.0;

    CombinerInputs inputs;
    inputs.texel0 = texels[0];
    inputs.texel1 = texels[1];
    inputs.prim = rdp.primColor;
    inputs.shade = shade;
    inputs.env = rdp.envColor;
    inputs.keyCenter = rdp.keyCenter;
    inputs.keyScale = rdp.keyScale;
    inputs.lodFraction = lod.fraction;
    inputs.primLodFraction = rdp.primLOD.x;
    inputs.noise = float(s1 & 0xFFFFFFu) / 16777216.0;
    inputs.k4 = float(rdp.convertK[4]) / 255.0;
    inputs.k5 = float(rdp.convertK[5]) / 255.0;
    const CombinerResult combined = combine(inputs, cycle, params.ccL, params.ccH);

    const uint alphaCompare = params.omL & 3u;
    if (alphaCompare == 1u && combined.compareAlpha < rdp.blendColor.a) discard;
    if (alphaCompare == 3u && combined.compareAlpha < ditherThreshold) discard;

    const float cvg = 8.0 / scaleA * ((params.omL & 0x1000u) != 0u ? combined.colour.a : 1.0);
    if (cvg < 1.0 / scaleA) discard;

    const BlenderInputs blenderInputs =
        BlenderInputs(combined.colour.rgb, combined.colour.a, shade.a, rdp.blendColor, rdp.fogColor);
    const Blend blend = resolveBlender(blenderInputs, cycle, params.omL, (flags >> 5) & 3u);
    outBlendFactor = vec4(1.0, 1.0, 1.0, blenderReadsMemory(cycle, params.omL) ? blend.k : 1.0);

    float alpha;
    switch ((params.omL >> 8) & 3u) {
    case 0u: alpha = min(cvg, 7.0 / scaleA); break;
    case 1u: alpha = cvg; break;
    case 2u: alpha = 7.0 / scaleA; break;
    default: alpha = 0.0; break;
    }
    vec4 colour = vec4(blend.res, alpha);
    if (draw.highlightColor != 0u) {
        const vec4 highlight = vec4(uvec4(draw.highlightColor >> 24, draw.highlightColor >> 16,
                                          draw.highlightColor >> 8, draw.highlightColor) & 0xFFu) / 255.0;
        colour = mix(colour, highlight, highlight.a);
    }
    if (FrParams.viewUbershaders != 0u) colour.rgb = mix(colour.rgb, vec3(1.0, 0.0, 0.0), 0.5);
    outColor = colour;
}
