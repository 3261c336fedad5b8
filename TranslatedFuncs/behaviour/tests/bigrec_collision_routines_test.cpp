// Large-record routines that ask the sweeps and the scene: the trial move, the nearest
// other large record, the sphere clamp, the textured quad, the line of sight, the marker
// element, the scene flag and view trigger, and the sound control reset.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Tests large-record routines that query sweeps and the scene, each with its collaborators faked
// to record arguments or shape answers. Covered are a trial move that restores the object, the
// nearest-distance walk over the holder's list, a sphere clamp gated by a scene flag, a textured
// draw, a two-direction line-of-sight check, marker placement and release, a scene view toggle
// with its flag query, and a sound reset. The constants are fixed addresses for an object, a point
// and a scene record, plus a global mode word that several routines read.
constexpr std::uint32_t sweep_object = 0x80300000;
constexpr std::uint32_t sweep_point = 0x80310000;
constexpr std::uint32_t sweep_scene = 0x80320000;
// Global word read as a mode; the line-of-sight tests set it to 4 and 5 to change the outcome.
constexpr std::uint32_t sweep_mode = 0x801659C0;

using BigrecCollisionTest = testkit::GameTest;

// The object's first 0x60 bytes get distinct words, and the faked sweep overwrites them. The
// routine must put every word back, including y (+0xC) at 2.0, and report only through its result
// and the point.
TEST_F(BigrecCollisionTest, TryMoveReportsWhereTheSweepEndedAndLeavesTheObjectAsItWas) {
    for (std::uint32_t i = 0; i < 0x60; i += 4) put_u32(sweep_object + i, 0x1000 + i);
    put_f32(sweep_object + 0xC, 2.0f);
    put_f32(sweep_object + 0x70, 0.5f);
    put_f32(0x800FE2A0, 2.0f);
    fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 1.5f); });
    float swept_from_y = 0.0f;
    bool blocked = true;
    fake(game::s0_float_1237, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), sweep_object);
        EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), 0x80126E20u);
        // Records the y the sweep starts from; with the object's y of 2.0 and its +0x70 value of
        // 0.5 the test expects 5.5.
        swept_from_y = vexo::load_f32(r, sweep_object + 0xC);
        // The sweep moves the body and scribbles over its record.
        for (std::uint32_t i = 0; i < 0x50; i += 4) vexo::store_u32(r, sweep_object + i, 0xBAD);
        // Blocked ends the sweep at x 4, short of the requested 7; otherwise it reaches 7.
        vexo::store_f32(r, sweep_object + 8, blocked ? 4.0f : 7.0f);
        vexo::store_u32(r, sweep_object + 0xC, vexo::arg_u32(c, 2));
        vexo::store_u32(r, sweep_object + 0x10, vexo::arg_u32(c, 3));
    });
    put_f32(sweep_point, 7.0f);
    put_f32(sweep_point + 4, 8.0f);
    put_f32(sweep_point + 8, 9.0f);
    call(game::obj_try_move, {sweep_object, sweep_point});
    // A sweep that stops short returns 1 and writes its end x (4) into the point, while the
    // point's y is kept. A sweep that reaches x 7 returns 0.
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(swept_from_y, (2.0f + 3.0f) + 0.5f);
    EXPECT_EQ(f32_at(sweep_point), 4.0f);
    EXPECT_EQ(f32_at(sweep_point + 4), 8.0f);
    for (std::uint32_t i = 0; i < 0x60; i += 4)
        if (i != 0xC && i != 0x70) EXPECT_EQ(u32_at(sweep_object + i), 0x1000 + i) << std::hex << i;
    EXPECT_EQ(f32_at(sweep_object + 0xC), 2.0f);

    blocked = false;
    put_f32(sweep_point, 7.0f);
    call(game::obj_try_move, {sweep_object, sweep_point});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(BigrecCollisionTest, NearestLargeRecordSkipsItselfAndTheDefeated) {
    constexpr std::uint32_t holder = 0x80330000;
    constexpr std::uint32_t records[] = {0x80340000, 0x80350000, 0x80360000, 0x80370000};
    // The word at 0x800FE2A4 is the starting distance, so an empty list (head 0) returns 1000.
    put_f32(0x800FE2A4, 1000.0f);
    fake(game::math_vec3_dist_sq, [](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), sweep_point);
        // Distances come from each record's x, so the expected minimum can be read straight off
        // `distances`.
        vexo::set_fpr_f32(c, 0, vexo::load_f32(r, vexo::arg_u32(c, 1)));  // the record's x stands for the distance
    });
    call(game::bigrec_nearest_dist_sq, {holder, 0, sweep_point});
    EXPECT_EQ(f0(), 1000.0f) << "an empty list";

    put_u32(holder + 0x34, records[0]);
    put_u32(holder + 0x1C, 4);  // the array's count
    const float distances[] = {5.0f, 3.0f, 1.0f, 4.0f};
    const std::int32_t health[] = {256, 256, 0, 1};
    for (int i = 0; i < 4; ++i) {
        put_u32(records[i] + 0x15F0, i < 3 ? records[i + 1] : 0);
        put_f32(records[i] + 8, distances[i]);
        put_u32(records[i] + 0x6E8, static_cast<std::uint32_t>(health[i]));
    }
    // Skipping records[1] itself, and records[2] whose health (+0x6E8) is 0, leaves 5 and 4, so
    // the nearest is 4. Health 1 still counts.
    call(game::bigrec_nearest_dist_sq, {holder, records[1], sweep_point});
    EXPECT_EQ(f0(), 4.0f);
    call(game::bigrec_nearest_dist_sq, {holder, records[3], sweep_point});
    EXPECT_EQ(f0(), 3.0f);
}

// The walk ends after as many records as the holder's array has: a list that leads round
// again ends, and records past the count are not reached.
TEST_F(BigrecCollisionTest, NearestLargeRecordWalksNoMoreRecordsThanTheArrayHolds) {
    constexpr std::uint32_t holder = 0x80330000;
    constexpr std::uint32_t records[] = {0x80340000, 0x80350000, 0x80360000};
    put_f32(0x800FE2A4, 1000.0f);
    int measured = 0;
    fake(game::math_vec3_dist_sq, [&measured](std::uint8_t* r, MipsContext* c) {
        ++measured;
        vexo::set_fpr_f32(c, 0, vexo::load_f32(r, vexo::arg_u32(c, 1)));
    });
    put_u32(holder + 0x34, records[0]);
    const float distances[] = {5.0f, 3.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        put_u32(records[i] + 0x15F0, records[(i + 1) % 3]);  // the last leads back to the first
        put_f32(records[i] + 8, distances[i]);
        put_u32(records[i] + 0x6E8, 256);
    }
    struct Case {
        std::int32_t count;
        int measured;
        float nearest;
    };
    // The holder's count (+0x1C) is treated as a signed limit. A count of 3 measures each record
    // once and does not wrap round. A count of 2 stops before the 1.0 record, so the result is
    // 3.0. A count of 0 or -1 measures nothing and returns the 1000 start.
    for (const Case c : {Case{3, 3, 1.0f}, Case{2, 2, 3.0f}, Case{0, 0, 1000.0f}, Case{-1, 0, 1000.0f}}) {
        SCOPED_TRACE(c.count);
        measured = 0;
        put_u32(holder + 0x1C, static_cast<std::uint32_t>(c.count));
        call(game::bigrec_nearest_dist_sq, {holder, 0, sweep_point});
        EXPECT_EQ(measured, c.measured);
        EXPECT_EQ(f0(), c.nearest);
    }
}

TEST_F(BigrecCollisionTest, SphereClampOnlyOnScenesWithItsFlag) {
    std::uint32_t scene = 0;
    fake(game::obj_rec136,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(scene)); });
    // Both fakes pass their float argument in f12 and answer in f0.
    fake(game::sqrtf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sqrt(vexo::fpr_f32(c, 12))); });
    std::vector<float> floors_asked_at;
    fake(game::obj_kind1_word_40, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), 0u);
        floors_asked_at.push_back(vexo::load_f32(r, sweep_object + 0xC));
        vexo::set_fpr_f32(c, 0, 50.0f);
    });
    // The word at 0x800FE2A8 (25) is the squared radius, tested against the x (+8) and y (+0xC)
    // values. A point at 9 + 100 lies outside it.
    put_f32(0x800FE2A8, 25.0f);
    put_f64(0x800FE2B0, 0.5);
    put_f32(sweep_object + 8, 3.0f);
    put_f32(sweep_object + 0xC, -10.0f);
    // With no scene from obj_rec136, and then with a scene whose +0x48 word has only 0x8000, the
    // point is left alone and no floor is asked.
    call(game::obj_sphere_clamp, {0, sweep_object});
    put_u32(sweep_scene + 0x48, 0x8000);
    scene = sweep_scene;
    call(game::obj_sphere_clamp, {0, sweep_object});
    EXPECT_EQ(f32_at(sweep_object + 0xC), -10.0f);
    EXPECT_TRUE(floors_asked_at.empty());

    put_u32(sweep_scene + 0x48, 0x4000);
    put_f32(sweep_object + 0xC, -4.0f);  // 9 + 16 is on the sphere, not outside it
    call(game::obj_sphere_clamp, {0, sweep_object});
    EXPECT_EQ(f32_at(sweep_object + 0xC), -4.0f);
    EXPECT_TRUE(floors_asked_at.empty()) << "a point inside the sphere is left alone";

    put_f32(sweep_object + 0xC, -10.0f);
    call(game::obj_sphere_clamp, {0, sweep_object});
    // Outside the sphere, y is pulled to -4 on the sphere (sqrt(25 - 9), keeping the sign), and
    // the floor is asked there. The final 49.5 follows from the faked floor of 50 and the 0.5
    // double at 0x800FE2B0.
    EXPECT_EQ(floors_asked_at, (std::vector<float>{-4.0f})) << "pulled onto the sphere, below as it was";
    EXPECT_EQ(f32_at(sweep_object + 0xC), 49.5f);
}

TEST_F(BigrecCollisionTest, TheTexturedQuadUsesThisFramesMatrix) {
    constexpr std::uint32_t large = 0x80340000;
    std::vector<std::uint32_t> drawn;
    fake(game::draw3d_textured_dl, [&](std::uint8_t*, MipsContext* c) { drawn.push_back(vexo::arg_u32(c, 0)); });
    put_u32(large + 0x13A4, 1);
    call(game::bigrec_draw_textured, {large});
    put_u32(large + 0x148C, 1);
    put_u32(0x80104E6C, 1);
    call(game::bigrec_draw_textured, {large});
    put_u32(large + 0x13A4, 0);
    call(game::bigrec_draw_textured, {large});
    // Only the second call draws: there +0x13A4, +0x148C and the word at 0x80104E6C are all
    // non-zero. The list drawn starts 64 bytes past +0x1490.
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{large + 0x1490 + 64}));
}

// The sweep fake logs a0, a1 and stack words 0 and 3, writes `hit` into the record that 0x80126FE0
// points at, and returns whether anything was hit. The actor fake checks it gets b+0x180 and
// answers `actor_state`. The words 1 and 11 are what an object's +0x18 points at to mark it as an
// actor or as a large record.
class BigrecSightTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t a = 0x80340000, b = 0x80350000, other = 0x80360000;
    static constexpr std::uint32_t pa = 0x80370000, pb = 0x80370010, hit_record = 0x80380000;
    static constexpr std::uint32_t sub_one = 0x80390000, sub_eleven = 0x80390010;
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(0x80126FE0, hit_record);
        put_u32(sub_one, 1);
        put_u32(sub_eleven, 11);
        put_f32(pa, 1.0f);
        put_f32(pb, 2.0f);
        fake(game::sweep_segment_once, [this](std::uint8_t* r, MipsContext* c) {
            sweeps.push_back(
                {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 3)});
            vexo::store_u32(r, hit_record, hit);
            vexo::return_s32(c, hit_anything ? 1 : 0);
        });
        fake(game::actor_helper_a, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), b + 0x180);
            vexo::return_s32(c, actor_state);
        });
    }
    // Direction 1 is checked from B's side and direction 0 from A's side; `to` 0 gives the case
    // without B.
    std::uint32_t sight(std::uint32_t direction, std::uint32_t to = b) {
        call(game::obj_line_of_sight, {a, to, pa, pb, direction});
        return v0();
    }
    std::vector<std::vector<std::uint32_t>> sweeps;
    std::uint32_t hit = 0;
    bool hit_anything = false;
    std::int32_t actor_state = 0;
};

TEST_F(BigrecSightTest, FromTheOtherSideTheSweepMustReachA) {
    hit_anything = true;
    hit = a;
    EXPECT_EQ(sight(1), 1u);
    // From B's side the sweep gets B, the float at pb (2.0), the float at pa (1.0) and 0x80127180.
    EXPECT_EQ(sweeps[0], (std::vector<std::uint32_t>{b, std::bit_cast<std::uint32_t>(2.0f),
                                                     std::bit_cast<std::uint32_t>(1.0f), 0x80127180}));
    hit = other;
    EXPECT_EQ(sight(1), 0u) << "something else is in the way";

    // With A's +0xEF0 set, a sweep that hits nothing counts as seen, and a missing B still counts
    // as not seen.
    put_u32(a + 0xEF0, 1);
    hit_anything = false;
    EXPECT_EQ(sight(1), 1u) << "nothing in the way";
    EXPECT_EQ(sight(1, 0), 0u) << "without B";
    hit_anything = true;
    // A hit on something other than A can still pass: an object marked 1 passes in mode 0 but not
    // in mode 4, and one marked 11 passes in mode 4.
    put_u32(other + 0x18, sub_one);
    EXPECT_EQ(sight(1), 1u) << "an actor in mode 0";
    put_u32(sweep_mode, 4);
    EXPECT_EQ(sight(1), 0u);
    put_u32(other + 0x18, sub_eleven);
    EXPECT_EQ(sight(1), 1u) << "a large record in the other modes";
}

TEST_F(BigrecSightTest, FromASideAHiddenActorIsNeverSeen) {
    hit_anything = true;
    hit = b;
    EXPECT_EQ(sight(0), 1u);
    EXPECT_EQ(sweeps.back()[0], a);
    put_u32(b + 0x18, sub_one);
    // Once B is marked as an actor in mode 0, states 9, 10, 11, 13 and 15 answer 0 before any
    // sweep runs. State 12, or a mode other than 0, lets the sweep decide.
    for (const std::int32_t state : {9, 10, 11, 13, 15}) {
        actor_state = state;
        sweeps.clear();
        EXPECT_EQ(sight(0), 0u) << state;
        EXPECT_TRUE(sweeps.empty());
    }
    actor_state = 12;
    EXPECT_EQ(sight(0), 1u);
    actor_state = 9;
    put_u32(sweep_mode, 5);
    EXPECT_EQ(sight(0), 1u) << "only mode 0 hides";
    hit = other;
    EXPECT_EQ(sight(0), 0u);
}

TEST_F(BigrecCollisionTest, MarkersArePlacedInFrontAndReleased) {
    constexpr std::uint32_t slot = 0x80340000, element = 0x80350000;
    std::uint32_t free_element = 0;
    fake(game::fx_element_start, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8015A97Cu);
        EXPECT_EQ(vexo::arg_u32(c, 1), 77u);
        vexo::return_s32(c, static_cast<std::int32_t>(free_element));
    });
    // The fake puts the offset along x at the given distance, with y 0 and z -0.5, so each
    // expected short traces simply.
    fake(game::obj_rotate_offset, [](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), sweep_object);
        const float distance = std::bit_cast<float>(vexo::stack_arg_u32(r, c, 0));
        vexo::store_f32(r, vexo::arg_u32(c, 0), distance);  // turned a quarter: along x
        vexo::store_f32(r, vexo::arg_u32(c, 0) + 4, 0.0f);
        vexo::store_f32(r, vexo::arg_u32(c, 0) + 8, -0.5f);
    });
    fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
    put_f64(0x800FE2B8, 1.5);
    put_f32(0x800FE2C0, 0.75f);
    put_f32(sweep_object + 8, 10.0f);
    put_f32(sweep_object + 0xC, -3.25f);
    put_f32(sweep_object + 0x10, 0.25f);

    call(game::obj_marker_place_002D9738, {sweep_object, slot, 77, std::bit_cast<std::uint32_t>(5.5f)});
    // When no element is free and the slot is empty, nothing is written.
    EXPECT_EQ(u32_at(slot), 0u) << "a full element list places nothing";
    EXPECT_EQ(u16_at(element + 0x16), 0u);

    free_element = element;
    call(game::obj_marker_place_002D9738, {sweep_object, slot, 77, std::bit_cast<std::uint32_t>(5.5f)});
    EXPECT_EQ(u32_at(slot), element);
    EXPECT_EQ(u16_at(element + 0x16), 1u);
    // The x short is 10 + 5.5 = 15.5, truncated to 15. The z short is 0.25 - 0.5 = -0.25,
    // truncated to 0. The +0xC float comes from 0x800FE2C0.
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(element + 0x10)), 15);
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(element + 0x12)), 0) << "-3.25 + 3 truncates toward zero";
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(element + 0x14)), 0);
    EXPECT_EQ(f32_at(element + 0x0C), 0.75f);

    // With no free element, a slot that already holds one still has that element moved: y -5 + 3 =
    // -2.
    free_element = 0;
    put_f32(sweep_object + 0xC, -5.0f);
    call(game::obj_marker_place_002D9738, {sweep_object, slot, 77, std::bit_cast<std::uint32_t>(5.5f)});
    EXPECT_EQ(static_cast<std::int16_t>(u16_at(element + 0x12)), -2) << "the slot's element moves";

    std::vector<std::uint32_t> released;
    fake(game::fx_element_release, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8015A97Cu);
        released.push_back(vexo::arg_u32(c, 1));
    });
    call(game::obj_marker_release, {0, slot});
    call(game::obj_marker_release, {0, slot});
    // Release passes the element once and clears the slot; a second release on the empty slot
    // calls nothing.
    EXPECT_EQ(released, (std::vector<std::uint32_t>{element}));
    EXPECT_EQ(u32_at(slot), 0u);
}

TEST_F(BigrecCollisionTest, SceneRecordsTriggerTheViewOnceAndRelease) {
    std::vector<std::uint32_t> found;
    int resets = 0;
    fake(game::world_find_type_obj, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
        found.push_back(vexo::arg_u32(c, 1));
        vexo::return_s32(c, static_cast<std::int32_t>(sweep_object));
    });
    fake(game::view_reset_records, [&](std::uint8_t*, MipsContext*) { ++resets; });
    // With no scene the view word at 0x8015ADD0 stays 0.
    call(game::scene_rec_view_trigger, {0});
    EXPECT_EQ(u32_at(0x8015ADD0), 0u);

    put_u16(sweep_scene + 0x58, 0x60);
    put_u16(sweep_scene + 0x6A, 0x9001);
    // Flags 0x60 turn the view on, look up the object of type +0x6A (0x9001) in table 0x8013DC70,
    // and store it at 0x8015ADB4.
    call(game::scene_rec_view_trigger, {sweep_scene});
    EXPECT_EQ(u32_at(0x8015ADD0), 1u);
    EXPECT_EQ(u32_at(0x8015ADB4), sweep_object);
    EXPECT_EQ(found, (std::vector<std::uint32_t>{0x9001}));
    call(game::scene_rec_view_trigger, {sweep_scene});
    EXPECT_EQ(u32_at(0x8015ADD0), 0u) << "already on: bit 0x40 turns it off";
    put_u16(sweep_scene + 0x58, 0x20);
    call(game::scene_rec_view_trigger, {sweep_scene});
    call(game::scene_rec_view_trigger, {sweep_scene});
    // Across the four calls with a scene, view_reset_records runs twice. With flags 0x20 (no
    // 0x40), a second call leaves the view on.
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(u32_at(0x8015ADD0), 1u);

    std::uint32_t scene = 0;
    fake(game::obj_rec136,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(scene)); });
    call(game::obj_scene_flag_40, {sweep_object});
    EXPECT_EQ(v0(), 0u);
    scene = sweep_scene;
    put_u16(sweep_scene + 0x56, 0x40);
    call(game::obj_scene_flag_40, {sweep_object});
    EXPECT_EQ(v0(), 1u);
    // Only bit 0x40 of +0x56 counts: every other bit set still answers 0, as does a missing scene.
    put_u16(sweep_scene + 0x56, 0xFFBF);
    call(game::obj_scene_flag_40, {sweep_object});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(BigrecCollisionTest, SoundControlIsSentZeroTwice) {
    std::vector<float> sent;
    fake(game::snd_req_set_fx_offset, [&](std::uint8_t*, MipsContext* c) {
        sent.push_back(vexo::fpr_f32(c, 12));
        // Overwriting f12 after each send shows that the second 0 is loaded again rather than left
        // over in the register.
        vexo::set_fpr_f32(c, 12, 9.0f);
    });
    call(game::bigrec_sound_ctl_zero, {0x80340000});
    EXPECT_EQ(sent, (std::vector<float>{0.0f, 0.0f}));
}

}  // namespace
}  // namespace behaviour_test
