// One object's frame against scripted steps: the gates, the animation's displacement added to
// the goal, attached objects and the kinds that stay, the matrix, warp and bounds steps and
// the kind-6 tail.

#include <string>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// Guest addresses used as the object, its type record, the item that res_get hands back, the model
// that item points to, and the routine named by the object's matrix_routine word; fake_at on that
// routine catches the call made through the word.
constexpr std::uint32_t frame_obj = 0x80400000;
constexpr std::uint32_t frame_type = 0x80401000;
constexpr std::uint32_t frame_item = 0x80402000;
constexpr std::uint32_t frame_model = 0x80403000;
constexpr std::uint32_t frame_matrix_routine = 0x80003000;

// SetUp builds one object of kind 1 (the first word of its type record) with the anim-table flag,
// position (10, 20, 30) and goal (1, 2, 3). It fakes every callee so that each one appends its
// step name to log, and the tests compare that log.
class ObjectFrameUpdateTest : public SweepTest {
protected:
    void SetUp() override {
        SweepTest::SetUp();
        put_u8(frame_obj, 1);
        put_u32(frame_obj + ob::type_record, frame_type);
        put_u32(frame_type, 1);
        put_u32(frame_obj + ob::flags, ob::flag_anim_table);
        put_u32(frame_obj + ob::matrix_routine, frame_matrix_routine);
        put_vec(frame_obj + ob::position, {10, 20, 30});
        put_vec(frame_obj + ob::goal_position, {1, 2, 3});
        // res_get returns frame_item, whose first word points at frame_model; the bounds fake
        // expects the box at frame_model + 8.
        put_u32(frame_item, frame_model);
        put_u32(frame_model, 1);
        put_u32(frame_model + 4, 8);
        put_u32(frame_model + 8, 32);
        // Stands in for the animation: it adds root to the position, so the step leaves a
        // displacement that the frame routine must take back out before the motion step.
        fake(game::obj_anim_update, [this](std::uint8_t*, MipsContext*) {
            log.push_back("anim");
            const Vec p = vec_at(frame_obj + ob::position);
            put_vec(frame_obj + ob::position, {p.x + root.x, p.y + root.y, p.z + root.z});
        });
        // The check against before requires the position to be back at its pre-frame value when
        // motion runs. The goal that motion receives in arg 1 becomes the new position and is kept
        // in target.
        fake(game::obj_motion_step_00234658, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("motion");
            EXPECT_EQ(vec_at(frame_obj + ob::position), before);
            target = vec_at(vexo::arg_u32(c, 1));
            put_vec(frame_obj + ob::position, target);
        });
        // Both arg 0 and the first stack argument must be the world record, arg 3 must be the
        // object plus 8, and arg 2 must point at a copy of the pre-frame position.
        fake(game::obj_update_state, [this](std::uint8_t* r, MipsContext* c) {
            log.push_back("state");
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 0), 0x8013DC70u) << "the world record, where the step reads it";
            EXPECT_EQ(vexo::arg_u32(c, 3), frame_obj + 8);
            EXPECT_EQ(vec_at(vexo::arg_u32(c, 2)), before);
        });
        fake(game::obj_turn_step, [this](std::uint8_t*, MipsContext*) { log.push_back("turn"); });
        // model_ready picks between the item and 0; the test without a model item shows which
        // steps depend on it.
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 3), 0u);
            EXPECT_EQ(vexo::stack_arg_u32(r, c, 3), 1u);
            vexo::return_s32(c, model_ready ? frame_item : 0);
        });
        // Reached only through the object's matrix_routine word, with arg 1 set to the object plus
        // 0x180.
        fake_at(frame_matrix_routine, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), frame_obj + 0x180);
            log.push_back("matrix");
        });
        // Writes (7, 8, 9) through arg 0, and the first test finds that vector at object + 0xA4.
        fake(game::list_call_each, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("warps");
            put_vec(vexo::arg_u32(c, 0), {7, 8, 9});
        });
        fake(game::gfx_box_transform, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("bounds");
            EXPECT_EQ(vexo::arg_u32(c, 1), frame_model + 8);
            EXPECT_EQ(vexo::arg_u32(c, 2), frame_obj + 0xFC);
        });
    }

    // before is taken here, ahead of the call, because the motion and state fakes compare against
    // it.
    std::vector<std::string> update() {
        log.clear();
        before = vec_at(frame_obj + ob::position);
        call(game::obj_update_frame, {frame_obj});
        return log;
    }

    // root is the displacement the anim fake adds, target is what motion wrote, and model_ready
    // chooses what res_get returns.
    Vec root{0, 0, 0};
    Vec target{};
    Vec before{};
    bool model_ready = true;
};

using Steps = std::vector<std::string>;

// With only the 0x2000 bit, nothing runs in world mode 0 or 4.
TEST_F(ObjectFrameUpdateTest, UnboundObjectsAreLeftAloneAndWorldModeFourRunsOnlyDrawableOnes) {
    for (const std::uint32_t mode : {0u, 4u}) {
        put_u32(0x8013DC70, mode);
        put_u32(frame_obj + ob::flags, 0x2000);
        EXPECT_TRUE(update().empty()) << mode;
    }
    // The world word is still 4 from the loop's last pass, so the anim-table flag without 0x2000
    // runs nothing.
    put_u32(frame_obj + ob::flags, ob::flag_anim_table);
    EXPECT_TRUE(update().empty());
    put_u32(frame_obj + ob::flags, ob::flag_anim_table | 0x2000);
    // With both bits set the full order runs: anim, motion, state, turn, matrix, warps, bounds.
    EXPECT_EQ(update(), (Steps{"anim", "motion", "state", "turn", "matrix", "warps", "bounds"}));
    EXPECT_EQ(vec_at(frame_obj + 0xA4), (Vec{7, 8, 9}));
}

TEST_F(ObjectFrameUpdateTest, TheAnimationsDisplacementShiftsTheGoal) {
    // Goal (1, 2, 3) plus root (0.5, -1, 2) gives (1.5, 1, 5), which is the goal motion must
    // receive.
    root = {0.5f, -1, 2};
    update();
    EXPECT_EQ(target, (Vec{1.5f, 1, 5}));
    EXPECT_EQ(vec_at(frame_obj + ob::position), target);
    // Only kind 1 runs the state step.
    put_u32(frame_type, 4);
    EXPECT_EQ(update(), (Steps{"anim", "motion", "turn", "matrix", "warps", "bounds"}));
}

TEST_F(ObjectFrameUpdateTest, AttachedObjectsAndStayingKindsEndAtTheirPreFramePosition) {
    // A nonzero root makes any displacement left behind visible in the final position.
    root = {5, 5, 5};
    // The flags 0x100000 and 0x200000 each drop motion and state, and the object ends at (10, 20,
    // 30) even though anim moved it by (5, 5, 5).
    for (const std::uint32_t flags : {0x100000u, 0x200000u}) {
        put_u32(frame_obj + ob::flags, ob::flag_anim_table | flags);
        EXPECT_EQ(update(), (Steps{"anim", "turn", "matrix", "warps", "bounds"}));
        EXPECT_EQ(vec_at(frame_obj + ob::position), (Vec{10, 20, 30}));
    }
    put_u32(frame_obj + ob::flags, ob::flag_anim_table);
    // Kinds 0, 6, 7 and 10 do the same: no motion or state, and the pre-frame position is kept.
    for (const std::uint32_t kind : {0u, 6u, 7u, 10u}) {
        put_u32(frame_type, kind);
        EXPECT_EQ(update(), (Steps{"anim", "turn", "matrix", "warps", "bounds"})) << kind;
        EXPECT_EQ(vec_at(frame_obj + ob::position), (Vec{10, 20, 30}));
    }
}

TEST_F(ObjectFrameUpdateTest, WithoutTheModelItemOnlyTheMatrixStepsAreSkipped) {
    // With the word at object + 0x180 set to 0x100000, only the warps step drops out.
    put_u32(frame_obj + 0x180, 0x100000);
    EXPECT_EQ(update(), (Steps{"anim", "motion", "state", "turn", "matrix", "bounds"}));
    // Without the model item and with kind 6, only anim and turn remain, so the matrix, warps and
    // bounds steps all drop out.
    model_ready = false;
    put_u32(frame_type, 6);
    put_u8(frame_obj + ob::current_entry_id, 0xFF);
    EXPECT_EQ(update(), (Steps{"anim", "turn"}));
    // An entry id byte of 0xFF gives 0xFFFFFFFF, so the byte is widened as signed.
    EXPECT_EQ(u32_at(frame_obj + ob::kind6_value), 0xFFFFFFFFu);
}

TEST_F(ObjectFrameUpdateTest, KindSixTakesItsEntryIdUnlessHeldForAFrame) {
    put_u32(frame_type, 6);
    put_u8(frame_obj + ob::current_entry_id, 12);
    put_u32(frame_obj + ob::kind6_value, sentinel);
    // A hold of 1 spends this frame: the hold is zeroed and the value stays at sentinel. The next
    // frame copies id 12.
    put_u32(frame_obj + ob::kind6_hold, 1);
    update();
    EXPECT_EQ(u32_at(frame_obj + ob::kind6_hold), 0u);
    EXPECT_EQ(u32_at(frame_obj + ob::kind6_value), sentinel);
    update();
    EXPECT_EQ(u32_at(frame_obj + ob::kind6_value), 12u);
    // Other kinds leave both words.
    put_u32(frame_type, 7);
    // For kind 7 the hold word is not consumed.
    put_u32(frame_obj + ob::kind6_hold, 1);
    update();
    EXPECT_EQ(u32_at(frame_obj + ob::kind6_hold), 1u);
}

TEST_F(ObjectFrameUpdateTest, TheGameFlagClearsThePartBit) {
    // With the word at 0x801659C8 zero, all nine bits stay set.
    put_u16(frame_obj + ob::part_bits, 0x1FF);
    update();
    EXPECT_EQ(u16_at(frame_obj + ob::part_bits), 0x1FFu);
    // Setting 0x80 in that word clears bit 0x100, so 0x1FF becomes 0x0FF.
    put_u32(0x801659C8, 0x80);
    update();
    EXPECT_EQ(u16_at(frame_obj + ob::part_bits), 0x0FFu);
}

}  // namespace
}  // namespace routines_test
