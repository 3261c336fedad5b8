#version 450
#extension GL_GOOGLE_include_directive : require
// The video-interface output through the layout's sampler, raised to the gamma exponent.

#include "video_interface_common.glsl"

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColour;

void main() {
    outColour = videoOutput(uv * videoResolution / textureResolution);
}
