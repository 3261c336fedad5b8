// Large-record routines: facing a scene record, the push along the yaw, the cubic ease, the
// timer block, the view offsets, the raise, the joint bend and the touch forwarder.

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

// Exercises the large-record view and motion routines against simulated memory at fixed addresses:
// the large record, an object, the type record that the large record names at +0x18, and a scene
// record. SetUp installs a fake approach that moves a float a quarter of the way to its target.
// Most expected values below are therefore one quarter-step of the gap, or no change where a snap
// limit swallows the step. BigrecDc4Test adds the view target in the type record and the snap
// constants, then calls the update with a fixed record and flags word. Each test fakes the callees
// it observes and checks the words written back.
constexpr std::uint32_t view_large = 0x80300000;
constexpr std::uint32_t view_object = 0x80310000;
constexpr std::uint32_t view_type = 0x80320000;
constexpr std::uint32_t view_scene = 0x80330000;
// Global mode word; several routines below act differently when it is 0.
constexpr std::uint32_t view_mode = 0x801659C0;

class BigrecViewTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(view_large + 0x18, view_type);
        put_f32(0x80104E78, 1.0f);
        // Approach: a quarter of the way, as the frame-time factor 1 gives it.
        fake(game::math_approach_ptr, [](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t at = vexo::arg_u32(c, 0);
            const float target = std::bit_cast<float>(vexo::arg_u32(c, 1));
            EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 2)), 0.25f);
            const float v = vexo::load_f32(r, at);
            vexo::store_f32(r, at, v + (target - v) * 0.25f);
        });
    }
};

TEST_F(BigrecViewTest, FacingASceneRecordStoresItsDataAndSoundsOutsideModeZero) {
    std::uint32_t scene = 0;
    // The scene lookup is asked about the object and returns whatever scene holds, which is 0 on
    // the first call.
    fake(game::obj_rec136, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), view_object);
        vexo::return_s32(c, static_cast<std::int32_t>(scene));
    });
    std::vector<float> vectors;
    fake(game::math_vec_xz_angle, [&](std::uint8_t* r, MipsContext* c) {
        // Copies the three floats of the vector the routine builds, then returns 1.25 as the
        // angle.
        for (std::uint32_t i = 0; i < 12; i += 4) vectors.push_back(vexo::load_f32(r, vexo::arg_u32(c, 0) + i));
        vexo::set_fpr_f32(c, 0, 1.25f);
    });
    std::vector<std::uint32_t> sounds;
    fake(game::snd_req_server_a, [&](std::uint8_t* r, MipsContext* c) {
        sounds = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1)};
    });
    put_u32(view_large + 0xF64, 0x55);
    put_f32(view_large + 0xF5C, 9.0f);
    // With no scene record only +0xF64 changes, and the 9.0 at +0xF5C survives.
    call(game::bigrec_face_scene_rec, {view_large, view_object});
    EXPECT_EQ(u32_at(view_large + 0xF64), 0u);
    EXPECT_EQ(f32_at(view_large + 0xF5C), 9.0f) << "without a scene record only the record word is cleared";

    scene = view_scene;
    put_f32(view_object + 8, 1.0f);
    put_f32(view_object + 0xC, 2.0f);
    put_f32(view_object + 0x10, 3.0f);
    put_f32(view_scene + 0x38, 5.0f);
    put_f32(view_scene + 0x40, 10.0f);
    call(game::bigrec_face_scene_rec, {view_large, view_object});
    EXPECT_EQ(u32_at(view_large + 0xF64), view_scene);
    EXPECT_EQ(f32_at(view_large + 0xF5C), 0.0f);
    EXPECT_EQ(f32_at(view_large + 0xF68), 1.0f);
    EXPECT_EQ(f32_at(view_large + 0xF6C), 2.0f);
    EXPECT_EQ(f32_at(view_large + 0xF70), 3.0f);
    // The vector is the scene's x and z at +0x38 and +0x40 minus the object's, with y zeroed: 5 −
    // 1 = 4, 0, 10 − 3 = 7. +0xF68..+0xF70 copy the object's position, +0xF5C is reset and +0xF60
    // takes the angle.
    EXPECT_EQ(vectors, (std::vector<float>{4.0f, 0.0f, 7.0f}));
    EXPECT_EQ(f32_at(view_large + 0xF60), 1.25f);
    EXPECT_TRUE(sounds.empty()) << "mode 0 plays no sound";

    put_u32(view_mode, 5);
    call(game::bigrec_face_scene_rec, {view_large, view_object});
    // In mode 5 the sound call gets id 1149, 1.0f as its second argument, and 0 and −1 in its
    // first two stack slots.
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{1149, std::bit_cast<std::uint32_t>(1.0f), 0, 0xFFFFFFFF}));
}

TEST_F(BigrecViewTest, PushAlongYawAlwaysMarksAndPushesOnlyAfterState15) {
    put_f32(0x800FE25C, 6.0f);
    put_f32(0x800FE260, 0.0f);
    put_f64(0x800FE268, 2.0);
    // The sine and cosine stubs add 0.5 and 0.25 to their argument, so each output reveals the
    // angle that was passed.
    fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.5f + vexo::fpr_f32(c, 12)); });
    fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.25f + vexo::fpr_f32(c, 12)); });
    put_f32(view_object + 0x6C, 1.0f);
    put_f32(view_large + 0xDD4, 0.5f);
    put_u32(view_large + 0xCD4, 14);
    // In state 14 the flag word at +0x114 and the 6.0 at +0x1E4 are written, but the object's
    // +0x1C and +0x6C stay as they were.
    call(game::bigrec_push_along_yaw, {view_large, view_object});
    EXPECT_EQ(u32_at(view_large + 0x114), 0x800000u);
    EXPECT_EQ(f32_at(view_large + 0x1E4), 6.0f);
    EXPECT_EQ(f32_at(view_object + 0x1C), 0.0f);
    EXPECT_EQ(f32_at(view_object + 0x6C), 1.0f);

    put_u32(view_large + 0xCD4, 15);
    call(game::bigrec_push_along_yaw, {view_large, view_object});
    // 3.0 and 2.5 are 2.0 × (0.5 + 1) and 2.0 × (0.25 + 1), which matches an angle of 1.0. +0x6C
    // then gains the 0.5 from +0xDD4, and +0xDD4 is zeroed.
    EXPECT_EQ(f32_at(view_object + 0x1C), 3.0f);
    EXPECT_EQ(f32_at(view_object + 0x24), 2.5f);
    EXPECT_EQ(f32_at(view_object + 0x6C), 1.5f);
    EXPECT_EQ(f32_at(view_large + 0xDD4), 0.0f);
}

TEST_F(BigrecViewTest, EaseCubicTimerBlockAndViewThreshold) {
    put_f32(0x800FE270, 1.0f);
    // 1 − (1 − x)³: 0.5 gives 0.875 and x = 2 gives 2, so inputs above 1 are not clamped.
    for (const float x : {0.0f, 0.5f, 1.0f, 2.0f}) {
        set_f12(x);
        call(game::math_ease_cubic);
        EXPECT_EQ(f0(), 1.0f - (1.0f - x) * (1.0f - x) * (1.0f - x)) << x;
    }

    put_u32(0x800FE274, 90);
    put_u32(view_large + 0xDB4, 7);
    put_u32(view_large + 0xDC0, 3);
    // Start copies +0xDB4 into +0xDB8, loads +0xDBC from the 90 at 0x800FE274 and zeroes +0xDC0.
    call(game::bigrec_db8_start, {view_large});
    EXPECT_EQ(u32_at(view_large + 0xDB8), 7u);
    EXPECT_EQ(u32_at(view_large + 0xDBC), 90u);
    EXPECT_EQ(u32_at(view_large + 0xDC0), 0u);
    put_u32(view_large + 0xDB4, 8);
    put_u32(view_large + 0xDC0, 3);
    // Clear also copies +0xDB4, but it zeroes +0xDBC instead of loading it.
    call(game::bigrec_db8_clear, {view_large});
    EXPECT_EQ(u32_at(view_large + 0xDB8), 8u);
    EXPECT_EQ(u32_at(view_large + 0xDBC), 0u);
    EXPECT_EQ(u32_at(view_large + 0xDC0), 0u);

    put_f32(0x800FE278, 2.0f);
    // Only an offset strictly above the 2.0 threshold counts; an equal offset gives 0.
    for (const auto& [offset, above] : {std::pair{2.0f, 0u}, std::pair{2.5f, 1u}}) {
        put_f32(view_large + 0xDC4, offset);
        call(game::bigrec_dc4_above, {view_large});
        EXPECT_EQ(v0(), above) << offset;
    }
}

class BigrecDc4Test : public BigrecViewTest {
protected:
    static constexpr std::uint32_t record = 0x80340000;
    static constexpr std::uint32_t flags_word = 0x80350000;
    void SetUp() override {
        BigrecViewTest::SetUp();
        // View target used while the toggle at +0xDC8 is on; with the toggle off the target is 0.
        put_f32(view_type + 0x18C, 8.0f);
        put_f32(0x800FE27C, 0.1f);
        put_f32(0x800FE280, 0.1f);
        put_f32(0x800FE284, -0.5f);
        put_f32(0x800FE288, 0.5f);
    }
    // Each call runs one update of +0xDC4 toward its target through the quarter-step approach.
    void update() { call(game::bigrec_dc4_update, {view_large, record, 0x12345678, flags_word}); }
};

TEST_F(BigrecDc4Test, TheToggleIsKeptInState4AndClearedInOtherStates) {
    struct Case {
        std::uint32_t state, buttons, mode, toggle_after, view_flags_after;
    };
    const Case cases[] = {
        {4, 0x400, 0, 1, 0x18},  // kept
        {5, 0x400, 0, 0, 0x18},  // cleared
        {2, 0x400, 0, 0, 0x8},   // toggled off, view flags set to 8
        {3, 0x000, 0, 1, 0x18},  // no press
        {3, 0x400, 4, 1, 0x18},  // not in mode 0
    };
    // From 4.0 a kept toggle steps a quarter of the way toward 8 (5.0) and a cleared one toward 0
    // (3.0). Only the state-2 press also clears bit 0x10 of +0xBD4.
    for (const Case& c : cases) {
        put_u32(view_large + 0xCD0, c.state);
        put_u32(view_large + 0xD50, c.buttons);
        put_u32(view_mode, c.mode);
        // Toggle, view flags and offset are reset on every pass, so each case starts from the same
        // state.
        put_u32(view_large + 0xDC8, 1);
        put_u32(view_large + 0xBD4, 0x18);
        put_f32(view_large + 0xDC4, 4.0f);
        update();
        EXPECT_EQ(u32_at(view_large + 0xDC8), c.toggle_after) << c.state;
        EXPECT_EQ(u32_at(view_large + 0xBD4), c.view_flags_after) << c.state;
        EXPECT_EQ(f32_at(view_large + 0xDC4), c.toggle_after ? 5.0f : 3.0f) << c.state;
    }
}

TEST_F(BigrecDc4Test, SmallChangesSnapToNothingAndTheFlagClearsOnlyAtTargetZero) {
    put_u32(view_large + 0xCD0, 4);
    put_u32(view_large + 0xDC8, 1);
    put_u32(view_large + 0xBD4, 0x8);
    put_f32(view_large + 0xDC4, 7.8f);  // a quarter of 0.2 is below the snap
    update();
    EXPECT_EQ(f32_at(view_large + 0xDC4), 7.8f) << "rests short of its target";
    EXPECT_EQ(u32_at(view_large + 0xBD4), 0x8u) << "the target is not 0";
    EXPECT_EQ(u32_at(flags_word), 0x80u) << "0.2 from the target counts as aligned";

    put_u32(view_large + 0xDC8, 0);
    put_f32(view_large + 0xDC4, 0.2f);
    // The target is now 0, and 0.2 is again within snap distance. +0xBD4 is cleared, and of the
    // flags word only bit 0x80 is dropped.
    put_u32(flags_word, 0x81);
    update();
    EXPECT_EQ(f32_at(view_large + 0xDC4), 0.2f);
    EXPECT_EQ(u32_at(view_large + 0xBD4), 0u);
    EXPECT_EQ(u32_at(flags_word), 0x1u);

    put_u32(record + 0x38, 0x40000);  // forced to the view target
    put_u32(view_large + 0xBD4, 0x8);
    put_f32(view_large + 0xDC4, 0.0f);
    update();
    // With the toggle still off, the record flag sends +0xDC4 toward 8: 0 + 8 × 0.25 = 2.
    EXPECT_EQ(f32_at(view_large + 0xDC4), 2.0f);
    EXPECT_EQ(u32_at(view_large + 0xBD4), 0u);
}

TEST_F(BigrecViewTest, SecondViewOffsetApproachesItsTargetInStates11And12) {
    put_f32(0x800FE28C, 4.0f);
    put_f64(0x800FE290, 0.05);
    struct Case {
        std::uint32_t state;
        float before, after;
    };
    // States 11 and 12 approach the 4.0 target (0 → 1.0), and other states approach 0 (2.0 → 1.5).
    // 3.9 and 0.1 lie only 0.1 from their targets and stay put.
    const Case cases[] = {{11, 0.0f, 1.0f}, {12, 3.9f, 3.9f}, {10, 2.0f, 1.5f}, {0, 0.1f, 0.1f}};
    for (const Case& c : cases) {
        put_u32(view_large + 0xCD0, c.state);
        put_f32(view_large + 0xDCC, c.before);
        call(game::bigrec_dcc_update, {view_large});
        EXPECT_EQ(f32_at(view_large + 0xDCC), c.after) << c.state;
    }
}

TEST_F(BigrecViewTest, TheRaiseIsCutShortByASweepHit) {
    put_f32(view_type + 0xF8, 10.0f);
    put_f32(view_large + 0xE94, 1.0f);
    put_f32(view_large + 0xDC4, 2.0f);
    put_f32(view_large + 0xDCC, 1.0f);
    put_f32(view_large + 0xDAC, 1.0f);
    put_f32(view_large + 0xD8C, 20.0f);
    put_f32(view_object + 0xC, 5.0f);
    // util_1361 returns 3.0, which reaches the sweep as its seventh stack argument; the other
    // three helpers return 1.0.
    for (const auto function : {game::obj_kind_value_b, game::util_float_1362, game::util_1361, game::obj_kind_value})
        fake(function, [function](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, function == game::util_1361 ? 3.0f : 1.0f);
        });
    bool hits = false;
    std::vector<std::uint32_t> sweep;
    // Records the object, the height in the third argument and three stack slots, and reports a
    // hit only once hits is set.
    fake(game::s0_float_1240, [&](std::uint8_t* r, MipsContext* c) {
        sweep = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 2), vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 3),
                 vexo::stack_arg_u32(r, c, 6)};
        vexo::return_s32(c, hits ? 1 : 0);
    });
    call(game::bigrec_dac_raise, {view_large, view_object});  // 10 - 1 - 2 - 1 - 1 = 5
    // 6 is the starting 1 plus the raise of 5. The sweep also carries the type record's 10.0 and a
    // fixed address.
    EXPECT_EQ(f32_at(view_large + 0xDAC), 6.0f);
    EXPECT_EQ(sweep, (std::vector<std::uint32_t>{view_object, std::bit_cast<std::uint32_t>(5.0f),
                                                 std::bit_cast<std::uint32_t>(10.0f), 0x80127160,
                                                 std::bit_cast<std::uint32_t>(3.0f)}));

    hits = true;
    put_f32(view_large + 0xDAC, 1.0f);
    put_u32(view_large + 0xBD4, 0x8);  // the view offset no longer counts: h = 7
    put_u32(0x80126FE0, 0x80360000);
    put_f32(0x80360000 + 0xE8, 7.0f);  // blocked 2 above the object
    call(game::bigrec_dac_raise, {view_large, view_object});
    // With the hit, the gain is limited to the 2 between the object and the blocker, so +0xDAC
    // becomes 1 + 2 = 3.
    EXPECT_EQ(f32_at(view_large + 0xDAC), 3.0f);
    EXPECT_EQ(f32_at(view_large + 0xD8C), 15.0f);

    // Emptied so that the check below can tell that no sweep was made.
    sweep.clear();
    put_f32(view_large + 0xDAC, 10.0f);
    call(game::bigrec_dac_raise, {view_large, view_object});
    EXPECT_TRUE(sweep.empty()) << "a lowering needs no sweep";
    EXPECT_EQ(f32_at(view_large + 0xDAC), 8.0f);
}

TEST_F(BigrecViewTest, JointBendTurnsOnlyTheJointsOfItsRange) {
    constexpr std::uint32_t joint = 0x80370000, model = 0x80380000, matrix = 0x80390000;
    put_u32(joint + 0x08, view_object);
    put_u32(joint + 0x1C, model);
    put_u32(view_object + 0x1E8, view_large);
    put_u8(model + 0x18, 2);
    put_u8(model + 0x19, 4);
    put_u8(model + 0x1A, 4);
    put_f32(view_large + 0xDD0, 2.0f);
    put_f32(0x800FE298, 10.0f);
    std::vector<float> angles;
    fake(game::math_mtx_postrotate_x, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), matrix);
        angles.push_back(std::bit_cast<float>(vexo::arg_u32(c, 1)));
    });
    // Of indices 1, 2, 4 and 5, only two get a rotation, each of −0.5.
    for (const std::uint32_t index : {1u, 2u, 4u, 5u}) {
        put_u32(joint + 0x04, index);
        call(game::bigrec_joint_bend, {matrix, joint});
    }
    EXPECT_EQ(angles, (std::vector<float>{-0.5f, -0.5f}));
    // In state 15 the bend uses the 2.0 at +0xDD0 directly as its angle.
    put_u32(view_large + 0xCD0, 15);
    put_u32(joint + 0x04, 3);
    call(game::bigrec_joint_bend, {matrix, joint});
    EXPECT_EQ(angles.back(), 2.0f);
}

TEST_F(BigrecViewTest, TheSecondHookForwardsTouchesToTheLargeRecord) {
    put_u32(view_object + 0x1E8, view_large);
    std::vector<std::uint32_t> args;
    fake(game::bigrec_hit_special, [&](std::uint8_t*, MipsContext* c) {
        args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
    });
    // The hook reads the large record from the object's +0x1E8 and passes it first, followed by
    // its own three arguments unchanged.
    call(game::bigrec_hook_150, {view_object, view_object + 0x180, 0x80400000});
    EXPECT_EQ(args, (std::vector<std::uint32_t>{view_large, view_object, view_object + 0x180, 0x80400000}));
}

}  // namespace
}  // namespace behaviour_test
