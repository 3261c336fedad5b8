#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Draws the detected framebuffer changes into the targets: the changed colour, or with
// DEPTH defined the changed depth under a colour of zero. Unchanged texels are discarded.

layout(push_constant) uniform FbChangesDrawCommonCB {
    uvec2 Resolution;
};

#ifdef DEPTH
layout(set = 0, binding = 2) uniform texture2D gDepth;
#else
layout(set = 0, binding = 1) uniform texture2D gColor;
#endif
layout(set = 0, binding = 3) uniform utexture2D gBoolean;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColour;

void main() {
    const ivec2 texel = ivec2(uv * vec2(Resolution));
    if (texelFetch(gBoolean, texel, 0).r == 0u) discard;
#ifdef DEPTH
    outColour = vec4(0.0);
    gl_FragDepth = texelFetch(gDepth, texel, 0).r;
#else
    outColour = texelFetch(gColor, texel, 0);
#endif
}
