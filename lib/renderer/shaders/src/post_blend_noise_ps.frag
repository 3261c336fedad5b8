#version 450
#extension GL_GOOGLE_include_directive : require
// Dither noise added to or taken from the target after a draw. The same frame, draw and
// pixel always give the same noise. One of ADD, SUBTRACT or SUBTRACT_ONLY is defined: the
// add pass followed by the subtract pass moves a channel by -q/2 to q/2, the subtract-only
// pass by -q to 0.

#include "raster_params.glsl"
#include "tea.glsl"

// The draw's vertex stage runs again for the noise, so that it covers the very same pixels;
// what it writes is declared here and left unread.
layout(location = 0) in vec2 inTexcoord;
layout(location = 1) in vec4 inSmoothColor;
layout(location = 2) flat in vec4 inFlatColor;

layout(location = 0) out vec4 outColour;

void main() {
    const uvec2 pixel = uvec2(floor(gl_FragCoord.xy));
    uint state = teaRounds(FrParams.frameCount, RasterParams.renderIndex * (pixel.y * 65536u + pixel.x)).x;
    vec3 noise;
    for (int channel = 0; channel < 3; ++channel) {
        state = 1664525u * state + 1013904223u;
        noise[channel] = float(state & 0xFFFFFFu) / 16777216.0;
    }
    const float q = FrParams.ditherNoiseStrength * 7.0 / 255.0;
    noise *= q;
#if defined(ADD)
    outColour = vec4(max(noise - q * 0.5, 0.0), 0.0);
#elif defined(SUBTRACT)
    outColour = vec4(max(q * 0.5 - noise, 0.0), 0.0);
#else
    outColour = vec4(max(q - noise, 0.0), 0.0);
#endif
}
