// The camera pass: viewport layouts for one to four views, the shake sources that die out,
// camera updates, the merged view boxes and the change countdown; and the viewport step.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include <bit>
#include "view_pass_fixture.hpp"

namespace {

using Rect = std::array<float, 4>;  // left, top, width, height
// Tests the per-frame camera pass view_cameras_update and the viewport step through the shared
// view fixture, which supplies the camera set, the main and numbered cameras, activation of a
// number of views and a call recorder. SetUp writes the layout margins and fills every camera's
// rectangle with a marker, so a rectangle still equal to it was not written by the pass. The rect
// helpers read and write a camera's left and top at +0x2A4/+0x2A8 and its width and height at
// +0x29C/+0x2A0. The box helpers move six floats, a low corner then a high corner, at a given
// address.
constexpr Rect untouched{1.0f, 2.0f, 3.0f, 4.0f};

class CameraPassTest : public scene_test::ViewPassFixture {
protected:
    void SetUp() override {
        ViewPassFixture::SetUp();
        // With these margins the layout area is 320 - 6 - 14 = 300 wide and 240 - 10 - 20 = 210
        // high.
        put_f32(0x80105788, 20.0f);  // height cut
        put_f32(0x8010578C, 10.0f);  // top
        put_f32(0x80105790, 6.0f);   // left
        put_f32(0x80105794, 14.0f);  // width cut
        put_f32(0x800FB5F8, 0.5f);
        // Each camera update is logged as update(name), the form the update-order test compares.
        record(game::view_camera_update, "update");
        for (std::uint32_t i = 0; i < 4; ++i) put_rect(camera(i), untouched);
    }

    void put_rect(std::uint32_t cam, const Rect& r) {
        put_f32(cam + 0x2A4, r[0]);
        put_f32(cam + 0x2A8, r[1]);
        put_f32(cam + 0x29C, r[2]);
        put_f32(cam + 0x2A0, r[3]);
    }

    Rect rect(std::uint32_t cam) const {
        return {f32_at(cam + 0x2A4), f32_at(cam + 0x2A8), f32_at(cam + 0x29C), f32_at(cam + 0x2A0)};
    }

    void put_box(std::uint32_t at, const std::array<float, 6>& box) {
        for (std::uint32_t i = 0; i < 6; ++i) put_f32(at + 4 * i, box[i]);
    }

    std::array<float, 6> box(std::uint32_t at) const {
        std::array<float, 6> out{};
        for (std::uint32_t i = 0; i < 6; ++i) out[i] = f32_at(at + 4 * i);
        return out;
    }
};

TEST_F(CameraPassTest, LayoutsPlaceTheActiveCamerasOnTheScreen) {
    // With two views and more the layout area is 300 x 210 from (6, 10); halves 150 x 105.
    struct Case {
        const char* name;
        std::uint32_t active;
        std::uint8_t side_by_side;
        std::array<std::uint8_t, 4> playing;
        std::vector<Rect> expected;
    };
    const Case cases[] = {
        {"one view: the full screen", 1, 0, {}, {{0, 0, 320, 240}, untouched}},
        {"two views stacked", 2, 0, {}, {{6, 10, 300, 105}, {6, 115, 300, 105}, untouched}},
        {"two views side by side", 2, 1, {}, {{6, 10, 150, 210}, {156, 10, 150, 210}}},
        {"three views, slots 0 and 3 playing", 3, 0, {1, 0, 0, 1}, {{6, 10, 150, 105}, {156, 115, 150, 105}, untouched}},
        {"three views, slots 1 and 2 playing", 3, 0, {0, 1, 1, 0}, {{156, 10, 150, 105}, {6, 115, 150, 105}, untouched}},
        {"four views",
         4,
         0,
         {},
         {{6, 10, 150, 105}, {156, 10, 150, 105}, {6, 115, 150, 105}, {156, 115, 150, 105}}},
    };
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            put_rect(camera(i), untouched);
            // Per-slot playing byte, 0x108 bytes per slot; only the three-view cases set any, and
            // they decide where cameras 0 and 1 go.
            put_u8(0x80165C60 + 0x108 * i + 5, c.playing[i]);
        }
        // Nonzero places two views side by side instead of stacked.
        put_u8(0x801659BA, c.side_by_side);
        activate(c.active);
        call(game::view_cameras_update, {set});
        // Only the listed cameras are checked, so a trailing untouched marks the first camera the
        // layout must leave alone.
        for (std::uint32_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(rect(camera(i)), c.expected[i]) << c.name << ", camera " << i;
        // The main camera gets the full 320 x 240 screen in every layout.
        EXPECT_EQ(rect(main_camera), (Rect{0, 0, 320, 240})) << c.name;
    }
}

TEST_F(CameraPassTest, MoreCamerasThanTheLayoutKnowsOrAnOpenSequenceKeepTheirViewports) {
    activate(4);
    // +0x30 holds the view count; at 5 no layout applies and all four rectangles keep the marker.
    put_u32(set + 0x30, 5);
    call(game::view_cameras_update, {set});
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(rect(camera(i)), untouched) << "five views: camera " << i;

    put_u32(set + 0x30, 1);
    // One view would make camera 0 full screen, as the layout test shows, yet with the sequence
    // open it keeps the marker.
    set_sequence_active(true);
    call(game::view_cameras_update, {set});
    EXPECT_EQ(rect(camera(0)), untouched) << "an active sequence keeps the layout";
}

TEST_F(CameraPassTest, ViewBoxesMergeOverTheActiveCameras) {
    put_box(main_camera + 0x350, {-1, -1, -1, 1, 1, 1});
    put_box(main_camera + 0x368, {-2, -2, -2, 2, 2, 2});
    // Flags copied to 0x8016A500 along with the boxes.
    put_u32(0x80104F50, 0x10);
    // The main camera's update moves its boxes; the merged ones are those from before it.
    fake(game::view_camera_update, [this](std::uint8_t*, MipsContext* c) {
        put_box(vexo::arg_u32(c, 0) + 0x350, {-9, -9, -9, 9, 9, 9});
    });
    // With no active view the merged boxes come from the main camera alone: ±1 and ±2, not the ±9
    // its update writes.
    activate(0);
    call(game::view_cameras_update, {set});
    EXPECT_EQ(box(0x8016A520), (std::array<float, 6>{-1, -1, -1, 1, 1, 1}));
    EXPECT_EQ(box(0x8016A4E0), (std::array<float, 6>{-2, -2, -2, 2, 2, 2}));
    EXPECT_EQ(u32_at(0x8016A500), 0x10u);

    // Restores the recording fake so no update rewrites a box in the second part.
    record(game::view_camera_update, "update");
    activate(2);
    put_box(camera(0) + 0x350, {0, 5, 0, 10, 6, 10});
    put_box(camera(0) + 0x368, {1, 1, 1, 3, 3, 3});
    put_u32(camera(0) + 0x64, 0x1);
    put_box(camera(1) + 0x350, {-4, 6, 2, 8, 7, 12});
    put_box(camera(1) + 0x368, {2, 0, 2, 4, 2, 2});
    put_u32(camera(1) + 0x64, 0x4);
    // With two views the main camera's ±9 box drops out and each merge is a per-axis union: min(0,
    // -4), min(5, 6), min(0, 2) and max(10, 8), max(6, 7), max(10, 12) give (-4, 5, 0, 10, 7, 12);
    // the flags give 0x1 | 0x4 = 0x5.
    call(game::view_cameras_update, {set});
    EXPECT_EQ(box(0x8016A520), (std::array<float, 6>{-4, 5, 0, 10, 7, 12}));
    EXPECT_EQ(box(0x8016A4E0), (std::array<float, 6>{1, 0, 1, 4, 3, 3}));
    EXPECT_EQ(u32_at(0x8016A500), 0x5u);
}

TEST_F(CameraPassTest, ActiveCamerasAreUpdatedHereOnlyWhilePausedOrHeldByTheSequence) {
    activate(2);
    call(game::view_cameras_update, {set});
    EXPECT_EQ(calls, std::vector<std::string>{"update(main)"}) << "normal play";

    calls.clear();
    // Setting 0x80124ECD makes each active camera update after the main one.
    put_u8(0x80124ECD, 1);
    call(game::view_cameras_update, {set});
    EXPECT_EQ(calls, (std::vector<std::string>{"update(main)", "update(cam0)", "update(cam1)"})) << "paused";

    calls.clear();
    put_u8(0x80124ECD, 0);
    set_sequence_active(true);
    put_u32(sequence + 0x3C, 1);  // held
    put_f32(sequence + 0x1C, 5.0f);
    put_f32(sequence + 0x34, 10.0f);  // inside its window
    call(game::view_cameras_update, {set});
    EXPECT_EQ(calls, (std::vector<std::string>{"update(main)", "update(cam0)", "update(cam0)", "update(cam0)",
                                               "update(cam1)"}))
        << "held, in its window and active: the first camera once for each";
}

TEST_F(CameraPassTest, DeadShakeSourcesReturnToTheFreeList) {
    constexpr std::uint32_t sources = 0x80450000;
    // Both lists start empty; the three sources, 84 bytes apart, are pushed onto the one at
    // +0x11D4.
    call(game::list_init, {set + 0x11C0, 0, 4});
    call(game::list_init, {set + 0x11D4, 0, 4});
    for (std::uint32_t i = 0; i < 3; ++i) call(game::list_push_back, {set + 0x11D4, sources + 84 * i});
    // Source 1 keeps one channel shaking; the others have died out on every channel.
    std::vector<std::uint32_t> stepped;
    fake(game::view_helper_b, [&](std::uint8_t*, MipsContext* c) {
        const std::uint32_t channel = vexo::arg_u32(c, 0);
        stepped.push_back(channel);
        // Nonzero means a channel has died out; only source 1's channel at +0x2C returns 0, so
        // source 1 alone survives.
        vexo::return_s32(c, channel == sources + 84 + 0x2C ? 0 : 1);
    });
    activate(0);
    call(game::view_cameras_update, {set});
    EXPECT_EQ(stepped.size(), 9u) << "three channels of each source";
    // The active list now holds source 1 alone, and its next link at +4 is cleared.
    EXPECT_EQ(u32_at(set + 0x11D4), sources + 84);
    EXPECT_EQ(u32_at(sources + 84 + 4), 0u);
    EXPECT_EQ(u32_at(set + 0x11C0), sources + 168) << "pushed to the front, in the order stepped";
    // Source 2, freed last, links to source 0, freed first.
    EXPECT_EQ(u32_at(sources + 168 + 4), sources);
}

TEST_F(CameraPassTest, AChangeInTheNumberOfViewsCountsDownFromTwo) {
    activate(1);
    // The first pass sees a changed count, so the countdown at +0x38 starts at 2 and falls to 0,
    // where it stays, while +0x34 keeps 1.
    const std::uint32_t expected[] = {2, 1, 0, 0};
    for (std::uint32_t countdown : expected) {
        call(game::view_cameras_update, {set});
        EXPECT_EQ(u32_at(set + 0x38), countdown);
        EXPECT_EQ(u32_at(set + 0x34), 1u);
    }
    activate(2);
    // A new count of 2 resets the countdown to 2 and is stored.
    call(game::view_cameras_update, {set});
    EXPECT_EQ(u32_at(set + 0x38), 2u);
    EXPECT_EQ(u32_at(set + 0x34), 2u);
}

TEST_F(CameraPassTest, AViewportStepsTowardItsTargetAndKeepsTheScreenClearing) {
    // Per field: step, timer when growing, timer when shrinking.
    for (std::uint32_t field = 0; field < 4; ++field) {
        // Field i's entries sit 12 bytes apart: step 10, grow timer 100 + i, shrink timer 200 + i.
        put_f32(0x800FB5C8 + 12 * field, 10.0f);
        put_f32(0x800FB5CC + 12 * field, 100.0f + field);
        put_f32(0x800FB5D0 + 12 * field, 200.0f + field);
    }
    const std::uint32_t cam = camera(0);
    put_rect(cam, {50, 50, 100, 100});
    // Screen-clear timer; a step that moves a field overwrites it.
    put_f32(0x8016A510, 7.0f);
    auto step = [&](const Rect& target) {
        // The floats travel bit-cast in integer argument slots, in the order width, height, left,
        // top.
        call(game::view_viewport_step, {cam, std::bit_cast<std::uint32_t>(target[2]), std::bit_cast<std::uint32_t>(target[3]),
                                        std::bit_cast<std::uint32_t>(target[0]), std::bit_cast<std::uint32_t>(target[1])});
    };
    step({50, 50, 100, 100});
    EXPECT_EQ(rect(cam), (Rect{50, 50, 100, 100}));
    EXPECT_EQ(f32_at(0x8016A510), 7.0f) << "at the target nothing is set";

    step({45, 50, 104, 80});  // left shrinks by 5 of its 10, width grows by 4, height shrinks
    // Left 50 -> 45 and width 100 -> 104 reach their targets within the step of 10, while height
    // moves only 10 of the 20 toward 80.
    EXPECT_EQ(rect(cam), (Rect{45, 50, 104, 90})) << "each field stops at its target";
    // 202 is the shrink timer of field 2, 200 + 2.
    EXPECT_EQ(f32_at(0x8016A510), 202.0f) << "the last field that moved sets the timer";

    // A nonzero input_stub result forces the jump.
    fake(game::input_stub, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    step({0, 0, 320, 240});
    EXPECT_EQ(rect(cam), (Rect{0, 0, 320, 240})) << "a forced step jumps to the target";
}

}  // namespace
