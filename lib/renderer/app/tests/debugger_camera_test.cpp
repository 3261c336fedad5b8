// The debugger's free camera: loading from a projection and steering with the mouse.

#include <gtest/gtest.h>

#include <cmath>

#include "lumora/app/debugger_camera.hpp"
#include "lumora/frame/workload.hpp"

namespace Lumora {
namespace {

// A perspective as the console's games build it (depth to [-1, 1]), for row vectors.
Matrix4 perspective(float fieldOfView, float nearPlane, float farPlane) {
    // f is the cotangent of half the field of view, and the camera recovers the field of view from
    // m[1][1].
    const float f = 1.0f / std::tan(fieldOfView / 2.0f);
    Matrix4 m{};
    m[0][0] = f;
    m[1][1] = f;
    // For near 2 and far 500 this gives m22 = 502 / -498 and m32 = 2000 / -498; then m32 / (m22 +
    // m23) = -4.016 / -2.008 = 2, which is the near plane that enableFreeCamera is checked
    // against.
    m[2][2] = (farPlane + nearPlane) / (nearPlane - farPlane);
    m[2][3] = -1.0f;
    m[3][2] = 2.0f * nearPlane * farPlane / (nearPlane - farPlane);
    return m;
}

DebuggerCamera enabledCamera() {
    DebuggerCamera camera;
    camera.enabled = true;
    // view keeps its identity default, so with an identity inverse the two matrices start out
    // consistent.
    camera.inverseView = Math::identityMatrix();
    return camera;
}

// A 640 × 480 display, against which cursor moves are taken as fractions.
constexpr DebuggerDisplaySize display{640, 480};

DebuggerCameraInput dragging(bool control = false, bool alt = false) {
    DebuggerCameraInput input;
    input.middleButtonDown = true;
    input.leftControlHeld = control;
    input.leftAltHeld = alt;
    return input;
}

TEST(DebuggerCameraTest, StartsWithItsDocumentedValues) {
    const DebuggerCamera camera;
    EXPECT_FALSE(camera.enabled);
    EXPECT_EQ(camera.view, Math::identityMatrix());
    EXPECT_EQ(camera.inverseView, Matrix4{});
    EXPECT_EQ(camera.projection, Matrix4{});
    EXPECT_EQ(camera.nearPlane, 1.0f);
    EXPECT_EQ(camera.farPlane, 1000.0f);
    EXPECT_EQ(camera.fieldOfView, 0.75f);
}

TEST(DebuggerCameraTest, FullWidthDragPansByAFifthOfTheDepthRange) {
    DebuggerCamera camera = enabledCamera();
    DebuggerCursor previous{0, 100};
    // With the default planes 1 and 1000 the range is 999; a drag across all 640 pixels moves
    // view[3][0] by 999 / 5 = 199.8, and moves the inverse view's translation by the opposite
    // amount.
    DebuggerCamera::update(previous, camera, DebuggerCursor{640, 100}, display, dragging());
    EXPECT_NEAR(camera.view[3][0], 199.8f, 1e-3f);
    EXPECT_EQ(camera.view[3][1], 0.0f);
    EXPECT_NEAR(camera.inverseView[3][0], -199.8f, 1e-3f);
    // previous is moved to the new cursor, so the next drag is measured from here.
    EXPECT_EQ(previous.x, 640);

    // Down the screen moves the camera's view down by the same scale (y is flipped).
    DebuggerCamera::update(previous, camera, DebuggerCursor{640, 340}, display, dragging());
    // 240 of 480 pixels is half the height, so the move is half of 199.8, with the sign flipped.
    EXPECT_NEAR(camera.view[3][1], -99.9f, 1e-3f);
}

TEST(DebuggerCameraTest, ControlMovesAlongTheViewAxisAndWinsOverAlt) {
    for (const bool alt : {false, true}) {
        DebuggerCamera camera = enabledCamera();
        DebuggerCursor previous{0, 0};
        // A drag of half the width and half the height moves view[3][2] by 199.8, the same amount
        // as a full-width pan, and leaves x and the rotation untouched.
        DebuggerCamera::update(previous, camera, DebuggerCursor{320, 240}, display, dragging(true, alt));
        EXPECT_NEAR(camera.view[3][2], 199.8f, 1e-3f) << alt;
        EXPECT_EQ(camera.view[3][0], 0.0f) << alt;
        EXPECT_EQ(camera.view[0][0], 1.0f) << "no turn with Alt too";
    }
}

TEST(DebuggerCameraTest, AltTurnsTheInverseViewAndKeepsItsPosition) {
    DebuggerCamera camera = enabledCamera();
    // A position that is not zero shows that the turn rotates only the upper 3 × 3 part and leaves
    // the translation row as it was.
    camera.inverseView[3] = {5.0f, 6.0f, 7.0f, 1.0f};
    camera.view = Math::inverse(camera.inverseView);
    DebuggerCursor previous{0, 0};
    // A drag of a tenth of the width: a yaw of 0.5 radians, no pitch.
    DebuggerCamera::update(previous, camera, DebuggerCursor{64, 0}, display, dragging(false, true));
    EXPECT_NEAR(camera.inverseView[0][0], std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(camera.inverseView[0][2], std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(camera.inverseView[2][0], -std::sin(0.5f), 1e-6f);
    EXPECT_EQ(camera.inverseView[3], (Vector4{5.0f, 6.0f, 7.0f, 1.0f}));
    // view is recomputed as the inverse after the turn, so their product stays the identity within
    // 1e-5.
    const Matrix4 product = Math::multiply(camera.view, camera.inverseView);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
    }
}

TEST(DebuggerCameraTest, NothingMovesOverAWindowOrWithoutTheMiddleButtonButTheCursorIsFollowed) {
    struct Case {
        const char* name;
        bool enabled;
        bool uiWantsMouse;
        bool middle;
        DebuggerDisplaySize size;
    };
    const Case cases[] = {
        {"over an ImGui window", true, true, true, display},
        {"middle button up", true, false, false, display},
        {"camera disabled", false, false, true, display},
        {"minimised window", true, false, true, DebuggerDisplaySize{0, 0}},
    };
    // Each case blocks one condition of the move: the UI owning the mouse, the middle button being
    // up, the camera being off, or a zero-sized display; in every case the view stays the identity
    // and the cursor is still recorded.
    for (const Case& c : cases) {
        DebuggerCamera camera = enabledCamera();
        camera.enabled = c.enabled;
        DebuggerCameraInput input = dragging();
        input.uiWantsMouse = c.uiWantsMouse;
        input.middleButtonDown = c.middle;
        DebuggerCursor previous{10, 20};
        DebuggerCamera::update(previous, camera, DebuggerCursor{300, 200}, c.size, input);
        EXPECT_EQ(camera.view, Math::identityMatrix()) << c.name;
        // In the zero-size case no NaN from a division by the zero width reaches the inverse view.
        EXPECT_FALSE(std::isnan(camera.inverseView[0][0])) << c.name;
        EXPECT_EQ(previous.x, 300) << c.name;
        EXPECT_EQ(previous.y, 200) << c.name;
    }
}

Workload workloadWithProjection(const Matrix4& view, const Matrix4& projection) {
    Workload workload;
    workload.framebufferPairs.resize(1);
    workload.framebufferPairCount = 1;
    FramebufferPair& pair = workload.framebufferPairs[0];
    // Projection 0 keeps its defaults; only projection 1 is a perspective, and its transformIndex
    // 1 picks the second entry of both transform lists, the first being identity filler.
    pair.projections.resize(2);
    pair.projectionCount = 2;
    pair.projections[1].type = Projection::Perspective;
    pair.projections[1].transformIndex = 1;
    workload.drawData.viewTransforms = {Math::identityMatrix(), view};
    workload.drawData.projTransforms = {Math::identityMatrix(), projection};
    return workload;
}

TEST(DebuggerCameraTest, EnablingLoadsTheProjectionsViewAndCameraParameters) {
    Matrix4 view = Math::translationMatrix({1.0f, 2.0f, 3.0f, 1.0f});
    const Workload workload = workloadWithProjection(view, perspective(1.0f, 2.0f, 500.0f));
    DebuggerCamera camera;
    camera.targetIndex = 4;
    ASSERT_TRUE(enableFreeCamera(camera, workload, 0, 1));
    EXPECT_TRUE(camera.enabled);
    // Enabling resets targetIndex from 4 to 0, copies the view unchanged, and stores its inverse,
    // whose translation is the negated (1, 2, 3).
    EXPECT_EQ(camera.targetIndex, 0u);
    EXPECT_EQ(camera.view, view);
    EXPECT_NEAR(camera.inverseView[3][0], -1.0f, 1e-6f);
    EXPECT_NEAR(camera.inverseView[3][2], -3.0f, 1e-6f);
    // The planes and the field of view are read back from the matrix built with 1.0, 2 and 500,
    // each within float error; far gets the loosest tolerance.
    EXPECT_NEAR(camera.nearPlane, 2.0f, 1e-4f);
    EXPECT_NEAR(camera.farPlane, 500.0f, 0.05f);
    EXPECT_NEAR(camera.fieldOfView, 1.0f, 1e-5f);
}

TEST(DebuggerCameraTest, NearPlaneOfZeroOrBelowIsRaisedToItsFloor) {
    Matrix4 projection = perspective(1.0f, 2.0f, 500.0f);
    projection[3][2] = 0.0f;  // (0 + 0) / (m22 + m23) = 0
    DebuggerCamera camera;
    ASSERT_TRUE(enableFreeCamera(camera, workloadWithProjection(Math::identityMatrix(), projection), 0, 1));
    EXPECT_EQ(camera.nearPlane, 0.00001f);
    // With m32 = 50 the numerator turns positive while m22 + m23 stays near -2.008, so the
    // quotient is negative and is raised to the floor as well.
    projection[3][2] = 50.0f;  // negative quotient
    ASSERT_TRUE(enableFreeCamera(camera, workloadWithProjection(Math::identityMatrix(), projection), 0, 1));
    EXPECT_EQ(camera.nearPlane, 0.00001f);
}

TEST(DebuggerCameraTest, EnablingFromAMissingProjectionChangesNothing) {
    Workload workload = workloadWithProjection(Math::identityMatrix(), perspective(1.0f, 2.0f, 500.0f));
    DebuggerCamera camera;
    // Pair 1 is past the one pair held, and projection 2 is past the pair's two projections.
    EXPECT_FALSE(enableFreeCamera(camera, workload, 1, 0));
    EXPECT_FALSE(enableFreeCamera(camera, workload, 0, 2));
    workload.framebufferPairs[0].projections[1].transformIndex = 2;
    // A transform index of 2 is past both two-entry transform lists.
    EXPECT_FALSE(enableFreeCamera(camera, workload, 0, 1));
    // None of the three failures enabled the camera.
    EXPECT_FALSE(camera.enabled);
}

}  // namespace
}  // namespace Lumora
