// Starting an animation by index: refused for a negative index, and for a locked object
// unless forced.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

class AnimationStartTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80400000;

    void SetUp() override {
        GameTest::SetUp();
        put_u8(obj + game::object::record_class, game::object::class_actor);
        fake(game::obj_set_anim, [this](std::uint8_t*, MipsContext* c) {
            requested = vexo::arg_u32(c, 1);
            requested_for = vexo::arg_u32(c, 0);
        });
    }
    std::optional<std::uint32_t> requested;
    std::uint32_t requested_for = 0;
};

TEST_F(AnimationStartTest, LockedObjectTakesAnIndexOnlyWhenForced) {
    struct Case {
        std::uint32_t flags;
        std::int32_t index;
        std::uint32_t force;
        bool started;
    };
    const Case cases[] = {
        {0, 3, 0, true},
        {game::object::flag_anim_locked, 3, 0, false},
        {game::object::flag_anim_locked, 3, 1, true},
        {0, 0, 0, true},
        {0, -1, 1, false},
    };
    for (const Case& k : cases) {
        requested.reset();
        put_u32(obj + game::object::flags, k.flags);
        call(game::obj_start_checked, {obj, static_cast<std::uint32_t>(k.index), k.force});
        EXPECT_EQ(v0(), k.started ? 1u : 0u) << k.flags << " " << k.index << " " << k.force;
        EXPECT_EQ(requested.has_value(), k.started) << k.flags << " " << k.index << " " << k.force;
        if (k.started) {
            EXPECT_EQ(*requested, static_cast<std::uint32_t>(k.index));
            EXPECT_EQ(requested_for, obj);
        }
    }
}

}  // namespace
}  // namespace routines_test
