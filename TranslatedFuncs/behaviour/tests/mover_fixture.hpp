#pragma once
// A mover object on a clean image: its object, actor and sub-record, a frame-time factor,
// and fakes for the routines it calls that record what they were asked.

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {

class MoverFixture : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80300000;
    static constexpr std::uint32_t act = obj + 0x180;
    static constexpr std::uint32_t sub = 0x80310000;
    static constexpr std::uint32_t entry = 0x80340000;
    static constexpr std::uint32_t frame_time = 0x80104E78;
    static constexpr float dt = 0.5f;

    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(obj + 0x18, sub);
        put_f32(frame_time, dt);
        fake(game::obj_start_entry_by_id,
             [this](std::uint8_t*, MipsContext* c) { started.push_back(vexo::arg_u32(c, 2)); });
        fake(game::world_obj_query_b, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
            EXPECT_EQ(vexo::arg_u32(c, 1), obj);
            vexo::return_s32(c, switched_on ? 1 : 0);
        });
        // Easing that is easy to follow: half the argument.
        fake(game::math_cos_ease, [this](std::uint8_t*, MipsContext* c) {
            eased.push_back(vexo::fpr_f32(c, 12));
            vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) * 0.5f);
        });
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
    }

    std::vector<std::uint32_t> started;
    std::vector<float> eased;
    bool switched_on = true;
};

}  // namespace behaviour_test
