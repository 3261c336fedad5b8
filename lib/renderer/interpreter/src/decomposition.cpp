/*
 * Splits a 4×4 matrix into perspective, translation, scale, skew, a rotation quaternion and a
 * reflection flag, and blends two such splits part by part. decompose divides by the matrix's w
 * and solves for perspective. It then orthonormalizes the three upper rows by Gram–Schmidt,
 * keeping lengths as scale and projections as skew, and turns the remaining rotation rows into a
 * quaternion. interpolateDecompositions lerps each enabled part and otherwise takes b's value.
 * Rotation uses a normalized lerp whose weight can be angle-corrected with polynomial acos and
 * sin.
 */
#include "lumora/interpreter/decomposition.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace Lumora::Math {
namespace {

// The threshold below which w and the perspective entries count as zero.
constexpr float epsilon = 0x1p-23f;
constexpr float pi = std::numbers::pi_v<float>;

// Our matrices and GLM's share one memory layout: GLM's column i is our row i.
glm::mat4 toGlm(const Matrix4& m) {
    return glm::make_mat4(m[0].data());
}

Vector4 toVector(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }

// The rotation angle of two quaternions from their dot product, by a polynomial.
float approximateAcos(float k) {
    // Valid for k in [-1, 1]; the caller clamps. It works on |k| and uses acos(-x) = pi - acos(x)
    // for negative k. k = 0 gives 1.5707964 × 1, about pi/2, and k = 1 gives 0.
    const float y = std::fabs(k);
    const float p = ((((-0.0043601324f * y + 0.019467467f) * y - 0.045130268f) * y + 0.08797309f) * y - 0.21453293f) * y +
                    1.5707964f;
    const float angle = p * std::sqrt(1.0f - y);
    return k < 0.0f ? pi - angle : angle;
}

float approximateSin(float y) {
    // The angle is reduced to [-pi, pi], then reflected into [-pi/2, pi/2] with sin(pi - y) =
    // sin(y) before the odd polynomial; 3pi/4 becomes pi/4.
    y -= 2.0f * pi * std::nearbyint(y / (2.0f * pi));
    if (y < -pi / 2.0f) y = -pi - y;
    if (y > pi / 2.0f) y = pi - y;
    const float y2 = y * y;
    return y * (y2 * (y2 * (y2 * -0.00018447748f + 0.008310938f) - 0.16665578f) + 1.0f);
}

Vector4 lerpLanes(const Vector4& a, const Vector4& b, float t, bool moves) {
    // A part that is not interpolated takes b's value, not a's.
    if (!moves) return b;
    Vector4 out{};
    for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
    return out;
}

Vector4 interpolateRotation(const Vector4& qa, const Vector4& qb, float t, bool angleCorrected) {
    float d = 0.0f;
    for (int i = 0; i < 4; ++i) d += qa[i] * qb[i];
    Vector4 u = qb;
    // A non-positive or NaN dot product flips qb, since q and -q are the same rotation; this keeps
    // the shorter arc.
    if (!(d > 0.0f)) {
        for (float& lane : u) lane = -lane;
    }
    float s = t;
    if (angleCorrected) {
        float k = 0.0f;
        for (int i = 0; i < 4; ++i) k += qa[i] * u[i];
        const float theta = approximateAcos(std::clamp(k, -1.0f, 1.0f));
        const float sinTheta = approximateSin(theta);
        // Equal rotations (θ = 0) keep s = t. For θ = pi/2 and t = 0.5, s becomes sin(pi/4), about
        // 0.707.
        if (sinTheta != 0.0f) s = approximateSin(t * theta) / sinTheta;
    }
    Vector4 q{};
    float lengthSquared = 0.0f;
    for (int i = 0; i < 4; ++i) {
        q[i] = qa[i] + s * (u[i] - qa[i]);
        lengthSquared += q[i] * q[i];
    }
    const float length = std::sqrt(lengthSquared);
    // Normalizing restores the unit length that the linear blend loses.
    for (float& lane : q) lane /= length;
    return q;
}

}  // namespace

// decompose returns false only before writing anything, so a failed Decomposition keeps the fields
// it had before the call.
Decomposition::Decomposition(const Matrix4& m) { valid = decompose(m, *this) ? 1 : 0; }

bool decompose(const Matrix4& m, Decomposition& out) {
    glm::mat4 local = toGlm(m);
    if (std::fabs(local[3][3]) < epsilon) return false;
    const float w = local[3][3];
    for (int i = 0; i < 4; ++i) {
        // Dividing by w sets local[3][3] to 1; a w of -1 negates every entry.
        for (int j = 0; j < 4; ++j) local[i][j] /= w;
    }

    // Perspective is present when any of our rows 0-2 has a nonzero last lane. It is solved by
    // multiplying that column by the inverse transpose of the matrix with those lanes cleared.
    if (std::fabs(local[0][3]) >= epsilon || std::fabs(local[1][3]) >= epsilon || std::fabs(local[2][3]) >= epsilon) {
        glm::mat4 withoutPerspective = local;
        for (int i = 0; i < 3; ++i) withoutPerspective[i][3] = 0.0f;
        withoutPerspective[3][3] = 1.0f;
        const glm::vec4 rightHandSide(local[0][3], local[1][3], local[2][3], local[3][3]);
        out.perspective = toVector(glm::transpose(glm::inverse(withoutPerspective)) * rightHandSide);
    } else {
        out.perspective = {0.0f, 0.0f, 0.0f, 1.0f};
    }

    // Translation is our row 3.
    out.translation = {local[3][0], local[3][1], local[3][2], 0.0f};

    // Gram–Schmidt on the upper rows: each skew is a row's projection onto the earlier normalized
    // rows, then divided by the row's own scale to make a ratio.
    glm::vec3 row[3];
    for (int i = 0; i < 3; ++i) row[i] = glm::vec3(local[i]);
    glm::vec3 scale;
    glm::vec3 skew;
    scale.x = glm::length(row[0]);
    row[0] /= scale.x;
    skew.z = glm::dot(row[0], row[1]);
    row[1] -= row[0] * skew.z;
    scale.y = glm::length(row[1]);
    row[1] /= scale.y;
    skew.z /= scale.y;
    skew.y = glm::dot(row[0], row[2]);
    row[2] -= row[0] * skew.y;
    skew.x = glm::dot(row[1], row[2]);
    row[2] -= row[1] * skew.x;
    scale.z = glm::length(row[2]);
    row[2] /= scale.z;
    skew.y /= scale.z;
    skew.x /= scale.z;

    // Example: diag(-2, 1, 1) gives unit rows with triple product -1, so flipped is 1. Scale
    // becomes (-2, -1, -1) and the rows become (1,0,0), (0,-1,0), (0,0,-1), a half turn about x.
    out.flipped = glm::dot(row[0], glm::cross(row[1], row[2])) < 0.0f ? 1 : 0;
    if (out.flipped != 0) {
        scale = -scale;
        for (glm::vec3& r : row) r = -r;
    }
    out.scale = {scale.x, scale.y, scale.z, 0.0f};
    out.skew = {skew.x, skew.y, skew.z, 0.0f};

    Vector4& q = out.rotation;
    const float trace = row[0].x + row[1].y + row[2].z;
    // Lanes 0-2 hold x, y, z and lane 3 holds w. The identity gives trace 3, root 2 and q = (0, 0,
    // 0, 1).
    if (trace > 0.0f) {
        float root = std::sqrt(trace + 1.0f);
        q[3] = 0.5f * root;
        root = 0.5f / root;
        q[0] = root * (row[1].z - row[2].y);
        q[1] = root * (row[2].x - row[0].z);
        q[2] = root * (row[0].y - row[1].x);
    } else {
        // Otherwise the largest diagonal element picks the lane computed by square root, which
        // keeps the root's argument away from zero.
        static constexpr int next[3] = {1, 2, 0};
        int i = 0;
        if (row[1].y > row[0].x) i = 1;
        if (row[2].z > row[i][i]) i = 2;
        const int j = next[i];
        const int k = next[j];
        float root = std::sqrt(row[i][i] - row[j][j] - row[k][k] + 1.0f);
        q[i] = 0.5f * root;
        root = 0.5f / root;
        q[j] = root * (row[i][j] + row[j][i]);
        q[k] = root * (row[i][k] + row[k][i]);
        q[3] = root * (row[j][k] - row[k][j]);
    }
    return true;
}

Decomposition interpolateDecompositions(const Decomposition& a, const Decomposition& b, float t,
                                        const InterpolatedParts& parts) {
    Decomposition r;
    r.translation = lerpLanes(a.translation, b.translation, t, parts.position);
    r.scale = lerpLanes(a.scale, b.scale, t, parts.scale);
    r.skew = lerpLanes(a.skew, b.skew, t, parts.skew);
    r.perspective = lerpLanes(a.perspective, b.perspective, t, parts.perspective);
    r.rotation = parts.rotation ? interpolateRotation(a.rotation, b.rotation, t, parts.angleCorrected) : b.rotation;
    // The result always has flipped 0 and valid 1, whatever a and b hold; a reflection in the
    // inputs remains only as the negative scales that decompose stored.
    r.flipped = 0;
    r.valid = 1;
    return r;
}

}  // namespace Lumora::Math
