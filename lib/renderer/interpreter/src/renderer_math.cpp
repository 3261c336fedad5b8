/*
 * Float and fixed-point helpers for the interpreter. They convert between 16.16 fixed-point bits
 * and floats for matrix elements, build basic matrices and rotations, interpolate, read camera
 * parameters back from a projection matrix, and run a linear congruential random generator.
 * setMatrixInteger and setMatrixFraction rewrite one 16-bit half of an element by round-tripping
 * it through its 16.16 bits.
 */
#include "lumora/interpreter/renderer_math.hpp"

#include <cmath>

#include "lumora/interpreter/rdram_view.hpp"

namespace Lumora {
namespace {

// The 16.16 value of a float element; int() truncates towards zero. A value beyond 32 bits
// keeps its low 32 bits, and a NaN gives 0, so that no conversion is undefined.
std::uint32_t fixedBits(float value) {
    const float scaled = value * 65536.0f;
    // The bound keeps the int64 cast defined, and the negated comparison also sends a NaN to 0.
    if (!(std::fabs(scaled) < 0x1p63f)) return 0;
    // Converting through int64 and then to uint32 keeps the low 32 bits: -1.5 scales to -98304 and
    // gives 0xFFFE8000.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
}
float fromFixedBits(std::uint32_t bits) { return static_cast<float>(static_cast<std::int32_t>(bits)) / 65536.0f; }

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Keeps value at or above minimum; a NaN fails the comparison and passes through.
float atLeast(float value, float minimum) { return value < minimum ? minimum : value; }

}  // namespace

namespace Math {

void fixedToFloatMatrix(const FixedMatrix& fixed, float out[16]) {
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t bits =
            (static_cast<std::uint32_t>(static_cast<std::uint16_t>(fixed.integer[i])) << 16) | fixed.fraction[i];
        out[i] = fromFixedBits(bits);
    }
}

void setMatrixInteger(Matrix4& m, std::uint32_t row, std::uint32_t column, std::int32_t value) {
    // Masking wraps the row and column into 0–3.
    float& element = m[row & 3][column & 3];
    // Only the low 16 bits of value survive the shift, and the old fraction is kept. For example,
    // 2.75 is 0x0002C000; an integer of -1 makes 0xFFFFC000, which reads back as -0.25.
    element = fromFixedBits((static_cast<std::uint32_t>(value) << 16) | (fixedBits(element) & 0xFFFF));
}

void setMatrixFraction(Matrix4& m, std::uint32_t row, std::uint32_t column, std::uint32_t value) {
    float& element = m[row & 3][column & 3];
    // Keeps the integer half and replaces the fraction, so 2.75 with a fraction of 0 becomes 2.0.
    element = fromFixedBits((fixedBits(element) & 0xFFFF0000u) | (value & 0xFFFF));
}

Matrix4 identityMatrix() {
    Matrix4 m{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1.0f;
    return m;
}

Matrix4 translationMatrix(const Vector4& v) {
    Matrix4 m = identityMatrix();
    // Translation sits in the last row, so points are row vectors multiplied on the left.
    m[3] = {v[0], v[1], v[2], 1.0f};
    return m;
}

Rows3 rotationY(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Rows3 rows carry a zero fourth lane.
    return {{{c, 0.0f, s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {-s, 0.0f, c, 0.0f}}};
}

Rows3 rotationX(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, c, -s, 0.0f}, {0.0f, s, c, 0.0f}}};
}

Rows3 upperLeft3x3(const Matrix4& m) {
    Rows3 rows{};
    for (int r = 0; r < 3; ++r) rows[r] = {m[r][0], m[r][1], m[r][2], 0.0f};
    return rows;
}

Rows3 normalizeRows(const Rows3& rows) {
    Rows3 out = rows;
    for (auto& row : out) {
        const float length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        // The length comes from the first three lanes only, and all four lanes are divided by it.
        for (float& lane : row) lane /= length;
    }
    return out;
}

float trace3x3(const Rows3& rows) { return rows[0][0] + rows[1][1] + rows[2][2]; }

float matrixDistance(const Matrix4& a, const Matrix4& b) {
    float sum = 0.0f;
    for (int r = 0; r < 4; ++r) {
        // Sums the absolute element differences, so equal matrices give 0.
        for (int c = 0; c < 4; ++c) sum += std::fabs(a[r][c] - b[r][c]);
    }
    return sum;
}

Point2 barycentric(Point2 d, Point2 p, Point2 q, Point2 r) {
    const auto area = [](Point2 x, Point2 y, Point2 z) { return (y.x - x.x) * (z.y - x.y) - (z.x - x.x) * (y.y - x.y); };
    const float whole = area(p, q, r);
    // Returns the weights of q and r as area ratios, and p's weight is one minus their sum. With p
    // (0,0), q (1,0), r (0,1) and d (0.25,0.5), the whole area is 1 and the result is (0.25, 0.5).
    return {area(p, d, r) / whole, area(p, q, d) / whole};
}

Matrix4 lerpMatrix(const Matrix4& a, const Matrix4& b, float t) {
    Matrix4 m{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m[r][c] = lerp(a[r][c], b[r][c], t);
    }
    return m;
}

Matrix4 lerpMatrixParts(const Matrix4& a, const Matrix4& b, bool position, bool rotation, bool perspective, float t) {
    // Parts not chosen keep b's values. Rotation covers columns 0–2 of rows 0–2, position covers
    // columns 0–2 of row 3, and perspective covers column 3 of every row.
    Matrix4 m = b;
    for (int r = 0; r < 4; ++r) {
        const bool moves = r < 3 ? rotation : position;
        for (int c = 0; c < 3; ++c) {
            if (moves) m[r][c] = lerp(a[r][c], b[r][c], t);
        }
        if (perspective) m[r][3] = lerp(a[r][3], b[r][3], t);
    }
    return m;
}

}  // namespace Math

namespace Camera {

// Each result is raised to a small positive floor, but a NaN ratio fails the comparison and is
// returned as is.
float nearPlane(const Matrix4& p) { return atLeast((p[3][2] + p[3][3]) / (p[2][2] + p[2][3]), 1e-5f); }
float farPlane(const Matrix4& p) { return atLeast((p[3][2] - p[3][3]) / (p[2][2] - p[2][3]), 1e-4f); }
float fieldOfView(const Matrix4& p) { return atLeast(2.0f * std::atan(-p[2][3] / p[1][1]), 0.01f); }

}  // namespace Camera

namespace Random {

float next(std::int32_t& state) {
    // Unsigned arithmetic wraps modulo 2^32, so the step stays defined where int32 would overflow.
    const std::uint32_t advanced = static_cast<std::uint32_t>(state) * 1664525u + 1013904223u;
    state = static_cast<std::int32_t>(advanced);
    // The low 24 bits scaled by 2^-24 give a float in [0, 1) that is represented exactly.
    return static_cast<float>(advanced & 0xFFFFFF) * 0x1p-24f;
}

}  // namespace Random

}  // namespace Lumora
