// The set-up options screen: its directions on closing, the entry gate and the preset picture.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/tests/menu_screen_fixture.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace setup_options_screen_test {
namespace {

namespace gs = game::game_state;
namespace ob = game::uiobj;

// Each test calls a screen handler with one message number and checks focus, the timer, the
// screens closed or the direction given for continuing. Opening the options screen focuses the
// focusable item 13 and zeroes the timer, and message 9 zeroes it again. After message 3 returns 1
// and message 30 follows, the screen continues backward ('B') if message 19 or 12 closed it first,
// and forward ('F') otherwise. The entry gate asks the faked query about the current entry 9 and
// closes only on message 17 once entries are reported. The preset picture takes its text2 from the
// word table slot chosen by the mode options value.
class SetupOptionsTest : public menu_screen_fixture::MenuScreenTest {};

TEST_F(SetupOptionsTest, OpeningFocusesItemThirteenAndTheCountdownNeverRuns) {
    const std::uint32_t screen = make(0);
    const std::uint32_t item = make(13);
    put_u32(item + ob::style, ob::style_focusable);
    attach(screen, make(12));
    attach(screen, item);
    put_f32(screen + ob::timer, 3.0f);
    handle(game::scr_setup_options_handler, screen, 2);
    EXPECT_EQ(field(screen, ob::focus), item);
    EXPECT_EQ(f32_at(screen + ob::timer), 0.0f);
    put_f32(screen + ob::timer, 3.0f);
    handle(game::scr_setup_options_handler, screen, 9);
    EXPECT_EQ(f32_at(screen + ob::timer), 0.0f);
}

TEST_F(SetupOptionsTest, ClosingGoesForwardUnlessLeftOrTimedOut) {
    const struct {
        std::uint32_t leave;
        char direction;
    } cases[] = {{19, 'B'}, {12, 'B'}, {0, 'F'}};
    for (const auto& c : cases) {
        continued.clear();
        const std::uint32_t screen = make(0);
        if (c.leave != 0) {
            handle(game::scr_setup_options_handler, screen, c.leave);
            EXPECT_EQ(closes.back(), screen);
        }
        EXPECT_EQ(handle(game::scr_setup_options_handler, screen, 3), 1u);
        handle(game::scr_setup_options_handler, screen, 30);
        EXPECT_EQ(continued, (std::vector<char>{c.direction})) << c.leave;
    }
}

TEST_F(SetupOptionsTest, TheEntryGateClosesOnlyForAnAvailableEntry) {
    bool available = false;
    std::vector<std::uint32_t> asked;
    fake(game::table24_has_world_entries, [&](std::uint8_t*, MipsContext* c) {
        asked.push_back(vexo::arg_u32(c, 0));
        vexo::return_s32(c, available ? 1 : 0);
    });
    put_u32(gs::state_entry_current, 9);
    const std::uint32_t gate = make(0);
    EXPECT_EQ(handle(game::scr_entry_gate_handler, gate, 18), 0u);
    EXPECT_TRUE(closes.empty()) << "the screen stays open";
    available = true;
    handle(game::scr_entry_gate_handler, gate, 22);
    EXPECT_TRUE(closes.empty());
    handle(game::scr_entry_gate_handler, gate, 17);
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{gate}));
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{9, 9}));
}

TEST_F(SetupOptionsTest, ThePresetPictureFollowsThePresetKind) {
    put_u32(0x800F30F0 + 4 * 5, 0x00412345);
    put_u32(gs::state_mode_options, 5);
    const std::uint32_t picture = make(0);
    handle(game::scr_preset_image_handler, picture, 6);
    EXPECT_EQ(field(picture, ob::text2), 0x00412345u);
}

}  // namespace
}  // namespace setup_options_screen_test
