// Eye-to-eye sight sweeps: the viewer raised for the sweep and put back, and what each
// sweep reports.

#include <bit>
#include <cstdint>

#include "game/functions.hpp"
#include "object_fixture.hpp"

namespace {

namespace obj = game::object;

// A surface pointer written at either of these two addresses is what the sweep reports as a
// contact, and the test sets and clears them between checks.
constexpr std::uint32_t first_contact = 0x8012708C;
constexpr std::uint32_t second_contact = 0x801270A4;
constexpr std::uint32_t stopper = 0x80126FF0;
constexpr std::uint32_t surface = 0x80700000;

class AimSightTest : public object_test::ObjectTest {
protected:
    // The viewer stands at y 1 with height offset 2 and the target at y 5 with offset 1, so an
    // eye-to-eye sweep runs from 3 to 6. The sweep routine is replaced: it records the viewer's y
    // while it runs, the target height passed in a2 and the profile from the first stack word, and
    // it returns sweep_result.
    void SetUp() override {
        ObjectTest::SetUp();
        put_f64(0x800FCF70, 0.0);
        viewer = object(0, obj::class_scenery, 0);
        target = object(1, obj::class_scenery, 0);
        put_f32(viewer + obj::position + 4, 1.0f);
        put_f32(viewer + obj::height_offset, 2.0f);
        put_f32(target + obj::position + 4, 5.0f);
        put_f32(target + obj::height_offset, 1.0f);
        fake(game::s0_float_1237, [this](std::uint8_t* r, MipsContext* c) {
            swept_from_y = f32_at(vexo::arg_u32(c, 0) + obj::position + 4);
            swept_to_y = std::bit_cast<float>(vexo::arg_u32(c, 2));
            profile = vexo::stack_arg_u32(r, c, 0);
            vexo::return_s32(c, sweep_result);
        });
    }
    // Both checks take the viewer in a0, zero in a1 and the target in a2, and answer in v0.
    std::uint32_t check(MipsFunction f) {
        call(f, {viewer, 0, target});
        return v0();
    }
    std::uint32_t viewer = 0, target = 0, profile = 0;
    std::int32_t sweep_result = 0;
    float swept_from_y = 0.0f, swept_to_y = 0.0f;
};

TEST_F(AimSightTest, SurfaceSweepReportsAContactThatStopsSight) {
    EXPECT_EQ(check(game::obj_sight_check_a), 0u);
    EXPECT_EQ(profile, 0x80126E00u);
    EXPECT_EQ(swept_from_y, 3.0f);
    EXPECT_EQ(swept_to_y, 6.0f);
    EXPECT_EQ(f32_at(viewer + obj::position + 4), 1.0f);

    // A contact alone answers 0. Once the halfword at surface + 2 holds 0x2, a contact in either
    // slot answers 1.
    put_u32(second_contact, surface);
    EXPECT_EQ(check(game::obj_sight_check_a), 0u);  // a contact without the bit
    put_u16(surface + 2, 0x2);
    EXPECT_EQ(check(game::obj_sight_check_a), 1u);
    put_u32(second_contact, 0);
    put_u32(first_contact, surface);
    EXPECT_EQ(check(game::obj_sight_check_a), 1u);
}

// Here the sweep itself reports 1. A wall as stopper gives 1, a wall whose type carries flag
// 0x2000000 gives 0, and the target as stopper gives 0.
TEST_F(AimSightTest, ObjectSweepIgnoresTheTargetAndSeeThroughStoppers) {
    sweep_result = 1;
    const std::uint32_t wall = object(2, obj::class_scenery, 0);
    put_u32(stopper, wall);
    EXPECT_EQ(check(game::obj_sight_check_b), 1u);
    EXPECT_EQ(profile, 0x80126EE0u);
    put_u32(type_of(wall) + game::type_record::flags, 0x2000000);
    EXPECT_EQ(check(game::obj_sight_check_b), 0u);
    put_u32(stopper, target);
    EXPECT_EQ(check(game::obj_sight_check_b), 0u);
    EXPECT_EQ(f32_at(viewer + obj::position + 4), 1.0f);
}

}  // namespace
