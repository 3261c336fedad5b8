/*
 * Row-major 4×4 float matrix helpers in the row-vector convention, where a point is multiplied on
 * the left (p × M). A product, point transform and general inverse by 2 × 2 minors sit beside
 * predicates for affine, identity and view-projection matrices. decomposeViewProjection splits a
 * combined matrix into a view matrix and a perspective projection whose product reproduces the
 * input's projective column, falling back to identity and the input itself when the split yields
 * NaN.
 */
#include <cmath>

#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora::Math {

// Row r of a against column c of b, so transforming by the result equals transforming by a and
// then by b.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
        }
    }
    return out;
}

// Treats p as a row vector; output component c is p dotted with column c of m.
Vector4 transform(const Vector4& p, const Matrix4& m) {
    Vector4 out{};
    for (std::size_t c = 0; c < 4; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + p[3] * m[3][c];
    return out;
}

// A singular matrix gives a zero determinant, so the division yields infinities or NaN rather than
// an error.
Matrix4 inverse(const Matrix4& m) {
    // 2 × 2 minors of the upper and lower row pairs.
    const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    // The determinant is the signed sum of products of complementary upper and lower minors.
    const float inv = 1.0f / (s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);

    Matrix4 out{};
    out[0][0] = (m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3) * inv;
    out[0][1] = (-m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3) * inv;
    out[0][2] = (m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3) * inv;
    out[0][3] = (-m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3) * inv;
    out[1][0] = (-m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1) * inv;
    out[1][1] = (m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1) * inv;
    out[1][2] = (-m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1) * inv;
    out[1][3] = (m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1) * inv;
    out[2][0] = (m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0) * inv;
    out[2][1] = (-m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0) * inv;
    out[2][2] = (m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0) * inv;
    out[2][3] = (-m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0) * inv;
    out[3][0] = (-m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0) * inv;
    out[3][1] = (m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0) * inv;
    out[3][2] = (-m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0) * inv;
    out[3][3] = (m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0) * inv;
    return out;
}

// In the row-vector convention the last column must be (0, 0, 0, 1) for w to stay 1.
bool isAffine(const Matrix4& m) { return m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f; }

// Exact float comparison with no tolerance.
bool isIdentity(const Matrix4& m) { return m == identityMatrix(); }

// True only when m[3][3] is neither near 0 nor near 1; for example 0.5 is true, while 0 and 1 are
// false.
bool isViewProjection(const Matrix4& m) {
    return std::fabs(m[3][3]) >= 1e-6f && std::fabs(1.0f - m[3][3]) >= 1e-6f;
}

void decomposeViewProjection(const Matrix4& m, Matrix4& view, Matrix4& projection) {
    view = identityMatrix();
    projection = identityMatrix();
    projection[2][3] = -1.0f;
    projection[3][3] = 0.0f;
    // With projection[2][3] = -1, clip w is minus view z, so view column 2 must be the negated w
    // column of m.
    for (std::size_t r = 0; r < 4; ++r) view[r][2] = -m[r][3];

    // The row with the largest |m[k][3]| gives the largest divisor for l; if all are zero, 0/0
    // gives NaN and the fallback below is taken.
    std::size_t k = std::fabs(m[1][3]) > std::fabs(m[0][3]) ? 1 : 0;
    if (std::fabs(m[2][3]) > std::fabs(m[k][3])) k = 2;
    const float l = m[k][2] / view[k][2];
    projection[2][2] = l;
    // Chosen so row 3 of view × projection gives m[3][2] exactly.
    projection[3][2] = m[3][2] - l * view[3][2];

    // Lengths of the upper three entries of columns 0 and 1 become the projection scales, and the
    // view columns are divided by them.
    const float sx = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0] + m[2][0] * m[2][0]);
    const float sy = std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1] + m[2][1] * m[2][1]);
    projection[0][0] = sx;
    projection[1][1] = sy;
    for (std::size_t r = 0; r < 4; ++r) {
        view[r][0] = m[r][0] / sx;
        view[r][1] = m[r][1] / sy;
    }

    const auto hasNaN = [](const Matrix4& x) {
        for (const auto& row : x) {
            for (float v : row) {
                if (std::isnan(v)) return true;
            }
        }
        return false;
    };
    // The fallback keeps view × projection equal to m.
    if (hasNaN(view) || hasNaN(projection)) {
        view = identityMatrix();
        projection = m;
    }
}

}  // namespace Lumora::Math
