#version 450
// Like the plain video-interface pass, but bilinear filtering is kept to the one output
// pixel at each texel edge, so upscaled texels stay sharp without uneven widths.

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
    const vec2 texel = coordinate * vi.viewSize;
    const vec2 texelsPerPixel = max(fwidth(texel), vec2(1e-6));
    const vec2 whole = floor(texel);
    const vec2 edge = clamp((texel - whole - 0.5) / texelsPerPixel + 0.5, 0.0, 1.0);
    const vec4 colour = texture(sampler2D(image, imageSampler), (whole + edge) / vi.textureSize);
    outColour = vec4(pow(colour.rgb, vec3(vi.gamma)), 1.0);
}
