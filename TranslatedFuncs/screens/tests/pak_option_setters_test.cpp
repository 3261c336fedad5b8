// The controller-pak dialog options: each leaves its message for the next frame with no delay,
// a later choice replaces an earlier one, and the leave options mark the screen's state.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "screens/pak_screen_records.hpp"
#include "testkit/game_test.hpp"

namespace pak_option_setters_test {
namespace {

namespace pk = game::pakscreen;

constexpr std::uint32_t state = 0x80300000;

struct Option {
    MipsFunction setter;
    std::uint32_t message;
    bool leaves;
};

const Option options[] = {
    {game::pak_opt_close, 3, false},
    {game::pak_opt_back, 200, false},
    {game::pak_opt_rescan, 220, false},
    {game::pak_opt_next_port, 221, false},
    {game::pak_opt_next_port_leave, 221, true},
    {game::pak_opt_close_leave, 3, true},
    {game::pak_opt_retry, 218, false},
    {game::pak_opt_repair_ask, 214, false},
    {game::pak_opt_repair, 215, false},
    {game::pak_opt_delete_ask, 212, false},
    {game::pak_opt_load, 207, false},
    {game::pak_opt_overwrite, 213, false},
    {game::pak_opt_manage, 202, false},
};

class PakOptionSettersTest : public testkit::GameTest {};

TEST_F(PakOptionSettersTest, EachOptionLeavesItsMessageWithNoDelay) {
    for (const Option& option : options) {
        put_u32(pk::state_ptr, state);
        put_u32(state + pk::state::leave_after, 0);
        put_u32(pk::pending_msg, 999);
        put_f32(pk::pending_delay, 2.5f);
        call(option.setter, {0x80200000});
        EXPECT_EQ(u32_at(pk::pending_msg), option.message);
        EXPECT_EQ(f32_at(pk::pending_delay), 0.0f);
        EXPECT_EQ(u32_at(state + pk::state::leave_after), option.leaves ? 1u : 0u) << option.message;
        if (option.leaves) {
            EXPECT_EQ(v0(), 1u);
        }
    }
}

TEST_F(PakOptionSettersTest, TheSecondChoiceOfAFrameReplacesTheFirst) {
    call(game::pak_opt_load, {0});
    call(game::pak_opt_back, {0});
    EXPECT_EQ(u32_at(pk::pending_msg), 200u);
}

// Through a state pointer of 0 the mark would land at address 0x24, outside game memory.
TEST_F(PakOptionSettersTest, ALeaveOptionWithoutAScreenLeavesOnlyItsMessage) {
    put_u32(pk::state_ptr, 0);
    call(game::pak_opt_close_leave, {0});
    EXPECT_EQ(u32_at(pk::pending_msg), 3u);
    EXPECT_EQ(v0(), 1u);
}

}  // namespace
}  // namespace pak_option_setters_test
