#version 450
// Averages the luminance histogram (leaving out the black pixels of bin 0) and moves the
// stored luminance toward it over timeDelta with the time constant tau.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant) uniform HistogramAverageCB {
    uint pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
};

layout(set = 0, binding = 1, std430) readonly buffer Histogram { uint LuminanceHistogram[]; };
layout(set = 0, binding = 2, r32f) uniform image2D LuminanceOutput;

shared uint weightedCounts[64];

void main() {
    const uint l = gl_LocalInvocationIndex;
    const uint count = LuminanceHistogram[l];
    weightedCounts[l] = count * l;
    barrier();
    for (uint s = 32u; s > 0u; s >>= 1) {
        if (l < s) weightedCounts[l] += weightedCounts[l + s];
        barrier();
    }
    if (l != 0u) return;
    // In floats: a bin 0 holding more than pixelCount must not wrap the divisor around.
    const float mean = float(weightedCounts[0]) / max(float(pixelCount) - float(count), 1.0);
    const float target = (mean - 1.0) * (1.0 / 62.0) * luminanceRange + minLuminance;
    float previous = imageLoad(LuminanceOutput, ivec2(0)).r;
    if (isinf(previous) || isnan(previous)) previous = 1.0;
    const float adapted = previous + (target - previous) * (1.0 - exp(-timeDelta * tau));
    imageStore(LuminanceOutput, ivec2(0), vec4(max(adapted, 1e-6)));
}
