#version 450
#extension GL_GOOGLE_include_directive : require
// The video-interface output with sharpened texel coordinates: texels stay flat in their
// middle and blend only across about one screen pixel at their edges.

#include "video_interface_common.glsl"

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColour;

void main() {
    const vec2 q = uv * videoResolution;
    const vec2 edge = floor(q + 0.5);
    const vec2 sharpened = clamp(edge + (q - edge) / fwidth(q), edge - 0.5, edge + 0.5);
    outColour = videoOutput(sharpened / textureResolution);
}
