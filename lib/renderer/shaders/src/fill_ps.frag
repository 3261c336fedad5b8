#version 450
// Fills every covered pixel with the colour given in the push constants.

layout(push_constant) uniform FillConstants {
    vec4 colour;
} fill;

layout(location = 0) out vec4 outColour;

void main() {
    outColour = fill.colour;
}
