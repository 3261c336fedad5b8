// A camera's fog colour for the overlay, the screen position and visibility of a point, the
// fixed projection load and the overlay's step toward a target.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

constexpr std::uint32_t screen_camera = 0x80400000;

class CameraScreenTest : public testkit::GameTest {
protected:
    // Packs a float's bit pattern into an integer argument slot.
    static std::int64_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
};

TEST_F(CameraScreenTest, TheFogColourIsHandedOutAtFiveBitsAChannel) {
    put_u8(screen_camera + 0x520, 0xFF);
    put_u8(screen_camera + 0x521, 0x87);
    put_u8(screen_camera + 0x522, 0x07);
    constexpr std::uint32_t out = 0x80410000;
    // The three outputs take the bytes at +0x520, +0x521 and +0x522 in order, each with its low
    // three bits cleared: 0xFF becomes 0xF8, 0x87 becomes 0x80 and 0x07 becomes 0x00.
    call(game::view_colour_get, {screen_camera, out + 5, out + 2, out});
    EXPECT_EQ(u8_at(out + 5), 0xF8);
    EXPECT_EQ(u8_at(out + 2), 0x80);
    EXPECT_EQ(u8_at(out), 0x00);
}

TEST_F(CameraScreenTest, APointIsProjectedThroughTheViewMatrixOntoHalvesOfTheFrame) {
    // Diagonal entries of a 4×4 float matrix are 20 bytes apart.
    for (std::uint32_t i = 0; i < 4; ++i) put_f32(screen_camera + 0x1E0 + 20 * i, 1.0f);  // identity
    put_f32(0x800FA384, 1.0f);
    put_u32(0x801149E0, 321);  // halves truncate: 160
    put_u32(0x801149E4, 239);  // 119
    constexpr std::uint32_t point = 0x80410000;
    put_f32(point, 0.5f);
    put_f32(point + 4, -0.25f);
    put_f32(point + 8, 0.0f);
    call(game::view_project_point, {screen_camera, point, point + 0x10, point + 0x14});
    // With identity and the 1.0 scale, x maps to 160 + 0.5 × 160 = 240. y is flipped, giving 119 +
    // 0.25 × 119 = 148.75.
    EXPECT_EQ(f32_at(point + 0x10), 240.0f);
    EXPECT_EQ(f32_at(point + 0x14), 148.75f);
}

TEST_F(CameraScreenTest, APointIsVisibleInsideEveryPlaneOfTheCamerasFrustum) {
    // Planes x <= 10, y <= 20, z <= 30 and three that hold everything.
    const float planes[6][4] = {{1, 0, 0, 10}, {0, 1, 0, 20}, {0, 0, 1, 30}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    for (std::uint32_t p = 0; p < 6; ++p) {
        for (std::uint32_t k = 0; k < 4; ++k) put_f32(screen_camera + 0x2F0 + 16 * p + 4 * k, planes[p][k]);
    }
    struct VisibleCase {
        float x, y, z;
        std::uint32_t visible;
    };
    // Each rejected point breaks exactly one plane. The last one, for example, has y = 25 > 20.
    const VisibleCase cases[] = {{5, 15, 25, 1}, {11, 15, 25, 0}, {5, 21, 25, 0}, {5, 15, 31, 0}, {5, 25, 15, 0}};
    for (const VisibleCase& c : cases) {
        call(game::view_point_visible, {screen_camera, bits(c.x), bits(c.y), bits(c.z)});
        EXPECT_EQ(v0(), c.visible) << c.x << ", " << c.y << ", " << c.z;
    }
}

TEST_F(CameraScreenTest, TheFixedProjectionOfThisFramesHalfIsLoadedAfterTheTwoDimensionalReset) {
    for (std::uint32_t half : {0u, 1u}) {
        put_u32(0x800FFE20, 5);  // a 2D mode the reset leaves behind
        // This word picks which of the camera's two 64-byte matrices at +0x448 is loaded.
        put_u32(0x80104E6C, half);
        auto capture = capture_display_list();
        call(game::view_load_projection, {screen_camera});
        EXPECT_EQ(u32_at(0x800FFE20), 0u);
        // Exactly one display-list command is expected, carrying the address of that half's
        // matrix.
        EXPECT_EQ(capture.commands(),
                  (std::vector<testkit::DisplayListCommand>{{0xDA380007, screen_camera + 0x448 + 64 * half}}));
    }
}

TEST_F(CameraScreenTest, AStepTowardATargetNeverPassesItAndRecordsItsDirection) {
    // The direction word receives the float at 0x800FB884 when rising and the one at 0x800FB888
    // when falling.
    put_f32(0x800FB884, 1.0f);
    put_f32(0x800FB888, -1.0f);
    constexpr std::uint32_t direction = 0x8016A510;
    float value = 0.0f;
    for (float expected : {0.4f, 0.8f, 1.0f}) {
        // The arguments are 0, the current value, the target and the step. The third step would
        // reach 1.2 and is clamped to 1.0.
        call(game::hud_step_toward, {0, bits(value), bits(1.0f), bits(0.4f)});
        value = f0();
        EXPECT_FLOAT_EQ(value, expected);
    }
    EXPECT_EQ(f32_at(direction), 1.0f);
    // 1.0 moves toward 0 by 0.75 to 0.25, and the direction word becomes -1.
    call(game::hud_step_toward, {0, bits(1.0f), bits(0.0f), bits(0.75f)});
    EXPECT_EQ(f0(), 0.25f);
    EXPECT_EQ(f32_at(direction), -1.0f);
    // 0.25 - 0.75 would pass the target, so the result is clamped to 0.
    call(game::hud_step_toward, {0, bits(0.25f), bits(0.0f), bits(0.75f)});
    EXPECT_EQ(f0(), 0.0f);
    call(game::hud_step_toward, {0, bits(0.5f), bits(0.5f), bits(0.75f)});  // already there
    EXPECT_EQ(f0(), 0.5f);
    EXPECT_EQ(f32_at(direction), -1.0f);  // the equal value leaves the word alone
}

}  // namespace
