// Node matrices the pose tests expect, worked out in double precision from quaternions and
// positions, independently of the routines under test.
#pragma once

#include <array>

namespace routines_test::pose_reference {

using Matrix = std::array<std::array<double, 4>, 4>;
using Quat = std::array<double, 4>;  // x, y, z, w

inline Quat quat_product(const Quat& a, const Quat& b) {
    return {
        a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// A node's local matrix for row vectors: row i is axis i carried by v -> q v q*, row 3 the
// node's position.
inline Matrix local_matrix(const Quat& q, const std::array<double, 3>& p) {
    Matrix m{};
    const Quat conjugate{-q[0], -q[1], -q[2], q[3]};
    for (int i = 0; i < 3; ++i) {
        Quat axis{0, 0, 0, 0};
        axis[i] = 1;
        const Quat image = quat_product(quat_product(q, axis), conjugate);
        m[i] = {image[0], image[1], image[2], 0};
    }
    m[3] = {p[0], p[1], p[2], 1};
    return m;
}

// The child's matrix in its parent's space carried into the parent's frame: a x b.
inline Matrix chain(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = i == 3 ? b[3][j] : 0.0;
            for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
            out[i][j] = s;
        }
    return out;
}

}  // namespace routines_test::pose_reference
