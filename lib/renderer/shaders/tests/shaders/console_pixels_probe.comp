#version 450
#extension GL_GOOGLE_include_directive : require
// Runs the console pixel encodings of the renderer's shaders on one probe per thread.

#include "console_pixels.glsl"

layout(local_size_x = 1) in;

struct Probe {
    vec4 colour;
    uint dither;
    uint usesHDR;
    float depth;
    uint depthBits;
    uint packed;
    uint encoded;
    float decoded;
    uint unused;
};

layout(set = 0, binding = 0) buffer Probes {
    Probe probes[];
};

void main() {
    Probe probe = probes[gl_GlobalInvocationID.x];
    probe.packed = packRGBA5551(probe.colour, probe.dither, probe.usesHDR != 0u);
    probe.encoded = encodeDepth(probe.depth);
    probe.decoded = decodeDepth(probe.depthBits);
    probes[gl_GlobalInvocationID.x] = probe;
}
