// The four-object screens' root handlers: the gated screen finishing at once while the gate flag
// is clear, and where each handler continues after closing.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/setup_screen_records.hpp"
#include "vexo/native_args.hpp"

namespace four_object_screens_test {
namespace {

namespace su = game::setup_screen;
namespace ob = game::uiobj;

// Both root handlers are called by address with a fixture-made screen object.
constexpr std::uint32_t gated_handler = 0x0042BBD8;
constexpr std::uint32_t plain_handler = 0x0042BD6C;

class FourObjectScreensTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // The flag is set in the constructor, before gtest calls SetUp.
    FourObjectScreensTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        // One lambda fakes all three common helpers. The captured f tells them apart: it counts
        // opens for a and records b's second argument as the closing duration.
        for (MipsFunction f : {game::ui_handler_common_a, game::ui_handler_common_b, game::ui_handler_common_c})
            fake(f, [this, f](std::uint8_t*, MipsContext* c) {
                if (f == game::ui_handler_common_a) ++opened;
                if (f == game::ui_handler_common_b) closing_duration.push_back(vexo::arg_u32(c, 1));
                vexo::return_s32(c, 0);
            });
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        // A nonzero first argument is recorded as 'F' (forward) and zero as 'B' (back).
        // ui_run_deferred always records 'F'.
        fake(game::ui_run_deferred_or_back,
             [this](std::uint8_t*, MipsContext* c) { continued.push_back(vexo::arg_u32(c, 0) != 0 ? 'F' : 'B'); });
        fake(game::ui_run_deferred, [this](std::uint8_t*, MipsContext*) { continued.push_back('F'); });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) {
            closes.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
    }
    std::uint32_t handle(std::uint32_t handler, std::uint32_t obj, std::uint32_t msg) {
        call_at(handler, {obj, msg, 0, 0});
        return v0();
    }
    // A screen counts as removed once tree_marked is set in its tree flags.
    bool removed(std::uint32_t obj) { return (u32_at(obj + ob::tree_flags) & ob::tree_marked) != 0; }

    int opened = 0;
    std::vector<std::uint32_t> closing_duration, closes;
    std::vector<char> continued;
};

// With the gate flag 0, message 2 opens nothing. The screen is marked removed and continues
// forward at once.
TEST_F(FourObjectScreensTest, TheGatedScreenFinishesForwardAtOnceWhileTheFlagIsClear) {
    put_u32(su::ui_gate_flag, 0);
    const std::uint32_t screen = make(0);
    put_u32(screen + ob::handler, gated_handler);
    handle(gated_handler, screen, 2);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(removed(screen));
    EXPECT_EQ(continued, (std::vector<char>{'F'}));
}

TEST_F(FourObjectScreensTest, ClosingTheGatedScreenRecordsTheDirection) {
    const struct {
        std::uint32_t msg;
        std::uint32_t flag_after;
        char direction;
    } cases[] = {{19, 0xFFFFFFFFu, 'B'}, {17, 0, 'F'}, {18, 0, 'F'}};
    for (const auto& c : cases) {
        put_u32(su::ui_gate_flag, 1);
        continued.clear();
        const std::uint32_t screen = make(0);
        // The gate flag is 1, so message 2 opens the screen, and each case adds one to `opened`.
        handle(gated_handler, screen, 2);
        EXPECT_EQ(handle(gated_handler, screen, c.msg), 0u);
        EXPECT_EQ(closes.back(), screen);
        // Message 3 after the close returns 1 and starts a closing of duration 1.
        EXPECT_EQ(handle(gated_handler, screen, 3), 1u);
        EXPECT_EQ(closing_duration.back(), 1u) << "the closing ends at its first tick";
        EXPECT_EQ(u32_at(su::ui_gate_flag), c.flag_after) << c.msg;
        handle(gated_handler, screen, 30);
        EXPECT_EQ(continued, (std::vector<char>{c.direction})) << c.msg;
    }
    EXPECT_EQ(opened, 3);
}

// The plain handler opens even with the gate flag 0. Its closing has duration 0, it goes forward
// even after message 19, and it is removed once message 30 is handled.
TEST_F(FourObjectScreensTest, ThePlainScreenAlwaysShowsAndContinuesForward) {
    put_u32(su::ui_gate_flag, 0);
    const std::uint32_t screen = make(0);
    handle(plain_handler, screen, 2);
    EXPECT_EQ(opened, 1);
    handle(plain_handler, screen, 19);
    EXPECT_EQ(handle(plain_handler, screen, 3), 1u);
    EXPECT_EQ(closing_duration.back(), 0u);
    handle(plain_handler, screen, 30);
    EXPECT_EQ(continued, (std::vector<char>{'F'}));
    EXPECT_TRUE(removed(screen));
}

}  // namespace
}  // namespace four_object_screens_test
