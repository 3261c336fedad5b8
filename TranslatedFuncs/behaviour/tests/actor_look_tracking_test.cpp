// Look-tracking: no model item or an empty joint range leaves the angles, no target turns
// them back toward 0, a target or the alert point sets clamped targets shared by the joints.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// All five records sit at fixed emulated addresses; the actor record lives 0x180 past the object,
// and look() passes both.
constexpr std::uint32_t look_object = 0x80300000;
constexpr std::uint32_t look_actor = look_object + 0x180;
constexpr std::uint32_t look_target = 0x80340000;
constexpr std::uint32_t look_item = 0x80350000;
constexpr std::uint32_t look_model = 0x80360000;

class LookTrackingTest : public testkit::GameTest {
protected:
    // Seeds a model item id and size that res_get must receive, and an item whose first word
    // chunk_ptr must receive. It also sets the model bytes at 0x18, 0x19 and 0x1A, which the first
    // test changes one at a time. The floats at 0x800FB9E0 to 0x800FB9EC match the clamps the
    // target test expects, -1 to 1 for yaw and -0.5 to 0.5 for pitch, and 0.25 at 0x800FB9F0 is
    // the step the approach fake checks.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(look_object + game::object::model_item, 0x00ABC000);
        put_u32(look_object + game::object::model_item_size, 0x400);
        put_u32(look_item, 0x80370000);
        put_u8(look_model + 0x18, 2);
        put_u8(look_model + 0x19, 5);
        put_u8(look_model + 0x1A, 4);
        put_f32(0x800FB9E0, -1.0f);
        put_f32(0x800FB9E4, 1.0f);
        put_f32(0x800FB9E8, -0.5f);
        put_f32(0x800FB9EC, 0.5f);
        put_f32(0x800FB9F0, 0.25f);
        put_f64(0x800FB9D8, 0.5);
        // Starting joint angles 0.1 and 0.2; the first test expects them back unchanged.
        put_f32(look_actor + 0x24, 0.1f);
        put_f32(look_actor + 0x28, 0.2f);
        // Records all seven arguments, three in registers and four on the stack, and returns item,
        // so setting item to 0 makes the lookup fail.
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            load = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::stack_arg_u32(r, c, 0),
                    vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 2), vexo::stack_arg_u32(r, c, 3)};
            vexo::return_s32(c, static_cast<std::int32_t>(item));
        });
        // chunk_ptr must get the word stored at the item; its result is the model whose range
        // bytes the routine reads.
        fake(game::chunk_ptr, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x80370000u);
            vexo::return_s32(c, static_cast<std::int32_t>(look_model));
        });
        // Returns 10; per the target test, half of it, 5, lifts both the object's and the target's
        // eye height.
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 10.0f); });
        // Records the point passed in the three float argument registers and answers angle, the
        // value the cases vary.
        fake(game::obj_angle_to_point, [this](std::uint8_t*, MipsContext* c) {
            looked_at = {std::bit_cast<float>(vexo::arg_u32(c, 1)), std::bit_cast<float>(vexo::arg_u32(c, 2)),
                         std::bit_cast<float>(vexo::arg_u32(c, 3))};
            vexo::set_fpr_f32(c, 0, angle);
        });
        // Records the vector at the address in the first argument, the offset from the object's
        // eye to the target's, and answers pitch.
        fake(game::math_vec_pitch_angle, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t v = vexo::arg_u32(c, 0);
            offset = {vexo::load_f32(r, v), vexo::load_f32(r, v + 4), vexo::load_f32(r, v + 8)};
            vexo::set_fpr_f32(c, 0, pitch);
        });
        // Moves the total half way to its target, and records the targets.
        fake(game::math_approach_ptr, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t at = vexo::arg_u32(c, 0);
            const float t = std::bit_cast<float>(vexo::arg_u32(c, 1));
            EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 2)), 0.25f);
            targets.push_back(t);
            vexo::store_f32(r, at, (vexo::load_f32(r, at) + t) / 2.0f);
        });
    }
    // The extra pitch travels as the raw bits of a float in the third argument.
    void look(float extra = 0.0f) { call(game::actor_shared_a, {look_object, look_actor, std::bit_cast<std::uint32_t>(extra)}); }

    std::uint32_t item = look_item;
    float angle = 0.0f, pitch = 0.0f;
    // These record the fake calls; tests clear targets themselves between looks.
    std::vector<std::uint32_t> load;
    std::vector<float> looked_at, offset, targets;
};

TEST_F(LookTrackingTest, MissingItemOrEmptyRangeLeavesTheAngles) {
    // With no item found the routine stops after the lookup, whose arguments are the item id
    // twice, the size, two zeros, 0x800FB9C0 and 1.
    item = 0;
    look();
    EXPECT_EQ(load, (std::vector<std::uint32_t>{0x00ABC000, 0x00ABC000, 0x400, 0, 0, 0x800FB9C0, 1}));
    item = look_item;
    // Setting 0x18 or 0x19 to 0xFF, each restored to 3 before the next case, and then 0x1A to 0
    // must each leave the angles too.
    for (std::uint32_t at : {0x18u, 0x19u}) {
        put_u8(look_model + at, 0xFF);
        look();
        put_u8(look_model + at, 3);
    }
    put_u8(look_model + 0x1A, 0);
    look();
    // None of the four looks reaches the approach fake.
    EXPECT_TRUE(targets.empty());
    EXPECT_EQ(f32_at(look_actor + 0x24), 0.1f);
    EXPECT_EQ(f32_at(look_actor + 0x28), 0.2f);
}

TEST_F(LookTrackingTest, WithoutTargetTheJointsTurnBackTowardZeroPlusTheExtraPitch) {
    // A nonzero word at +0x04 is needed for the actor to look anywhere, as the last check of the
    // target test shows.
    put_u32(look_actor + 0x3C, 0x2);
    put_u32(look_actor + 0x04, 256);
    look(0.3f);
    // With no target at +0x80 the yaw target is 0 and the pitch target is the extra 0.3.
    EXPECT_EQ(targets, (std::vector<float>{0.0f, 0.3f}));
    // Totals over four joints: 0.4 -> 0.2, 0.8 -> 0.55; spread again over four.
    EXPECT_FLOAT_EQ(f32_at(look_actor + 0x24), 0.05f);
    EXPECT_FLOAT_EQ(f32_at(look_actor + 0x28), 0.1375f);
    // No target means no angle to a point is asked for.
    EXPECT_TRUE(looked_at.empty());
}

TEST_F(LookTrackingTest, TargetAndAlertPointGiveClampedTargets) {
    put_u32(look_actor + 0x3C, 0x2);
    put_u32(look_actor + 0x04, 256);
    put_u32(look_actor + 0x80, look_target);
    put_f32(look_object + 8, 1.0f);
    put_f32(look_object + 12, 2.0f);
    put_f32(look_object + 16, 3.0f);
    // +0x70 adds 1 to the object's eye height, giving 2 + 1 + 5 = 8, so the offset's y is 25 - 8 =
    // 17.
    put_f32(look_object + 0x70, 1.0f);
    put_f32(look_target + 8, 11.0f);
    put_f32(look_target + 12, 20.0f);
    put_f32(look_target + 16, 13.0f);
    struct Case {
        float angle, pitch, yaw_target, pitch_target;
    };
    // The yaw target is the negated angle clamped to -1..1 and the pitch target is the pitch
    // clamped to -0.5..0.5: angle -3 gives 1, pitch 2 gives 0.5.
    for (const Case& k : {Case{0.5f, 0.25f, -0.5f, 0.25f}, Case{-3.0f, 2.0f, 1.0f, 0.5f}, Case{3.0f, -2.0f, -1.0f, -0.5f}}) {
        targets.clear();
        angle = k.angle;
        pitch = k.pitch;
        look();
        EXPECT_EQ(targets, (std::vector<float>{k.yaw_target, k.pitch_target})) << k.angle << " " << k.pitch;
    }
    // Eyes 5 above the feet (+0x70 and half of the kind's height 10).
    EXPECT_EQ(looked_at, (std::vector<float>{11.0f, 25.0f, 13.0f}));
    EXPECT_EQ(offset, (std::vector<float>{10.0f, 17.0f, 10.0f}));

    // State 12 at +0x34 makes the look point the three floats at 0x80105940, even with the target
    // cleared.
    put_u8(look_actor + 0x34, 12);
    put_u32(look_actor + 0x80, 0);
    put_f32(0x80105940, 7.0f);
    put_f32(0x80105944, 8.0f);
    put_f32(0x80105948, 9.0f);
    look();
    EXPECT_EQ(looked_at, (std::vector<float>{7.0f, 8.0f, 9.0f})) << "alerted: the alert point, even without a target";

    targets.clear();
    // With +0x04 zero both targets are 0 even though state 12 is still set.
    put_u32(look_actor + 0x04, 0);
    look();
    EXPECT_EQ(targets, (std::vector<float>{0.0f, 0.0f})) << "an inactive actor looks nowhere";
}

}  // namespace
}  // namespace behaviour_test
