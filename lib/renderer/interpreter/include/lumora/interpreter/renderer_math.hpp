#pragma once
// Numeric helpers of the RSP, frame interpolation and the inspector's free camera.
// Matrices are 4 × 4 floats row by row, used with row vectors (the fourth row holds the
// translation). "Three rows" is a 3 × 3 matrix kept as three rows of four floats whose
// fourth lane is unused.

#include <array>
#include <cstdint>

namespace Lumora {

struct FixedMatrix;

using Matrix4 = std::array<std::array<float, 4>, 4>;
using Rows3 = std::array<std::array<float, 4>, 3>;
using Vector4 = std::array<float, 4>;

namespace Math {

// element (r, c) = ((integer << 16) | fraction) / 65536, the integer half signed.
void fixedToFloatMatrix(const FixedMatrix& fixed, float out[16]);
// Replaces the integer half (setMatrixInteger) or the fraction half (setMatrixFraction) of
// one element's 16.16 value.
void setMatrixInteger(Matrix4& m, std::uint32_t row, std::uint32_t column, std::int32_t value);
void setMatrixFraction(Matrix4& m, std::uint32_t row, std::uint32_t column, std::uint32_t value);

Matrix4 identityMatrix();
// a × b, which applies a first.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
// The inverse by cofactors; a singular matrix gives infinities or NaN.
Matrix4 inverse(const Matrix4& m);
// The row vector p × m.
Vector4 transform(const Vector4& p, const Matrix4& m);
// Exact comparisons: the fourth column is (0, 0, 0, 1).
bool isAffine(const Matrix4& m);
bool isIdentity(const Matrix4& m);
// m33 is neither 0 nor 1: a camera matrix times a perspective.
bool isViewProjection(const Matrix4& m);
// Estimates the view and perspective factors of a view-projection; a NaN anywhere gives the
// identity view and m as the projection.
void decomposeViewProjection(const Matrix4& m, Matrix4& view, Matrix4& projection);
Matrix4 translationMatrix(const Vector4& v);
Rows3 rotationY(float angle);
Rows3 rotationX(float angle);
Rows3 upperLeft3x3(const Matrix4& m);
Rows3 normalizeRows(const Rows3& rows);
float trace3x3(const Rows3& rows);
float matrixDistance(const Matrix4& a, const Matrix4& b);

struct Point2 {
    float x = 0.0f;
    float y = 0.0f;
};
// (u, v): u the weight of q, v the weight of r, for the point d in the triangle p, q, r.
Point2 barycentric(Point2 d, Point2 p, Point2 q, Point2 r);

Matrix4 lerpMatrix(const Matrix4& a, const Matrix4& b, float t);
// b with the chosen parts moved towards it from a: rotation (the upper 3 × 3), position
// (row 3, lanes 0 to 2), perspective (lane 3 of every row).
Matrix4 lerpMatrixParts(const Matrix4& a, const Matrix4& b, bool position, bool rotation, bool perspective, float t);

}  // namespace Math

namespace Camera {

// Parameters of a perspective matrix p, each kept at or above a small minimum (a NaN
// quotient passes through).
float nearPlane(const Matrix4& p);
float farPlane(const Matrix4& p);
// Vertical, in radians.
float fieldOfView(const Matrix4& p);

}  // namespace Camera

namespace Random {

// Advances the linear congruential state and returns a float in [0, 1).
float next(std::int32_t& state);

}  // namespace Random

}  // namespace Lumora
