#version 450
// The inspector's UI pixels: the vertex colour times the bound texture (the font atlas or an
// image a window shows).

layout(set = 0, binding = 1) uniform texture2D gTexture;
layout(set = 0, binding = 2) uniform sampler gSampler;

layout(location = 0) in vec4 colour;
layout(location = 1) in vec2 uv;
layout(location = 0) out vec4 outColour;

void main() {
    outColour = colour * texture(sampler2D(gTexture, gSampler), uv);
}
