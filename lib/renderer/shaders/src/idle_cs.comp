#version 450
// Does nothing: dispatched to keep the GPU busy.

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;

void main() {
}
