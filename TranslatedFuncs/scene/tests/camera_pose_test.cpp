// A camera's pose block, its floor zone and visibility mask, its mode entry and the resets of
// its bob, mode-state and layer blocks.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

constexpr std::uint32_t pose_camera = 0x80400000;
constexpr std::uint32_t pose_triangle = 0x80410000;
// The word stored at 0x80104F50 is copied into +0x64 by the reset and by every zone miss below.
constexpr std::uint32_t pose_default_mask = 0x0000FFFF;
// A zone hit takes its mask from the floor triangle's word at +0x1C.
constexpr std::uint32_t pose_triangle_mask = 0x00000042;

class CameraPoseTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(0x80104F50, pose_default_mask);
        put_u32(pose_triangle + 0x1C, pose_triangle_mask);
        // Zone bands: scale, upper and lower bound, one set per routine.
        put_f32(0x800FB7DC, 1.0f);
        put_f32(0x800FB7E0, 50.0f);
        put_f32(0x800FB7E4, 0.0f);
        // A second band (scale 2, same bounds) is used only by view_zone_refresh.
        put_f32(0x800FB878, 2.0f);
        put_f32(0x800FB87C, 50.0f);
        put_f32(0x800FB880, 0.0f);
        // The returned value is what the cases call the sequence window: nonzero opens it.
        fake(game::float_helper_1257, [this](std::uint8_t*, MipsContext* c) { c->gpr[2] = window_open ? 1 : 0; });
        // The triangle lookup must receive 0x8013DC70 and the camera's position at +0x38. It
        // returns found_triangle.
        fake(game::scene_helper_a, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(static_cast<std::uint32_t>(c->gpr[4]), 0x8013DC70u);
            EXPECT_EQ(static_cast<std::uint32_t>(c->gpr[5]), pose_camera + 0x38);
            c->gpr[2] = static_cast<std::int32_t>(found_triangle);
        });
        // The floor query gets the triangle and the x and z of the position (3 and 7). It returns
        // floor_height in f0.
        fake(game::coll_tri_point_query, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(static_cast<std::uint32_t>(c->gpr[4]), pose_triangle);
            EXPECT_EQ(std::bit_cast<float>(static_cast<std::uint32_t>(c->gpr[5])), 3.0f);  // x
            EXPECT_EQ(std::bit_cast<float>(static_cast<std::uint32_t>(c->gpr[6])), 7.0f);  // z
            vexo::set_fpr_f32(c, 0, floor_height);
        });
    }

    // view_pose_set with position (3, y, 7), eye height 10 and the given triangle and weight.
    void set_pose(float y, std::uint32_t triangle, float fov_weight) {
        // Floats travel as their raw 32-bit patterns in the integer argument slots.
        auto f = [](float v) -> std::int64_t { return std::bit_cast<std::uint32_t>(v); };
        // The words 0 to 4 land at +0x24 to +0x34. The position lands at +0x38, the eye height at
        // +0x44, 0.9 at +0x54, the triangle at +0x58 and 1.25 at +0x60.
        call(game::view_pose_set, {pose_camera, 0, 1, 2, 3, 4, f(3.0f), f(y), f(7.0f), f(10.0f), f(0.1f),
                                   f(0.2f), f(0.3f), f(0.9f), triangle, f(fov_weight), f(1.25f)});
    }

    // These three fields steer the fakes from each test or case.
    bool window_open = false;
    std::uint32_t found_triangle = 0;
    float floor_height = 0.0f;
};

TEST_F(CameraPoseTest, AResetPoseFacesTheDefaultWayWithTheDefaultMask) {
    // Filling 0x20 to 0x68 with a pattern shows exactly which words the reset writes.
    for (std::uint32_t at = 0x20; at < 0x6C; at += 4) put_u32(pose_camera + at, 0xABABABAB);
    put_f32(0x800FB7D4, 1.0f);
    put_f32(0x800FB7D8, 60.0f);
    // The reset takes the block's address, camera +0x24, rather than the camera itself.
    call(game::view_pose_reset, {pose_camera + 0x24});
    EXPECT_EQ(u32_at(pose_camera + 0x24), 1u);
    for (std::uint32_t at = 0x28; at <= 0x50; at += 4) EXPECT_EQ(u32_at(pose_camera + at), 0u) << std::hex << at;
    EXPECT_EQ(f32_at(pose_camera + 0x54), 1.0f);
    EXPECT_EQ(u32_at(pose_camera + 0x58), 0u);
    EXPECT_EQ(u32_at(pose_camera + 0x5C), 0u);
    // The reset copies 60 from 0x800FB7D8, and likewise the 1.0 at +0x54 from 0x800FB7D4.
    EXPECT_EQ(f32_at(pose_camera + 0x60), 60.0f);
    EXPECT_EQ(u32_at(pose_camera + 0x64), pose_default_mask);
    EXPECT_EQ(u32_at(pose_camera + 0x20), 0xABABABABu);  // outside the block
    EXPECT_EQ(u32_at(pose_camera + 0x68), 0xABABABABu);
}

TEST_F(CameraPoseTest, ASetPoseIsStoredInOrderAndPicksTheMaskOfItsFloorZone) {
    floor_height = 100.0f;
    set_pose(120.0f, pose_triangle, 0.0f);  // eye 30 above the floor: inside the band (0, 50)
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(u32_at(pose_camera + 0x24 + 4 * i), i);
    EXPECT_EQ(f32_at(pose_camera + 0x38), 3.0f);
    EXPECT_EQ(f32_at(pose_camera + 0x3C), 120.0f);
    EXPECT_EQ(f32_at(pose_camera + 0x44), 10.0f);
    EXPECT_EQ(f32_at(pose_camera + 0x54), 0.9f);
    EXPECT_EQ(u32_at(pose_camera + 0x58), pose_triangle);
    EXPECT_EQ(f32_at(pose_camera + 0x60), 1.25f);
    // The zone value is position y plus eye height minus floor: 120 + 10 - 100 = 30, times scale
    // 1. That falls strictly between 0 and 50, so the triangle's mask is used.
    EXPECT_EQ(u32_at(pose_camera + 0x64), pose_triangle_mask);

    struct ZoneCase {
        const char* what;
        float y;
        std::uint32_t triangle;
        float fov_weight;
        bool window;
        std::uint32_t mask;
    };
    // The band misses are 150 + 10 - 100 = 60, above 50, and 80 + 10 - 100 = -10, below 0. Each
    // remaining case changes one input and still yields the default mask.
    const ZoneCase cases[] = {
        {"above the band", 150.0f, pose_triangle, 0.0f, false, pose_default_mask},
        {"below the floor", 80.0f, pose_triangle, 0.0f, false, pose_default_mask},
        {"no floor triangle", 120.0f, 0, 0.0f, false, pose_default_mask},
        {"own field of view blended in", 120.0f, pose_triangle, 0.5f, false, pose_default_mask},
        {"sequence window active", 120.0f, 0, 0.0f, true, pose_default_mask},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        window_open = c.window;
        // Set on every pass so the window case has a triangle to find.
        found_triangle = pose_triangle;
        set_pose(c.y, c.triangle, c.fov_weight);
        EXPECT_EQ(u32_at(pose_camera + 0x64), c.mask);
        // Only in the window is the triangle looked up (and then never used for the mask).
        EXPECT_EQ(u32_at(pose_camera + 0x58), c.window ? pose_triangle : c.triangle);
    }
}

TEST_F(CameraPoseTest, TheZoneRefreshUsesItsOwnBand) {
    floor_height = 100.0f;
    // The refresh reads its inputs from the camera: the position at +0x38 to +0x40, the eye height
    // at +0x44 and the triangle at +0x58.
    put_f32(pose_camera + 0x38, 3.0f);
    put_f32(pose_camera + 0x3C, 120.0f);
    put_f32(pose_camera + 0x40, 7.0f);
    put_f32(pose_camera + 0x44, 10.0f);
    put_u32(pose_camera + 0x58, pose_triangle);
    call(game::view_zone_refresh, {pose_camera});  // scaled by 2: 60 is above its band
    EXPECT_EQ(u32_at(pose_camera + 0x64), pose_default_mask);
    put_f32(pose_camera + 0x3C, 105.0f);  // 2 x 15 = 30: inside
    call(game::view_zone_refresh, {pose_camera});
    EXPECT_EQ(u32_at(pose_camera + 0x64), pose_triangle_mask);
}

TEST_F(CameraPoseTest, EnteringAModeClearsItsStateAndRunsTheEntryRoutineIfAny) {
    // An address with a fake routine, so reaching it through the mode table can be observed.
    constexpr std::uint32_t entry = 0x00FFE100;
    std::vector<std::uint32_t> entered;
    fake_at(entry, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(static_cast<std::uint32_t>(c->gpr[4]), pose_camera);
        EXPECT_EQ(vexo::load_u32(r, pose_camera + 0x18), 0u);  // cleared before the call
        entered.push_back(static_cast<std::uint32_t>(c->gpr[5]));
    });
    // The mode table at 0x80105780 has 8-byte entries, so mode 3's routine word is at +24.
    put_u32(0x80105780 + 8 * 3, entry);
    put_u32(0x80105780 - 8, entry);  // entry of mode -1, before the table
    for (std::uint32_t mode : {3u, 4u, 0xFFFFu}) {
        // State words are dirtied before each entry so the clearing can be seen every time.
        put_u32(pose_camera + 0x18, 0x11111111);
        put_u16(pose_camera + 0x1C, 0x2222);
        put_u32(pose_camera + 0x20, 0x33333333);
        call(game::view_mode_enter, {pose_camera, mode});
        // The mode is kept as a 16-bit value at +0x14.
        EXPECT_EQ(u16_at(pose_camera + 0x14), mode);
        EXPECT_EQ(u32_at(pose_camera + 0x18), 0u);
        EXPECT_EQ(u16_at(pose_camera + 0x1C), 0u);
        EXPECT_EQ(u32_at(pose_camera + 0x20), 0u);
    }
    EXPECT_EQ(entered, (std::vector<std::uint32_t>{3u, 0xFFFFu}));  // mode 4 has no entry routine
}

TEST_F(CameraPoseTest, TheBlockResetsPutTheirDefaults) {
    // The pattern shows which words each block reset leaves untouched.
    for (std::uint32_t at = 0x88; at < 0x120; at += 4) put_u32(pose_camera + at, 0xCDCDCDCD);
    put_f32(0x800FB7E8, 1.0f);
    put_f32(0x800FB7EC, 2.0f);
    put_f32(0x800FB7F0, 3.0f);
    put_f32(0x800FB7F4, 4.0f);
    put_f32(0x800FB808, 0.5f);

    // The bob reset fills +0x88 to +0x9C from the four floats at 0x800FB7E8 to 0x800FB7F4, with
    // zeros between them.
    call(game::view_bob_reset, {pose_camera});
    EXPECT_EQ(f32_at(pose_camera + 0x88), 1.0f);
    EXPECT_EQ(f32_at(pose_camera + 0x8C), 2.0f);
    EXPECT_EQ(u32_at(pose_camera + 0x90), 0u);
    EXPECT_EQ(u32_at(pose_camera + 0x94), 0u);
    EXPECT_EQ(f32_at(pose_camera + 0x98), 3.0f);
    EXPECT_EQ(f32_at(pose_camera + 0x9C), 4.0f);
    EXPECT_EQ(u32_at(pose_camera + 0xA0), 0xCDCDCDCDu);
    call(game::view_bob_reset, {0});  // no camera: a write near address 0 would fault

    // This reset zeroes its words and writes the float at 0x800FB808 into +0x110 and +0x114.
    call(game::view_block_fc_reset, {pose_camera});
    for (std::uint32_t at : {0xFCu, 0x100u, 0x104u, 0x108u, 0x10Cu, 0x118u}) {
        EXPECT_EQ(u32_at(pose_camera + at), 0u) << std::hex << at;
    }
    EXPECT_EQ(f32_at(pose_camera + 0x110), 0.5f);
    EXPECT_EQ(f32_at(pose_camera + 0x114), 0.5f);
    EXPECT_EQ(u32_at(pose_camera + 0xF8), 0xCDCDCDCDu);
    EXPECT_EQ(u32_at(pose_camera + 0x11C), 0xCDCDCDCDu);

    // A 7 is put at +0x100 before each mode call, which shows that the call clears it while
    // setting +0xFC to the mode's number.
    put_u32(pose_camera + 0x100, 7);
    call(game::view_block_fc_mode1, {pose_camera});
    EXPECT_EQ(u32_at(pose_camera + 0xFC), 1u);
    EXPECT_EQ(u32_at(pose_camera + 0x100), 0u);
    put_u32(pose_camera + 0x100, 7);
    call(game::view_block_fc_mode2, {pose_camera});
    EXPECT_EQ(u32_at(pose_camera + 0xFC), 2u);
    EXPECT_EQ(u32_at(pose_camera + 0x100), 0u);

    std::uint32_t layer_set = 0;
    // The routine at 0x0044C430 is faked to record its first argument.
    fake_at(0x0044C430, [&](std::uint8_t*, MipsContext* c) { layer_set = static_cast<std::uint32_t>(c->gpr[4]); });
    call(game::view_subpool_init_00293C90, {pose_camera});
    EXPECT_EQ(layer_set, pose_camera + 0x558);
}

}  // namespace
