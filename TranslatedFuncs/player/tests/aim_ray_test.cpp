// The aim ray and the lock-on markers: where the ray starts, what a linked record keeps,
// the marker state without markers, the lock with no lock time, and the aim-point matrix.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace aim_ray_test {
namespace {

// Fixed guest addresses the tests write into. The code under test finds result_record through the
// pointer that SetUp stores at 0x80126FE0.
constexpr std::uint32_t player = 0x80300000;
constexpr std::uint32_t view = 0x80320000;
constexpr std::uint32_t descriptor = 0x80350000;
constexpr std::uint32_t target = 0x80370000;
constexpr std::uint32_t result_record = 0x80126FF0;

// One sweep call as the sweep fake reads it: the start from argument registers 1 to 3, and the end
// from the first three stack arguments.
struct Segment {
    float from[3], to[3];
};

class AimRayTest : public testkit::GameTest {
protected:
    // Each test starts with the player at kind 25, and that kind's table slot points at the
    // descriptor. The far point sits 10 along the player's z axis from (1, 2, 3). Every sweep
    // misses unless a test installs its own fake.
    void SetUp() override {
        GameTest::SetUp();
        // The player's own transform: a translation to (1, 2, 3).
        fake(game::obj_build_transform, [](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t m = vexo::arg_u32(c, 1);
            // Indices 0, 5, 10 and 15 (i % 5 == 0) are the diagonal of the 4x4, so the matrix
            // starts as identity. Its translation row at 0x30 to 0x38 is then overwritten.
            for (std::uint32_t i = 0; i < 16; ++i) vexo::store_f32(ram, m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            vexo::store_f32(ram, m + 0x30, 1.0f);
            vexo::store_f32(ram, m + 0x34, 2.0f);
            vexo::store_f32(ram, m + 0x38, 3.0f);
        });
        fake(game::bigrec_get_translation, [](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t out = vexo::arg_u32(c, 1);
            vexo::store_f32(ram, out, 1.0f);
            vexo::store_f32(ram, out + 4, 2.0f);
            vexo::store_f32(ram, out + 8, 3.0f);
        });
        // Records every sweep and returns 0. A sweep therefore never hits here, and the tests can
        // count how many rays were cast.
        fake(game::sweep_segment_once, [this](std::uint8_t* ram, MipsContext* c) {
            Segment s{};
            for (unsigned i = 0; i < 3; ++i) {
                s.from[i] = std::bit_cast<float>(vexo::arg_u32(c, 1 + i));
                s.to[i] = std::bit_cast<float>(vexo::stack_arg_u32(ram, c, i));
            }
            sweeps.push_back(s);
            vexo::return_s32(c, 0);
        });
        // Writes 1.0 into the fourth float of the first argument's output and nothing else.
        fake(game::obj_orient_quat, [](std::uint8_t* ram, MipsContext* c) {
            vexo::store_f32(ram, vexo::arg_u32(c, 0) + 12, 1.0f);
        });
        put_u32(player + 0xBBC, 25);
        // The descriptor table at 0x8010BAC8 is indexed by kind in 4-byte steps, so kind 25 reads
        // the word at offset 100.
        put_u32(0x8010BAC8 + 4 * 25, descriptor);
        // The descriptor's two halves, 5 and 6, show up later in player+0xEF4. It holds 5 while
        // acquiring and 6 once locked.
        put_u16(descriptor + 0x18, 5);
        put_u16(descriptor + 0x1A, 6);
        put_f32(0x800FDA18, 0.5f);  // spring gain
        put_f32(0x800FDA1C, 0.5f);  // damping
        // With the translation z of 3, a length of 10 along the local z axis gives the far point's
        // z of 13. The first test checks this value.
        put_f32(0x800FDA20, 10.0f); // ray length
        put_f64(0x800FDA28, 1.0);
        put_f32(0x80104E78, 0.25f);
        put_u32(0x80126FE0, result_record);
    }

    // Fakes the world-list search. It always stores found into the out-word given as argument 1.
    // It writes z at offset 8 of the point given as argument 2 only when found is nonzero, so a
    // miss leaves that point untouched.
    void find(std::uint32_t found, float z) {
        fake(game::target_search_world_list, [found, z](std::uint8_t* ram, MipsContext* c) {
            vexo::store_u32(ram, vexo::arg_u32(c, 1), found);
            const std::uint32_t at = vexo::arg_u32(c, 2);
            if (found != 0) vexo::store_f32(ram, at + 8, z);
        });
    }

    // Filled by the sweep fake and never cleared by the fixture. A test that calls more than once
    // must clear it itself.
    std::vector<Segment> sweeps;
};

TEST_F(AimRayTest, WithoutAViewOrWithAFreeViewTheRayStartsAtThePlayersOwnTransform) {
    find(0, 0.0f);
    // The first pass has no view at all. The second has a view whose word at +0x24 is 1. Both must
    // cast from the player's transform.
    for (std::uint32_t v : {0u, view}) {
        sweeps.clear();
        put_u32(player + 0x6DC, v);
        // Written in both passes. With v = 0 the player points at no view, so this value only
        // matters in the second pass.
        put_u32(view + 0x24, 1);
        call(game::aim_marker_update, {player});
        ASSERT_EQ(sweeps.size(), 1u);
        EXPECT_EQ(sweeps[0].from[0], 1.0f);
        EXPECT_EQ(sweeps[0].from[1], 2.0f);
        EXPECT_EQ(sweeps[0].from[2], 3.0f);
        EXPECT_EQ(sweeps[0].to[2], 13.0f);  // along its local z axis
        // The far z lands in player+0x147C. The hit word at 0x148C stays 0 because the sweep fake
        // never reports a hit.
        EXPECT_EQ(f32_at(player + 0x147C), 13.0f);
        EXPECT_EQ(u32_at(player + 0x148C), 0u);
    }
}

TEST_F(AimRayTest, AnEyeViewCastsFromItsCamera) {
    find(0, 0.0f);
    put_u32(player + 0x6DC, view);
    // Camera matrix with a diagonal of 2. The ray's end z of 20 is the ray length 10 times that 2,
    // and its start x of 7 comes from view+0x128.
    for (std::uint32_t i = 0; i < 16; ++i) put_f32(view + 0x160 + 4 * i, i % 5 == 0 ? 2.0f : 0.0f);
    put_f32(view + 0x128, 7.0f);
    call(game::aim_marker_update, {player});
    ASSERT_EQ(sweeps.size(), 1u);
    EXPECT_EQ(sweeps[0].from[0], 7.0f);
    EXPECT_EQ(sweeps[0].to[2], 20.0f);
}

TEST_F(AimRayTest, ALinkedRecordKeepsLastFramesMarkers) {
    // A nonzero word at player+0x15AC makes the update skip the cast entirely. No sweep runs, and
    // the marker state, lock fields and images keep last frame's values.
    put_u32(player + 0x15AC, 0x80390000);
    put_u32(player + 0xEE4, 2);
    put_f32(player + 0xF1C, 4.0f);
    put_u32(player + 0xF14, 77);
    put_u32(player + 0xF48, 1);
    call(game::aim_marker_update, {player});
    EXPECT_TRUE(sweeps.empty());
    EXPECT_EQ(u32_at(player + 0xEE4), 2u);
    EXPECT_EQ(f32_at(player + 0xF1C), 4.0f);
    EXPECT_EQ(u32_at(player + 0xF14), 77u);
    EXPECT_EQ(u32_at(player + 0xF48), 1u);
}

TEST_F(AimRayTest, WithoutMarkersTheStateStaysIdleWhileBothSpringsRun) {
    find(0, 0.0f);
    // 0xFFFF in the first image half means the kind has no markers. The state stays 0 and the
    // image reads -1, while 0xF14 reads 99.
    put_u16(descriptor + 0x18, 0xFFFF);
    call(game::aim_marker_update, {player});
    EXPECT_EQ(u32_at(player + 0xEE4), 0u);
    // Both markers start at 0 and are pulled toward the far point (1, 2, 13): velocity
    // 0.5 x 13, position 6.5, velocity damped to 3.25.
    EXPECT_FLOAT_EQ(f32_at(player + 0xF24), 6.5f);
    EXPECT_FLOAT_EQ(f32_at(player + 0xF30), 3.25f);
    EXPECT_FLOAT_EQ(f32_at(player + 0xF00), 6.5f);
    EXPECT_FLOAT_EQ(f32_at(player + 0xF0C), 3.25f);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(player + 0xEF4)), -1);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(player + 0xF14)), 99);
}

// A kind outside the descriptor table, or a slot that holds no descriptor, shows no
// marker even when a target is found; the slots either side of the table are not read.
TEST_F(AimRayTest, AKindWithoutADescriptorShowsNoMarkers) {
    find(target, 40.0f);
    // Sentinels just outside the table. If kind -1 or kind 27 were read as slots, they would find
    // a valid descriptor and the state would change.
    put_u32(0x8010BAC8 - 4, descriptor);       // before the table: what kind -1 would read
    put_u32(0x8010BAC8 + 4 * 27, descriptor);  // just past it
    // Kind 25's own slot now holds no descriptor, so kind 25 covers the empty-slot case.
    put_u32(0x8010BAC8 + 4 * 25, 0);
    put_u8(0x80166080 + 6, 1);  // aim assist on: the search of a kind without one runs
    put_u32(player + 0x6D8, 0x80380000);
    put_u8(0x80380000 + 0x20, 0);
    fake(game::target_search_cone, [](std::uint8_t* ram, MipsContext* c) {
        vexo::store_u32(ram, vexo::arg_u32(c, 2), target);
    });
    // INT_MIN is the most negative kind. Its byte offset, 4 x kind, wraps to 0 in 32-bit
    // arithmetic, so it must not be read as slot 0.
    for (const std::int32_t kind : {-1, 27, 25, std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(kind);
        put_u32(player + 0xBBC, static_cast<std::uint32_t>(kind));
        // Resets the state before each kind, so every pass is checked from idle.
        put_u32(player + 0xEE4, 0);
        call(game::aim_marker_update, {player});
        EXPECT_EQ(u32_at(player + 0xEE4), 0u);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(player + 0xF14)), -1);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(player + 0xEF4)), -1);
    }
}

TEST_F(AimRayTest, WithNoLockTimeTheMarkersLockInTheFrameATargetIsFound) {
    find(target, 40.0f);
    // The first update finds the target and goes straight to state 2 with a lock progress of 0 at
    // 0xEE8. Marker 2 still shows the acquiring image 5 from descriptor+0x18.
    call(game::aim_marker_update, {player});
    EXPECT_EQ(u32_at(player + 0xEE4), 2u);
    EXPECT_EQ(u32_at(player + 0xEF0), target);
    EXPECT_EQ(f32_at(player + 0xEE8), 0.0f);
    EXPECT_EQ(u32_at(player + 0xF14), 106u);
    // New markers start at the far point (z 13); marker 1 goes toward the target's point,
    // 13 + 0.5 x (40 - 13), and marker 2 stays on the far point while acquiring.
    EXPECT_FLOAT_EQ(f32_at(player + 0xF24), 26.5f);
    EXPECT_FLOAT_EQ(f32_at(player + 0xF00), 13.0f);
    EXPECT_EQ(u32_at(player + 0xEF4), 5u);

    // The second update switches to the locked image 6 from descriptor+0x1A and records the target
    // in 0xF10.
    call(game::aim_marker_update, {player});
    EXPECT_EQ(u32_at(player + 0xEE4), 2u);
    EXPECT_EQ(u32_at(player + 0xEF4), 6u);  // the locked image
    EXPECT_EQ(u32_at(player + 0xF10), target);
}

TEST_F(AimRayTest, WithALockTimeTheMarkersKeepAcquiringUntilItHasRun) {
    put_u32(player + 0xBBC, 21);
    put_u32(0x8010BAC8 + 4 * 21, descriptor);
    // Lock time 0.5 for kind 21. The target comes from the cone search, not from the world-list
    // search.
    put_f32(0x800FDA24, 0.5f);
    fake(game::target_search_cone, [](std::uint8_t* ram, MipsContext* c) {
        vexo::store_u32(ram, vexo::arg_u32(c, 2), target);
    });
    call(game::aim_marker_update, {player});
    EXPECT_EQ(u32_at(player + 0xEE4), 1u);
    // After one update the progress is 0.25, below the lock time, so the state stays 1. On the
    // next update it reaches the lock time and the state becomes 2.
    EXPECT_FLOAT_EQ(f32_at(player + 0xEE8), 0.25f);
    call(game::aim_marker_update, {player});
    EXPECT_EQ(u32_at(player + 0xEE4), 2u);
    EXPECT_EQ(u32_at(player + 0xEF0), target);
}

TEST_F(AimRayTest, Kind10RecordsTheHitAndItsMatrixOnlyOutsideItsQuietSubStates) {
    put_u32(player + 0xBBC, 10);
    put_u32(0x8010BAC8 + 4 * 10, descriptor);
    put_u32(target + 0x18, 0x80380000);
    fake(game::sweep_segment_once, [](std::uint8_t* ram, MipsContext* c) {
        // Simulates a hit: the target goes into the result record's first word, with two floats at
        // +0xE4 and +0xF0, and the sweep returns 1.
        vexo::store_u32(ram, result_record, target);
        vexo::store_f32(ram, result_record + 0xE4, 8.0f);
        vexo::store_f32(ram, result_record + 0xF0, 0.5f);
        vexo::return_s32(c, 1);
    });
    int matrices = 0;
    fake(game::aim_marker_matrix, [&](std::uint8_t*, MipsContext* c) {
        ++matrices;
        EXPECT_EQ(vexo::arg_u32(c, 1), result_record + 0xE4);
        EXPECT_EQ(vexo::arg_u32(c, 2), result_record + 0xF0);
    });
    // The hit fields are copied on every pass. A count of 1 at the end means exactly one of these
    // four sub-states reaches aim_marker_matrix.
    for (std::int8_t sub_state : {1, 0, 8, 3}) {
        put_u8(player + 0x51C, static_cast<std::uint8_t>(sub_state));
        call(game::aim_marker_update, {player});
        EXPECT_EQ(u32_at(player + 0x148C), target);
        EXPECT_EQ(f32_at(player + 0x1474), 8.0f);
        EXPECT_EQ(f32_at(player + 0x1480), 0.5f);
    }
    EXPECT_EQ(matrices, 1);
}

TEST_F(AimRayTest, TheAimPointMatrixGoesToTheFramesSlot) {
    put_u32(0x80104E6C, 1);
    put_f32(0x800FDA14, 2.0f);
    std::vector<std::uint32_t> order;
    // Each fake appends its step number. The final check fixes the call order: direction to
    // quaternion, quaternion to matrix, x rotation, translation, scale, conversion.
    fake(game::math_quat_from_dir, [&](std::uint8_t*, MipsContext*) { order.push_back(1); });
    fake(game::math_quat_to_mtx, [&](std::uint8_t*, MipsContext*) { order.push_back(2); });
    fake(game::math_mtx_prerotate_x, [&](std::uint8_t*, MipsContext* c) {
        order.push_back(3);
        EXPECT_EQ(vexo::arg_u32(c, 1), 0x3FC90FDCu);
    });
    fake(game::math_mtx_translate, [&](std::uint8_t*, MipsContext* c) {
        order.push_back(4);
        // The translation is the first float of the point argument, which is 8.0 as written at
        // 0x80360000.
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 1)), 8.0f);
    });
    fake(game::math_mtx_scale_rows, [&](std::uint8_t*, MipsContext* c) {
        order.push_back(5);
        // The row scales are (2, 1, 2): the 2.0 set at 0x800FDA14 on the outer rows, with 1 in the
        // middle.
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 1)), 2.0f);
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 2)), 1.0f);
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 3)), 2.0f);
    });
    fake(game::math_mtx_f2l, [&](std::uint8_t*, MipsContext* c) {
        order.push_back(6);
        // The output goes to one 64-byte matrix past player+0x1490. This matches slot 1, the value
        // written at 0x80104E6C.
        EXPECT_EQ(vexo::arg_u32(c, 1), player + 0x1490 + 64);
    });
    put_f32(0x80360000, 8.0f);
    call(game::aim_marker_matrix, {player, 0x80360000, 0x80360010});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(player + 0x13A4), 1u);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));

    order.clear();
    put_u32(player + 0x13A4, 0);
    // With no direction argument, no matrix step runs. The flag at 0x13A4 is still set to 1 and
    // the return value is left unchecked.
    call(game::aim_marker_matrix, {player, 0x80360000, 0});
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(u32_at(player + 0x13A4), 1u);
}

}  // namespace
}  // namespace aim_ray_test
