// The camera that hears a point (the nearest active camera inside the search limit, else
// the main one) and the mean distance of the active cameras to a point.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// The camera set's base. The tests use its camera list at +0x20, the word at +0x30 that add_camera
// reads as the count of cameras already pushed, the main camera at +0x40, and the flag word at
// +0x11E8.
constexpr std::uint32_t listener_set = 0x801647C0;
constexpr std::uint32_t listener_main = listener_set + 0x40;
constexpr std::uint32_t listener_point = 0x80440000;
constexpr std::uint32_t listener_cameras = 0x80450000;

class CameraListenerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // view_nearest_to_point compares against the float at 0x800FB818 and needs a camera's
        // squared distance to be strictly below it. With 1.0e6, a camera must be closer than 1000
        // units.
        put_f32(0x800FB818, 1.0e6f);
        // The list has to be initialised before add_camera pushes onto it.
        call(game::list_init, {listener_set + 0x20, 0, 4});
        put_point(0.0f, 0.0f, 0.0f);
    }

    // An active camera with its eye at x (and y, z 0); cameras follow each other 0xEC0 apart.
    std::uint32_t add_camera(float x) {
        // The slot index is the set's count word. The first camera lands at listener_cameras and
        // the second at +0xEC0, provided the push raises that count.
        const std::uint32_t camera = listener_cameras + 0xEC0 * u32_at(listener_set + 0x30);
        // +0x128 is the eye that distances are measured from, as camera_queries_test also shows.
        put_f32(camera + 0x128, x);
        call(game::list_push_back, {listener_set + 0x20, camera});
        return camera;
    }

    void put_point(float x, float y, float z) {
        put_f32(listener_point, x);
        put_f32(listener_point + 4, y);
        put_f32(listener_point + 8, z);
    }

    std::uint32_t nearest() {
        call(game::view_nearest_to_point, {listener_set, listener_point});
        return v0();
    }
};

TEST_F(CameraListenerTest, NearestActiveCameraHearsThePoint) {
    EXPECT_EQ(nearest(), listener_main) << "no active camera";
    add_camera(-50.0f);
    const std::uint32_t near = add_camera(20.0f);
    add_camera(-20.0f);
    // From the origin the squared distances are 2500, 400 and 400. The later camera at -20 does
    // not displace the one at 20, so only a strictly smaller distance wins.
    EXPECT_EQ(nearest(), near) << "a tie keeps the earlier camera";

    // The camera pool release writes this same 1 into +0x11E8.
    put_u32(listener_set + 0x11E8, 1);
    EXPECT_EQ(nearest(), listener_main) << "without a camera pool the main camera hears";
}

TEST_F(CameraListenerTest, CamerasBeyondTheSearchLimitLeaveTheMainCamera) {
    add_camera(1000.0f);
    EXPECT_EQ(nearest(), listener_main) << "1000 squared is not below the limit";
    // One more than 1000² makes the single camera qualify. It sits in the first slot, at
    // listener_cameras.
    put_f32(0x800FB818, 1.0e6f + 1.0f);
    EXPECT_EQ(nearest(), listener_cameras);
}

TEST_F(CameraListenerTest, FarPointIsShortenedInPlace) {
    // The camera is 10000 away, so the squared distance of 1.0e8 is far above the limit. The query
    // still returns the camera and rewrites the point's x to the camera's 20000.
    put_point(30000.0f, 0.0f, 0.0f);
    add_camera(20000.0f);
    EXPECT_EQ(nearest(), listener_cameras) << "the point was brought to the camera";
    EXPECT_FLOAT_EQ(f32_at(listener_point), 20000.0f);
}

TEST_F(CameraListenerTest, MeanDistanceOfTheActiveCameras) {
    call(game::view_mean_distance, {listener_set, listener_point});
    // With no active camera the result is 0.0.
    EXPECT_EQ(f0(), 0.0f) << "no active camera";
    add_camera(3.0f);
    add_camera(-5.0f);
    call(game::view_mean_distance, {listener_set, listener_point});
    // Distances 3 and 5 from the origin average to 4.
    EXPECT_EQ(f0(), 4.0f);
}

}  // namespace
