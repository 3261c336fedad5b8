#version 450
// Clears the 64 bins of the luminance histogram: thread l of the group clears bin l, so
// one group clears them all whatever the dispatch size.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 0, std430) writeonly buffer Histogram { uint LuminanceHistogram[]; };

void main() {
    LuminanceHistogram[gl_LocalInvocationIndex] = 0u;
}
