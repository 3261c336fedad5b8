// The ready check (closes when every player at a controller has pressed once), the memory
// notice (shown once, never with the plain 4 MiB) and the six-object choice screen (the port
// that chose, and stepping back after the back button).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/port_settings_records.hpp"
#include "screens/results_screen_records.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace small_screens_test {
namespace {

namespace rs = game::results_screen;
namespace ps = game::player_slot;
namespace ob = game::uiobj;

// These handlers are run through call_at by handle.
constexpr std::uint32_t ready_handler = 0x0043BB20;
constexpr std::uint32_t notice_handler = 0x0043C490;
constexpr std::uint32_t choice_handler = 0x0043C770;
// This mode word is set to 1 before every test.
constexpr std::uint32_t state_mode = 0x801659C0;

class SmallScreensTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        // The opened count rises once per call. The notice test reads it to tell whether the
        // notice was shown.
        fake(game::ui_handler_common_a, [this](std::uint8_t*, MipsContext*) { ++opened; });
        fake(game::ui_handler_common_c, [](std::uint8_t*, MipsContext*) {});
        // The third argument of each call is logged. The choice test expects 1 for the forward
        // close and 0 for the back close.
        fake(game::ui_handler_common_b,
             [this](std::uint8_t*, MipsContext* c) { closing_focus_flag.push_back(vexo::arg_u32(c, 2)); });
        fake(game::ui_ticker_create, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(make(vexo::arg_u32(c, 0))));
        });
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        // Each screen asked to close is logged. The tests treat an empty list as "still open".
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) { closes.push_back(vexo::arg_u32(c, 0)); });
        fake(game::ui_run_deferred, [this](std::uint8_t*, MipsContext*) { continued.push_back('F'); });
        // A nonzero first argument logs 'F' and zero logs 'B', so continued shows whether the
        // screen went forward or back.
        fake(game::ui_run_deferred_or_back,
             [this](std::uint8_t*, MipsContext* c) { continued.push_back(vexo::arg_u32(c, 0) != 0 ? 'F' : 'B'); });
        // memory starts at 0x400000 bytes, which is 4 MiB.
        fake(game::util_mem_size,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(memory)); });
        put_u32(state_mode, 1);
    }
    std::uint32_t handle(std::uint32_t handler, std::uint32_t screen, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(handler, {screen, msg, a2, 0});
        return v0();
    }
    void controlled(std::uint32_t k, bool by_person) { put_u8(ps::record(k) + ps::controlled, by_person ? 1 : 0); }
    // All four ready flags are set to 1 before message 2, so a test can see that opening clears
    // them. The children with ids 2 to 5 are attached first.
    std::uint32_t ready_screen() {
        const std::uint32_t screen = make(0);
        for (std::uint32_t id = 2; id <= 5; ++id) attach(screen, make(id));
        for (std::uint32_t p = 1; p <= 4; ++p) put_u32(rs::ready_flag(p), 1);
        handle(ready_handler, screen, 2);
        return screen;
    }

    int opened = 0;
    std::uint32_t memory = 0x400000;
    std::vector<std::uint32_t> closing_focus_flag, closes;
    std::vector<char> continued;
};

// Players 1 and 3 are controlled. A second press on port 0 does not count twice. Port 1 maps to
// player 2, who is not controlled, so that player's flag stays 0. After port 2 marks player 3, the
// close waits for message 5 and is held back while state_input_blocked is set. Message 3 then
// returns 1, and message 30 goes forward.
TEST_F(SmallScreensTest, TheReadyCheckClosesOnceEveryControlledPlayerPressed) {
    controlled(1, true);
    controlled(3, true);
    const std::uint32_t screen = ready_screen();
    EXPECT_EQ(u32_at(rs::ready_flag(1)), 0u) << "the words are cleared on opening";
    handle(ready_handler, screen, 5);
    EXPECT_TRUE(closes.empty());

    handle(ready_handler, screen, 17, 0);  // port 0: player 1
    handle(ready_handler, screen, 18, 0);
    handle(ready_handler, screen, 5);
    EXPECT_TRUE(closes.empty()) << "the same player counts once";
    handle(ready_handler, screen, 19, 1);  // player 2 is the computer's
    EXPECT_EQ(u32_at(rs::ready_flag(2)), 0u);
    handle(ready_handler, screen, 5);
    EXPECT_TRUE(closes.empty());

    handle(ready_handler, screen, 17, 2);
    EXPECT_TRUE(closes.empty()) << "the check waits for the update";
    put_u32(screen + ob::state, u32_at(screen + ob::state) | ob::state_input_blocked);
    handle(ready_handler, screen, 5);
    EXPECT_TRUE(closes.empty()) << "not while input is blocked";
    put_u32(screen + ob::state, u32_at(screen + ob::state) & ~ob::state_input_blocked);
    handle(ready_handler, screen, 5);
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
    EXPECT_EQ(handle(ready_handler, screen, 3), 1u);
    handle(ready_handler, screen, 30);
    EXPECT_EQ(continued, (std::vector<char>{'F'}));
}

TEST_F(SmallScreensTest, APressWithNobodyAtAControllerClosesTheReadyCheck) {
    const std::uint32_t screen = ready_screen();
    // With no controlled player, a press from port -1 closes the screen at once and leaves every
    // flag 0.
    handle(ready_handler, screen, 17, 0xFFFFFFFFu);
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
    for (std::uint32_t p = 1; p <= 4; ++p) EXPECT_EQ(u32_at(rs::ready_flag(p)), 0u);
}

// Port 4 would be a fifth player. Even with record 5 marked controlled, the word just past the
// four flags keeps its 0x5A5A5A5A pattern, and nothing closes.
TEST_F(SmallScreensTest, APortBeyondTheFourPlayersMarksNobody) {
    controlled(1, true);
    const std::uint32_t screen = ready_screen();
    put_u8(ps::record(5) + ps::controlled, 1);  // whatever lies behind the four records
    put_u32(rs::ready_flags + 16, 0x5A5A5A5A);
    handle(ready_handler, screen, 17, 4);
    EXPECT_EQ(u32_at(rs::ready_flags + 16), 0x5A5A5A5Au);
    EXPECT_TRUE(closes.empty());
}

TEST_F(SmallScreensTest, TheMemoryNoticeShowsOnceAndNeverWithFourMiB) {
    put_u32(0x800F7A24, 0x40A00000);
    const struct {
        std::uint32_t memory;
        bool shown;
    } cases[] = {{0x400000, false}, {0x700000, true}, {0x800000, false}};
    // The cases run in order on shared state: 4 MiB shows nothing, 7 MiB shows the notice, and 8
    // MiB comes after it has been shown once. In every case the timer gets the word written before
    // the loop.
    for (const auto& c : cases) {
        memory = c.memory;
        messages.clear();
        const int before = opened;
        const std::uint32_t screen = make(0);
        handle(notice_handler, screen, 2);
        EXPECT_EQ(opened - before, c.shown ? 1 : 0) << std::hex << c.memory;
        // When the notice is not shown, exactly one message 30 is sent, passing the screen on.
        EXPECT_EQ(of_number(30).size(), c.shown ? 0u : 1u) << "passes on without showing";
        EXPECT_EQ(u32_at(screen + ob::timer), 0x40A00000u);
    }
    EXPECT_EQ(u32_at(rs::memory_note_shown), 1u);
}

// Message 18 with 2 stores 2 as the port-settings request. The first message 3 and 30 close with
// flag 1 and go forward. After back (19), message 3 returns 1 and 30 closes with flag 0, going
// back.
TEST_F(SmallScreensTest, TheChoiceScreenStepsBackAfterTheBackButton) {
    const std::uint32_t screen = make(0);
    handle(choice_handler, screen, 2);
    handle(choice_handler, screen, 18, 2);
    EXPECT_EQ(u32_at(game::portset::request), 2u);
    handle(choice_handler, screen, 3);
    handle(choice_handler, screen, 30);
    handle(choice_handler, screen, 19);
    EXPECT_EQ(handle(choice_handler, screen, 3), 1u);
    handle(choice_handler, screen, 30);
    EXPECT_EQ(closing_focus_flag, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(continued, (std::vector<char>{'F', 'B'}));
}

TEST_F(SmallScreensTest, TheChoiceScreenAnswersWithTheFocusedLeafsText) {
    // The table starts with id 4 paired with 0x1234, followed by a zero word.
    const std::uint32_t pairs = 0x800F7A30;
    put_u32(pairs, 4);
    put_u32(pairs + 4, 0x1234);
    put_u32(pairs + 8, 0);
    const std::uint32_t screen = make(0);
    const std::uint32_t leaf = attach(screen, make(4));
    const std::uint32_t result = 0x80400000;
    put_u32(result, 0xEEEE);
    // Message 24 writes to the address given as its third argument. Without a focus it leaves the
    // result's 0xEEEE, and with leaf 4 focused it writes that leaf's paired value.
    handle(choice_handler, screen, 24, result);
    EXPECT_EQ(u32_at(result), 0xEEEEu) << "nothing without a focus";
    put_u32(screen + ob::focus, leaf);
    handle(choice_handler, screen, 24, result);
    EXPECT_EQ(u32_at(result), 0x1234u);
}

}  // namespace
}  // namespace small_screens_test
