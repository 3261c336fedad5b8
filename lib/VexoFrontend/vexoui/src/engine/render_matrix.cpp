/*
 * Helpers for 4x4 float matrices stored row by row: identity, product, and a projection that
 * scales pixel sizes to the -1..1 range.
 */
#include "vexoui/engine/render_interface.hpp"

namespace vexoui::engine {

Matrix4 identity_matrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// out[row][column] is the sum over k of a[row][k] * b[k][column], stored at row * 4 + column.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[row * 4 + k] * b[k * 4 + column];
            out[row * 4 + column] = sum;
        }
    return out;
}

Matrix4 projection_matrix(int width, int height) {
    // Zero or negative sizes become 1 to avoid dividing by zero. y is scaled by -2/h, which flips
    // it, and the offsets -1 and 1 sit in the last row.
    float w = width > 0 ? static_cast<float>(width) : 1.f, h = height > 0 ? static_cast<float>(height) : 1.f;
    return {2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, 0.0001f, 0, -1, 1, 0, 1};
}

}  // namespace vexoui::engine
