#version 450
// Combines the lighting layers of the ray-traced path into one gamma-encoded image.

layout(set = 0, binding = 0) uniform sampler gSampler;
layout(set = 0, binding = 2) uniform texture2D gDiffuse;
layout(set = 0, binding = 3) uniform texture2D gDirectLight;
layout(set = 0, binding = 4) uniform texture2D gIndirectLight;
layout(set = 0, binding = 5) uniform texture2D gReflection;
layout(set = 0, binding = 6) uniform texture2D gRefraction;
layout(set = 0, binding = 7) uniform texture2D gTransparent;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColour;

const float GAMMA_EXPONENT = 1.0 / 2.2;

vec3 rgbAt(texture2D image) {
    return texture(sampler2D(image, gSampler), uv).rgb;
}

void main() {
    const vec4 diffuse = texture(sampler2D(gDiffuse, gSampler), uv);
    const vec3 unlit = pow(diffuse.rgb, vec3(GAMMA_EXPONENT));
    if (diffuse.a <= 1e-6) {
        outColour = vec4(unlit, 1.0);
        return;
    }
    const vec3 lit = pow(diffuse.rgb * (rgbAt(gDirectLight) + rgbAt(gIndirectLight)), vec3(GAMMA_EXPONENT));
    const vec3 layered = unlit * (1.0 - diffuse.a) + lit * diffuse.a + rgbAt(gReflection) + rgbAt(gRefraction) +
                         rgbAt(gTransparent);
    outColour = vec4(layered, 1.0);
}
