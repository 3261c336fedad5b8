// The view test over an identity orientation: distance, horizontal and vertical limits.

#include <cmath>
#include <cstdint>

#include "game/functions.hpp"
#include "object_fixture.hpp"

namespace {

namespace obj = game::object;

class ViewConeTest : public object_test::ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        put_f64(0x800FCE40, 0.0);  // eye-height factor
        put_f64(0x800FCE48, 1.0);  // limit scale
        put_f32(0x800FCE50, 1.0f);
        put_f32(0x800FCE54, 1.0f);
        // The viewer faces +z; the arc cosine is the exact one the game's table approximates.
        fake(game::obj_orient_quat, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t q = vexo::arg_u32(c, 0);
            put_f32(q, 0.0f);
            put_f32(q + 4, 0.0f);
            put_f32(q + 8, 0.0f);
            put_f32(q + 12, 1.0f);
        });
        fake(game::math_trig_table, [](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, std::acos(vexo::fpr_f32(c, 12)));
        });
        viewer = object(0, obj::class_scenery, 0);
        target = object(1, obj::class_scenery, 0);
    }
    bool sees(float x, float y, float z, float distance, float horizontal, float vertical) {
        put_f32(target + obj::position, x);
        put_f32(target + obj::position + 4, y);
        put_f32(target + obj::position + 8, z);
        call(game::obj_can_see, {viewer, target, std::bit_cast<std::uint32_t>(distance),
                                 std::bit_cast<std::uint32_t>(horizontal), std::bit_cast<std::uint32_t>(vertical)});
        return v0() == 1;
    }
    std::uint32_t viewer = 0, target = 0;
};

TEST_F(ViewConeTest, DistanceAndTheHorizontalLimit) {
    constexpr float pi = 3.14159265f;
    EXPECT_TRUE(sees(0.0f, 0.0f, 10.0f, 100.0f, 0.0f, 0.0f));   // straight ahead at the limit 0
    EXPECT_FALSE(sees(0.0f, 0.0f, 10.0f, 9.5f, pi, pi));        // too far
    EXPECT_FALSE(sees(0.0f, 0.0f, -10.0f, 100.0f, 3.0f, pi));   // behind
    const float right_angle = std::acos(0.0f);
    EXPECT_TRUE(sees(10.0f, 0.0f, 0.0f, 100.0f, right_angle, pi));  // exactly at the limit
    EXPECT_FALSE(sees(10.0f, 0.0f, 0.0f, 100.0f, std::nextafter(right_angle, 0.0f), pi));
}

TEST_F(ViewConeTest, VerticalLimitAndEyeHeights) {
    EXPECT_FALSE(sees(0.0f, 10.0f, 10.0f, 100.0f, 1.0f, 0.5f));  // 45 degrees up
    EXPECT_TRUE(sees(0.0f, 10.0f, 10.0f, 100.0f, 1.0f, 0.8f));

    put_f32(target + obj::height_offset, -10.0f);  // the target's eye back at the viewer's height
    EXPECT_TRUE(sees(0.0f, 10.0f, 10.0f, 100.0f, 1.0f, 0.0f));
}

}  // namespace
