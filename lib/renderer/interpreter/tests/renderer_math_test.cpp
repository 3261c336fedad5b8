/*
 * Tests the renderer's math helpers against hand-worked numbers and against GLM. These cover 16.16
 * fixed-point matrix conversion and half edits, matrix builders and measures, rotations,
 * barycentric weights, partial matrix interpolation, camera parameters with their clamps, the
 * random sequence, and matrix decomposition and its interpolation. fromGlm and toGlm move floats
 * between glm::mat4 and Matrix4, whose first index is GLM's column index. compose rebuilds a
 * matrix from a Decomposition so that a round trip can be compared element by element.
 */
#include <cmath>
#include <cstring>
#include <numbers>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include "lumora/interpreter/decomposition.hpp"
#include "lumora/interpreter/rdram_view.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace {

using namespace Lumora;

Matrix4 fromGlm(const glm::mat4& m) {
    Matrix4 out;
    // Copies the 16 floats as GLM lays them out, column by column, so out[c][r] is m[c][r].
    std::memcpy(out.data(), glm::value_ptr(m), sizeof(out));
    return out;
}

glm::mat4 toGlm(const Matrix4& m) {
    // Reads 16 floats starting at the first lane of the first row, which reverses fromGlm.
    return glm::make_mat4(m[0].data());
}

TEST(RendererMath, FixedPointHalves) {
    FixedMatrix fixed;
    // 0xFFFF is integer -1; with fraction 0x8000 it gives -1 + 0.5 = -0.5. Integer 3 with 0x4000
    // gives 3.25.
    fixed.integer[0] = static_cast<std::int16_t>(0xFFFF);
    fixed.fraction[0] = 0x8000;
    fixed.integer[5] = 3;
    fixed.fraction[5] = 0x4000;
    float out[16];
    Math::fixedToFloatMatrix(fixed, out);
    EXPECT_EQ(out[0], -0.5f);
    EXPECT_EQ(out[5], 3.25f);
    EXPECT_EQ(out[1], 0.0f);

    Matrix4 m{};
    m[1][2] = 2.75f;
    // Replacing the integer half keeps the fraction: 2.75 is 2 + 0.75, so it becomes 1 + 0.75 =
    // 1.75. Replacing the fraction instead gives 2 + 0x4000 / 65536 = 2.25.
    Math::setMatrixInteger(m, 1, 2, 1);
    EXPECT_EQ(m[1][2], 1.75f);
    m[1][2] = 2.75f;
    Math::setMatrixFraction(m, 1, 2, 0x4000);
    EXPECT_EQ(m[1][2], 2.25f);
    m[0][0] = -0.5f;
    // -0.5 splits as integer -1 plus fraction 0x8000, so integer -2 gives -2 + 0.5.
    Math::setMatrixInteger(m, 0, 0, -2);
    EXPECT_EQ(m[0][0], -1.5f) << "the fraction 0x8000 of -0.5 kept";
}

TEST(RendererMath, BuildersAndMeasures) {
    // The translation lands in row 3 with w forced to 1, ignoring the 9.
    const Matrix4 t = Math::translationMatrix({1.0f, 2.0f, 3.0f, 9.0f});
    EXPECT_EQ(t[3], (std::array<float, 4>{1.0f, 2.0f, 3.0f, 1.0f}));
    // 6 is 1 + 2 + 3, the summed absolute differences from the identity's row 3.
    EXPECT_EQ(Math::matrixDistance(t, Math::identityMatrix()), 6.0f);

    const Rows3 y = Math::rotationY(std::numbers::pi_v<float> / 2.0f);
    EXPECT_NEAR(y[0][2], 1.0f, 1e-6f);
    EXPECT_NEAR(y[2][0], -1.0f, 1e-6f);
    const Rows3 x = Math::rotationX(std::numbers::pi_v<float> / 2.0f);
    EXPECT_NEAR(x[1][2], -1.0f, 1e-6f);
    EXPECT_NEAR(x[2][1], 1.0f, 1e-6f);

    Matrix4 scaled = Math::identityMatrix();
    // Row 0 has length 5 over its first three lanes, so normalising gives 3/5 and 4/5.
    scaled[0] = {3.0f, 0.0f, 4.0f, 10.0f};
    const Rows3 rows = Math::normalizeRows(Math::upperLeft3x3(scaled));
    EXPECT_EQ(rows[0], (std::array<float, 4>{0.6f, 0.0f, 0.8f, 0.0f})) << "the fourth lane is not copied";
    EXPECT_EQ(Math::trace3x3(rows), 0.6f + 1.0f + 1.0f);

    const Math::Point2 p{0, 0}, q{4, 0}, r{0, 4};
    // Returns the weights of q and r: 0 and 0 at p, 1 and 0 at q. The point (1, 2) gives 1/4 and
    // 2/4 along the 4-unit legs.
    const auto atP = Math::barycentric(p, p, q, r);
    EXPECT_EQ(atP.x, 0.0f);
    EXPECT_EQ(atP.y, 0.0f);
    const auto atQ = Math::barycentric(q, p, q, r);
    EXPECT_EQ(atQ.x, 1.0f);
    EXPECT_EQ(atQ.y, 0.0f);
    const auto inside = Math::barycentric({1, 2}, p, q, r);
    EXPECT_EQ(inside.x, 0.25f);
    EXPECT_EQ(inside.y, 0.5f);
}

TEST(RendererMath, PartialMatrixInterpolation) {
    Matrix4 a{};
    Matrix4 b{};
    for (auto& row : b) row = {4.0f, 4.0f, 4.0f, 4.0f};
    // Linear from 0 to 4 at t = 0.25 gives 1 in every element.
    EXPECT_EQ(Math::lerpMatrix(a, b, 0.25f)[2][3], 1.0f);

    // The flags choose the interpolated parts, and every other element takes b's value. Position
    // covers lanes 0 to 2 of row 3. The rotation part covers the upper 3x3 block, and the
    // perspective part covers lane 3 of each row, including [3][3].
    const Matrix4 positionOnly = Math::lerpMatrixParts(a, b, true, false, false, 0.5f);
    EXPECT_EQ(positionOnly[3][0], 2.0f);
    EXPECT_EQ(positionOnly[3][3], 4.0f);
    EXPECT_EQ(positionOnly[0][0], 4.0f);
    const Matrix4 rotationAndPerspective = Math::lerpMatrixParts(a, b, false, true, true, 0.5f);
    EXPECT_EQ(rotationAndPerspective[1][1], 2.0f);
    EXPECT_EQ(rotationAndPerspective[1][3], 2.0f);
    EXPECT_EQ(rotationAndPerspective[3][3], 2.0f);
    EXPECT_EQ(rotationAndPerspective[3][1], 4.0f);
}

TEST(RendererMath, CameraParametersAndTheirLimits) {
    const float fov = 0.9f;
    // GLM's perspective in Matrix4 layout, which the camera readers take apart.
    const Matrix4 perspective = fromGlm(glm::perspective(fov, 4.0f / 3.0f, 2.0f, 500.0f));
    EXPECT_NEAR(Camera::nearPlane(perspective), 2.0f, 1e-4f);
    EXPECT_NEAR(Camera::farPlane(perspective), 500.0f, 0.05f);
    EXPECT_NEAR(Camera::fieldOfView(perspective), fov, 1e-5f);

    Matrix4 backwards = perspective;
    // Flipping the sign of [3][2] makes the near-plane quotient negative, which clamps to 1e-5.
    backwards[3][2] = -backwards[3][2];
    EXPECT_EQ(Camera::nearPlane(backwards), 1e-5f) << "a negative quotient";
    Matrix4 facingAway = perspective;
    facingAway[2][3] = 1.0f;
    // A w lane of +1 gives no usable angle, so the field of view falls back to its lower bound
    // 0.01.
    EXPECT_EQ(Camera::fieldOfView(facingAway), 0.01f);
    Matrix4 flat{};
    // An all-zero matrix yields 0 / 0, and the NaN is not clamped.
    EXPECT_TRUE(std::isnan(Camera::nearPlane(flat))) << "0 / 0 passes through";
    EXPECT_TRUE(std::isnan(Camera::farPlane(flat)));
    Matrix4 farBehind = perspective;
    farBehind[3][3] = -1000.0f;
    EXPECT_EQ(Camera::farPlane(farBehind), 1e-4f);
}

TEST(RendererMath, RandomSequence) {
    std::int32_t state = 0;
    // A linear congruential step, state × 1664525 + 1013904223. From 0 the first state is
    // 1013904223, and the result is its low 24 bits over 2^24, always in [0, 1).
    EXPECT_EQ(Random::next(state), static_cast<float>(1013904223 & 0xFFFFFF) / 16777216.0f);
    EXPECT_EQ(state, 1013904223);
    const float second = Random::next(state);
    // Computed in unsigned arithmetic so that the expected value wraps as the state does.
    EXPECT_EQ(state, static_cast<std::int32_t>(1013904223u * 1664525u + 1013904223u));
    EXPECT_GE(second, 0.0f);
    EXPECT_LT(second, 1.0f);
}

// A translation-rotation-skew-scale matrix composed with GLM as its decomposition is
// composed back: translate, rotate, skew (x, y, z in that order), scale.
glm::mat4 compose(const Math::Decomposition& d) {
    // Sets lane 3 of each GLM column, which is the perspective row; the later right
    // multiplications leave it in place.
    glm::mat4 m(1.0f);
    m[0][3] = d.perspective[0];
    m[1][3] = d.perspective[1];
    m[2][3] = d.perspective[2];
    m[3][3] = d.perspective[3];
    m = glm::translate(m, glm::vec3(d.translation[0], d.translation[1], d.translation[2]));
    // glm::quat takes w first, while the decomposition stores x, y, z and then w.
    m *= glm::mat4_cast(glm::quat(d.rotation[3], d.rotation[0], d.rotation[1], d.rotation[2]));
    glm::mat4 skew(1.0f);
    skew[2][1] = d.skew[0];
    m *= skew;
    // Each skew factor is applied as its own shear matrix, reset before the next, matching the
    // order in the original.
    skew[2][1] = 0.0f;
    skew[2][0] = d.skew[1];
    m *= skew;
    skew[2][0] = 0.0f;
    skew[1][0] = d.skew[2];
    m *= skew;
    return glm::scale(m, glm::vec3(d.scale[0], d.scale[1], d.scale[2]));
}

TEST(Decomposition, ComposingBackGivesTheMatrix) {
    glm::mat4 skew(1.0f);
    skew[1][0] = 0.3f;
    skew[2][1] = -0.2f;
    const glm::mat4 rotations[] = {
        glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, -0.5f))),
        glm::rotate(glm::mat4(1.0f), 3.0f, glm::vec3(0.0f, 1.0f, 0.0f)),  // trace below 0
    };
    for (const glm::mat4& rotation : rotations) {
        // Built in the same translate, rotate, skew, scale order that compose uses, so a correct
        // decomposition must reproduce it.
        const glm::mat4 original = glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, -3.0f, 12.0f)) * rotation * skew *
                                   glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 0.5f, 1.5f));
        const Math::Decomposition d(fromGlm(original));
        ASSERT_EQ(d.valid, 1);
        EXPECT_EQ(d.flipped, 0);
        const glm::mat4 back = compose(d);
        for (int c = 0; c < 4; ++c) {
            // The tolerance absorbs float error from the quaternion and shear round trip.
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(back[c][r], original[c][r], 1e-5f) << c << " " << r;
        }
    }
}

TEST(Decomposition, FailingAndMirrored) {
    Matrix4 degenerate = Math::identityMatrix();
    // A zero [3][3] cannot be normalised, so both decompose and the constructor report failure.
    degenerate[3][3] = 0.0f;
    Math::Decomposition failed;
    EXPECT_FALSE(Math::decompose(degenerate, failed));
    EXPECT_EQ(Math::Decomposition(degenerate).valid, 0);

    Matrix4 mirror = Math::identityMatrix();
    // The determinant is negative. The decomposition marks it flipped and negates all three
    // scales, giving -2, -3 and -1 from column lengths 2, 3 and 1.
    mirror[0][0] = -2.0f;
    mirror[1][1] = 3.0f;
    const Math::Decomposition d(mirror);
    ASSERT_EQ(d.valid, 1);
    EXPECT_EQ(d.flipped, 1);
    EXPECT_EQ(d.scale[0], -2.0f);
    EXPECT_EQ(d.scale[1], -3.0f);
    EXPECT_EQ(d.scale[2], -1.0f);
    EXPECT_EQ(glm::determinant(toGlm(mirror)) < 0.0f, true);

    Matrix4 perspective = fromGlm(glm::perspective(1.0f, 1.0f, 1.0f, 100.0f));
    const Math::Decomposition p(perspective);
    EXPECT_EQ(p.valid, 0) << "m33 of a perspective matrix is 0";
}

TEST(Decomposition, InterpolationTakesFlaggedPartsFromBothEnds) {
    // a is a translation by 2 and a uniform scale of 2; b is a translation by 6 and a one-radian
    // turn about z.
    Math::Decomposition a(fromGlm(glm::translate(glm::mat4(1.0f), glm::vec3(2.0f, 0.0f, 0.0f)) *
                                  glm::scale(glm::mat4(1.0f), glm::vec3(2.0f))));
    Math::Decomposition b(fromGlm(glm::translate(glm::mat4(1.0f), glm::vec3(6.0f, 0.0f, 0.0f)) *
                                  glm::rotate(glm::mat4(1.0f), 1.0f, glm::vec3(0.0f, 0.0f, 1.0f))));
    a.flipped = 1;
    // The first flag covers translation, the second rotation and the third scale. At t = 0 the
    // flagged parts equal a's, while unflagged parts, and flipped, come from b.
    const Math::Decomposition atStart = Math::interpolateDecompositions(a, b, 0.0f, {true, false, true, false, false, false});
    EXPECT_EQ(atStart.translation, a.translation);
    EXPECT_EQ(atStart.scale, a.scale);
    EXPECT_EQ(atStart.rotation, b.rotation);
    EXPECT_EQ(atStart.skew, b.skew);
    EXPECT_EQ(atStart.flipped, 0);
    EXPECT_EQ(atStart.valid, 1);

    const Math::Decomposition half = Math::interpolateDecompositions(a, b, 0.5f, {true, true, false, false, false, false});
    // Halfway between 2 and 6.
    EXPECT_EQ(half.translation[0], 4.0f);
    // Half of a one-radian turn about z, blended linearly or by angle.
    EXPECT_NEAR(half.rotation[2], std::sin(0.25f), 1e-3f);
    // With the angle correction the blend weight becomes sin(t θ) / sin(θ) before the
    // quaternions are blended linearly and normalised.
    const Math::Decomposition angled = Math::interpolateDecompositions(a, b, 0.5f, {false, true, false, false, false, true});
    // The angle between the quaternions is 0.5, so the weight is sin 0.25 / sin 0.5. The result is
    // blended from the identity and then normalised.
    const float weight = std::sin(0.25f) / std::sin(0.5f);
    const float z = weight * std::sin(0.5f);
    const float w = 1.0f + weight * (std::cos(0.5f) - 1.0f);
    EXPECT_NEAR(angled.rotation[2], z / std::hypot(z, w), 1e-5f);
    EXPECT_NEAR(angled.rotation[3], w / std::hypot(z, w), 1e-5f);

    Math::Decomposition opposite = b;
    // A negated quaternion is the same rotation. With the angle correction on, the blend takes the
    // shorter way, so the result stays a one-radian turn with |z| = sin 0.5.
    for (float& lane : opposite.rotation) lane = -lane;
    const Math::Decomposition sameTurn = Math::interpolateDecompositions(b, opposite, 0.5f, {false, true, false, false, false, true});
    EXPECT_NEAR(std::fabs(sameTurn.rotation[2]), std::sin(0.5f), 1e-4f) << "the shorter way round";
}

}  // namespace
