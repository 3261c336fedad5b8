// The four-way choice screen: the item of the stored value focused on opening, forward after a
// confirmation, backwards on leaving or a countdown, and the four setters.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/menu_screen_records.hpp"
#include "screens/tests/menu_screen_fixture.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace choice4_screen_test {
namespace {

namespace gs = game::game_state;
namespace ms = game::menu_screen;
namespace ob = game::uiobj;

// Checks the four-way choice screen handler and its setters through the shared menu screen
// fixture: which of items 12 to 15 gets focus on message 2, how confirmation (18) and leaving or
// the countdown (19, 12) close the screen forward or backwards, what messages 3 and 30 then
// report, and the help text lookup. Each test builds screens and items with make and attach,
// drives the handler with handle, and reads the fixture's recorded closes, closing directions and
// continuations.
class Choice4ScreenTest : public menu_screen_fixture::MenuScreenTest {};

TEST_F(Choice4ScreenTest, OpensOnTheItemOfTheStoredValue) {
    const struct {
        std::uint32_t stored, item;
    } cases[] = {{0, 12}, {1, 13}, {2, 14}, {3, 15}, {7, 13}, {0xFFFFFFFFu, 13}};
    for (const auto& c : cases) {
        put_u32(gs::state_menu_choice, c.stored);
        const std::uint32_t screen = make(0);
        std::vector<std::uint32_t> items;
        for (std::uint32_t id = 12; id <= 15; ++id) {
            const std::uint32_t item = make(id);
            put_u32(item + ob::style, ob::style_focusable);
            attach(screen, item);
            items.push_back(item);
        }
        // The timer is set beforehand so the check below shows that opening resets it to 0.
        put_f32(screen + ob::timer, 5.0f);
        handle(game::scr_choice4_handler, screen, 2);
        EXPECT_EQ(field(screen, ob::focus), items[c.item - 12]) << c.stored;
        EXPECT_EQ(f32_at(screen + ob::timer), 0.0f);
    }
}

TEST_F(Choice4ScreenTest, ConfirmingLetsTheItemActAndClosesForward) {
    std::vector<std::uint32_t> passed;
    // The fake records the message each item call receives, to show the confirmation is passed on
    // unchanged.
    fake(game::obj_call_handler, [&](std::uint8_t*, MipsContext* c) {
        passed.push_back(vexo::arg_u32(c, 1));
        vexo::return_s32(c, 0);
    });
    const std::uint32_t screen = make(0);
    // Message 18 with argument 2 must be reported as handled, be passed on once, and close the
    // screen once.
    EXPECT_EQ(handle(game::scr_choice4_handler, screen, 18, 2), 1u);
    EXPECT_EQ(passed, (std::vector<std::uint32_t>{18}));
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
    handle(game::scr_choice4_handler, screen, 3);
    // The direction stored while closing is read on message 3, and message 30 then continues
    // forward ('F').
    EXPECT_EQ(closing_forward.back(), 1u);
    handle(game::scr_choice4_handler, screen, 30);
    EXPECT_EQ(continued, (std::vector<char>{'F'}));
}

TEST_F(Choice4ScreenTest, LeavingOrTimingOutStepsBack) {
    // Message 19 and message 12 are expected to behave the same way, closing backwards with a
    // direction of 0 and continuing 'B'.
    for (std::uint32_t msg : {19u, 12u}) {
        const std::uint32_t screen = make(0);
        // The recorded lists are cleared each round so the checks see only this message's effects.
        continued.clear();
        closes.clear();
        handle(game::scr_choice4_handler, screen, msg);
        EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
        EXPECT_TRUE(backwards(screen));
        handle(game::scr_choice4_handler, screen, 3);
        EXPECT_EQ(closing_forward.back(), 0u);
        handle(game::scr_choice4_handler, screen, 30);
        EXPECT_EQ(continued, (std::vector<char>{'B'})) << msg;
    }
}

TEST_F(Choice4ScreenTest, TheSettersStoreTheirValue) {
    const struct {
        MipsFunction setter;
        std::uint32_t value;
    } cases[] = {
        {game::state_set_menu_choice_1, 1}, {game::state_set_menu_choice_2, 2}, {game::state_set_menu_choice_3, 3}};
    for (const auto& c : cases) {
        call(c.setter);
        EXPECT_EQ(u32_at(gs::state_menu_choice), c.value);
        // Setters 1 to 3 also return their value in v0; setter 0 is checked only for the stored
        // word.
        EXPECT_EQ(v0(), c.value);
    }
    call(game::state_set_menu_choice_0);
    EXPECT_EQ(u32_at(gs::state_menu_choice), 0u);
}

TEST_F(Choice4ScreenTest, TheHelpTextIsTheFocusedItems) {
    // The help table pairs an item id with a text pointer in 8-byte entries and ends at an id of
    // 0.
    const std::uint32_t table = 0x800F7350;
    put_u32(table, 13);
    put_u32(table + 4, 0x800F9000);
    put_u32(table + 8, 0);
    const std::uint32_t screen = make(0);
    const std::uint32_t item = make(13);
    put_u32(item + ob::style, ob::style_focusable);
    attach(screen, item);
    call(game::ui_focus_child, {screen, item});
    const std::uint32_t answer = take(4);
    // The request writes the text pointer of the focused item's id, here 13, into the 4-byte
    // answer.
    handle(game::scr_choice4_handler, screen, ms::msg_text_request, answer);
    EXPECT_EQ(u32_at(answer), 0x800F9000u);
}

}  // namespace
}  // namespace choice4_screen_test
