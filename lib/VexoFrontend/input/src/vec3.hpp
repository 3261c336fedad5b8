/*
 * Inline operators and helpers that work on each component and take Vec3 by value, so no argument
 * is ever changed.
 */
#pragma once
// Three-float vector arithmetic for the motion sensors.

#include <cmath>

#include "vexoinput/motion.hpp"

namespace vexoinput {

inline constexpr float pi = 3.1415927f;

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// Dividing by zero gives infinite or NaN components; normalized checks the length first to avoid
// this.
inline Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float length_squared(Vec3 a) { return dot(a, a); }
inline float length(Vec3 a) { return std::sqrt(length_squared(a)); }
// A zero vector stays zero.
inline Vec3 normalized(Vec3 a) {
    const float size = length(a);
    return size > 0.0f ? a / size : a;
}
// The comparison is exact, so a vector with tiny components does not count as zero.
inline bool is_zero(Vec3 a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }

}  // namespace vexoinput
