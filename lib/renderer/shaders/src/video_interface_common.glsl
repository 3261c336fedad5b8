// The video image occupies the top-left part of the input texture; points beyond it are
// black, and samples stay half a texel inside it.

layout(push_constant) uniform VideoInterfaceCB {
    vec2 videoResolution;
    vec2 textureResolution;
    float gamma;
};

layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform sampler gSampler;

vec4 videoOutput(vec2 t) {
    const vec2 area = videoResolution / textureResolution;
    const float inside = all(lessThan(t, area)) ? 1.0 : 0.0;
    const vec2 halfTexel = 0.5 / textureResolution;
    const vec3 colour = textureLod(sampler2D(gInput, gSampler), clamp(t, halfTexel, area - halfTexel), 0.0).rgb;
    return vec4(pow(colour, vec3(gamma)) * inside, 1.0);
}
