// The owner of a camera among the large records, the camera's eye point and the distance
// from its eye.

#include <gtest/gtest.h>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// The head of a singly linked list of large records. Each record's next pointer is at +0x15F0 and
// its camera at +0x6DC.
constexpr std::uint32_t camera_queries_list_head = 0x801647A4;
constexpr std::uint32_t camera_queries_camera = 0x80200000;

class CameraQueriesTest : public testkit::GameTest {};

TEST_F(CameraQueriesTest, OwnerIsTheFirstLargeRecordHoldingTheCamera) {
    const std::uint32_t records[] = {0x80300000, 0x80310000, 0x80320000};
    put_u32(camera_queries_list_head, records[0]);
    put_u32(records[0] + 0x15F0, records[1]);
    put_u32(records[1] + 0x15F0, records[2]);
    put_u32(records[0] + 0x6DC, 0x80210000);
    // Records 1 and 2 both hold the camera, and the search returns the first in list order.
    put_u32(records[1] + 0x6DC, camera_queries_camera);
    put_u32(records[2] + 0x6DC, camera_queries_camera);

    call(game::bigrec_find_by_camera, {camera_queries_camera});
    EXPECT_EQ(v0(), records[1]);
    call(game::bigrec_find_by_camera, {0x80220000});
    EXPECT_EQ(v0(), 0u);
    // An empty list yields 0.
    put_u32(camera_queries_list_head, 0);
    call(game::bigrec_find_by_camera, {camera_queries_camera});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(CameraQueriesTest, EyePointIsTheFirstFrustumPoint) {
    const float eye[] = {1.5f, -2.0f, 300.25f};
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_f32(camera_queries_camera + 0x260 + 4 * i, eye[i]);
        put_f32(camera_queries_camera + 0x128 + 4 * i, 99.0f);  // the pose eye is not the one copied
    }
    // The first argument is the destination, and it is also returned in v0.
    call(game::vec3_set_from_obj, {0x80201000, camera_queries_camera});
    EXPECT_EQ(v0(), 0x80201000u);
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(f32_at(0x80201000 + 4 * i), eye[i]) << i;
}

TEST_F(CameraQueriesTest, DistanceIsMeasuredFromTheEyeAtPlus128) {
    const float eye[] = {1.0f, 2.0f, 3.0f};
    const float point[] = {4.0f, 6.0f, 15.0f};  // 3, 4, 12 away: 13
    for (std::uint32_t i = 0; i < 3; ++i) {
        put_f32(camera_queries_camera + 0x128 + 4 * i, eye[i]);
        // The eye point at +0x260 is set far off to show it plays no part in the distance.
        put_f32(camera_queries_camera + 0x260 + 4 * i, -50.0f);
        put_f32(0x80201000 + 4 * i, point[i]);
    }
    call(game::view_point_distance, {camera_queries_camera, 0x80201000});
    EXPECT_FLOAT_EQ(f0(), 13.0f);
    // A point equal to the eye gives exactly 0.
    call(game::view_point_distance, {camera_queries_camera, camera_queries_camera + 0x128});
    EXPECT_EQ(f0(), 0.0f);
}

}  // namespace
