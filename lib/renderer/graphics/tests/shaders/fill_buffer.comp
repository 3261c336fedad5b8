#version 450
layout(local_size_x = 64) in;
layout(constant_id = 0) const uint scale = 1;
layout(push_constant) uniform Push {
    uint base;
} push;
layout(set = 0, binding = 0) buffer Values {
    uint values[];
};
void main() {
    uint i = gl_GlobalInvocationID.x;
    values[i] = i * scale + push.base;
}
