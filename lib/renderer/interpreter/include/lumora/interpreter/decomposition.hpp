#pragma once
// A matrix taken apart into translation, rotation, scale, skew and perspective (the
// unmatrix method), and the interpolation of two such decompositions.

#include <cstdint>

#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora::Math {

struct Decomposition {
    Decomposition() = default;
    // All fields zero, then valid = decompose(m, *this).
    explicit Decomposition(const Matrix4& m);

    Vector4 rotation{};  // quaternion x, y, z, w
    Vector4 scale{};
    Vector4 skew{};
    Vector4 translation{};
    Vector4 perspective{};
    std::uint8_t flipped = 0;
    std::uint8_t valid = 0;
};

// False when m[3][3] is (nearly) zero. A matrix with a negative determinant comes back with
// `flipped` set and negative scales.
bool decompose(const Matrix4& m, Decomposition& out);

struct InterpolatedParts {
    bool position = false;
    bool rotation = false;
    bool scale = false;
    bool skew = false;
    bool perspective = false;
    // Spherical rather than normalised linear blending of the rotations.
    bool angleCorrected = false;
};

// Each part moves from a towards b by t where its flag is set and is b's otherwise.
Decomposition interpolateDecompositions(const Decomposition& a, const Decomposition& b, float t,
                                        const InterpolatedParts& parts);

}  // namespace Lumora::Math
