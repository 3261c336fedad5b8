#version 450
// Two textures, a sampler and a constant buffer in one set, addressed by flat index.
layout(set = 0, binding = 0) uniform texture2D textures[2];
layout(set = 0, binding = 1) uniform sampler pointSampler;
layout(set = 0, binding = 2) uniform Tint {
    vec4 tint;
};
layout(location = 0) out vec4 outColor;
void main() { outColor = texture(sampler2D(textures[1], pointSampler), vec2(0.5)) * tint; }
