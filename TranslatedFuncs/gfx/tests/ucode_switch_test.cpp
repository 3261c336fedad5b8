// The microcode switch and its way back.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

using testkit::DisplayListCommand;

// Adds nothing to GameTest; the test uses its display-list capture.
class UcodeSwitchTest : public testkit::GameTest {};

// Each call writes five commands. The two groups share the first, fourth and fifth commands and
// differ in the words of the second and third.
TEST_F(UcodeSwitchTest, SwitchAndBackWriteTenCommands) {
    auto dl = capture_display_list();
    call(game::gfx_ucode_switch_a);
    call(game::gfx_ucode_switch_b);
    const std::vector<DisplayListCommand> expected = {
        {0xE9000000, 0}, {0xE1000000, 0x00114010}, {0xDD0007FF, 0x00111C40}, {0xDE000000, 0x80103340},
        {0xDE000000, 0x80103370},
        {0xE9000000, 0}, {0xE1000000, 0x00113BF0}, {0xDD0007FF, 0x001108B0}, {0xDE000000, 0x80103340},
        {0xDE000000, 0x80103370},
    };
    // Compares the whole list, so both the order and the count of commands are checked.
    EXPECT_EQ(dl.commands(), expected);
}

}  // namespace
