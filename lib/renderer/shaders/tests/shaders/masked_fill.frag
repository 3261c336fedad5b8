#version 450
// Writes the pushed colour and depth into the samples of the pushed mask only.

layout(push_constant) uniform MaskedFill {
    vec4 colour;
    float depth;
    uint sampleMask;
};

layout(location = 0) out vec4 outColour;

void main() {
    outColour = colour;
    gl_FragDepth = depth;
    gl_SampleMask[0] = int(sampleMask);
}
