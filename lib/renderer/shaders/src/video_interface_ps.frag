#version 450
// Shows the view rectangle at the texture's top-left corner, sampled with the layout's
// sampler, raised to the VI's gamma exponent.

layout(push_constant) uniform VideoInterfaceConstants {
    vec2 viewSize;
    vec2 textureSize;
    float gamma;
} vi;

layout(set = 0, binding = 1) uniform texture2D image;
layout(set = 0, binding = 2) uniform sampler imageSampler;

layout(location = 0) in vec2 coordinate;
layout(location = 0) out vec4 outColour;

void main() {
    const vec2 texel = coordinate * vi.viewSize / vi.textureSize;
    const vec4 colour = texture(sampler2D(image, imageSampler), texel);
    outColour = vec4(pow(colour.rgb, vec3(vi.gamma)), 1.0);
}
