// The four-player set-up screen's root: the slot table it owns, the panels it builds, ports
// joining and leaving panels, and what happens once everybody taking part is ready.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_screen_records.hpp"
#include "screens/setup_slot_records.hpp"
#include "screens/tests/setup_screen_fixture.hpp"
#include "state/game_state_records.hpp"
#include "support/abi.hpp"
#include "vexo/native_args.hpp"

namespace setup_screen_test {
namespace {

using setup_screen_fixture::Contestant;
namespace ss = game::setup_slots;
namespace su = game::setup_screen;
namespace ob = game::uiobj;
namespace tp = game::uitemplate;
namespace rec = game::player_slot;

// The screen handler and the two template tables that templ() fills; frame_time is the float whose
// address message 5 carries.
constexpr std::uint32_t screen_handler = 0x00427668;
constexpr std::uint32_t screen_templates = 0x00428634;
constexpr std::uint32_t panel_templates = 0x00428784;
constexpr std::uint32_t frame_time = 0x80330000;

class SetupScreenRootTest : public setup_screen_fixture::SetupScreenTest {
protected:
    void SetUp() override {
        SetupScreenTest::SetUp();
        // The base fixture installed a table; clearing the pointer means the screen's own creation
        // must allocate one, which open() reads back.
        put_u32(ss::player_slot_table, 0);
        // Screen: the root and the panel container (id 3).
        templ(screen_templates, 0, 0, screen_handler);
        templ(screen_templates, 1, 3, 0);
        // Panel: its root, the start page 19 with row 20, row 26, the port marker 8 and the title 12.
        templ(panel_templates, 0, 0, 0x00426FAC);
        // Panel children by template index 1..5, each with handler 0, so they are plain objects.
        const std::uint32_t ids[] = {19, 20, 26, 8, 12};
        for (std::uint32_t i = 0; i < 5; ++i) templ(panel_templates, i + 1, ids[i], 0);
        put_f32(0x800F61A8, 1.5f);  // prompt delay
        // The timer value expected once the prompt appears.
        put_f32(0x800F61AC, 7.0f);
        // The timer value expected when two ready players go on without a prompt.
        put_f32(0x800F61B0, 8.0f);
        // The timer value expected when the screen leaves because nobody controls a contestant.
        put_f32(0x800F61A4, 9.0f);
        // The opening and closing of a screen, its ticker and its default handling belong to
        // the front-end framework; here they only answer.
        for (MipsFunction f : {game::ui_handler_common_a, game::ui_handler_common_b, game::ui_handler_common_c})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // The ticker is stood in for by a plain object with id 16 made through the real creation
        // routine.
        fake(game::ui_ticker_create, [](std::uint8_t* r, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(game::abi::call(r, c, game::ui_obj_create_id, {16})));
        });
        // The default handling only echoes the message number.
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        // Each deferred call records its first argument, the routine to run later, which the leave
        // test compares.
        fake(game::ui_defer_call, [this](std::uint8_t*, MipsContext* c) { deferred.push_back(vexo::arg_u32(c, 0)); });
        // The prompt box.
        fake(game::ui_popup_create, [](std::uint8_t* r, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(game::abi::call(r, c, game::ui_obj_create_id, {0})));
        });
        fake(game::ui_popup_content, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0)));
        });
        fake(game::ui_add_child_a, [this](std::uint8_t*, MipsContext* c) { prompts.push_back(vexo::arg_u32(c, 1)); });
        for (MipsFunction f : {game::snd_req_stream_start, game::ui_popup_scale_alpha, game::ui_popup_open,
                               game::ui_screen_flags_of, game::ui_set_screen_flags})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    }

    // Writes template i's id and handler; a handler of 0 leaves the object with no handler of its
    // own.
    void templ(std::uint32_t base, std::uint32_t i, std::uint32_t id, std::uint32_t handler) {
        const std::uint32_t t = base + tp::size * i;
        put_u32(t + tp::id, id);
        put_u32(t + tp::handler, handler);
    }
    // The screen as the front end opens it: created, then activated.
    std::uint32_t open() {
        // The creation argument points at 0x1234, which the table must keep as its creator value.
        const std::uint32_t arg = take(4);
        put_u32(arg, 0x1234);
        // Two templates: the screen root and its panel container.
        root = ret(game::ui_obj_create, {screen_templates, 2, arg});
        // Activation (message 2) is what builds the panels and fills the table, so the table is
        // read only afterwards.
        call(game::obj_send_message, {root, 2, 0, 0});
        table = u32_at(ss::player_slot_table);
        return root;
    }
    void send(std::uint32_t msg, std::uint32_t a2 = 0, std::uint32_t a3 = 0) {
        call(game::obj_send_message, {root, msg, a2, a3});
    }
    // Delivers the per-frame message 5 straight to the screen handler with a pointer to dt.
    void frame(float dt) {
        put_f32(frame_time, dt);
        call_at(screen_handler, {root, 5, frame_time, 0});
    }
    std::uint32_t local(std::uint32_t offset) { return u32_at(u32_at(root + ob::local_data) + offset); }

    std::uint32_t root = 0;
    std::vector<std::uint32_t> deferred, prompts;
};

TEST_F(SetupScreenRootTest, ATableTheHeapCannotHoldStopsWithTheHeapMessage) {
    // Creating the screen allocates the slot table, so a full heap must end the process with code
    // 1 and the heap message.
    heap_full = true;
    EXPECT_EXIT(call(game::ui_obj_create_handler, {0, screen_handler, 0}), testing::ExitedWithCode(1),
                "heap is exhausted");
}

TEST_F(SetupScreenRootTest, OpeningBuildsFourPanelsBoundFromTheRecords) {
    // Player 1 is controlled from port 2 and player 3 is a computer; players 2 and 4 are free
    // records.
    contestant(1, {.active = true, .controlled = true, .port = 2});
    contestant(3, {.active = true, .computer = true});
    open();
    ASSERT_NE(table, 0u);
    EXPECT_EQ(u32_at(table + ss::creator_value), 0x1234u);
    const std::uint32_t container = find(root, 3);
    for (std::uint32_t n = 1; n <= 4; ++n) {
        EXPECT_EQ(s32_at(entry(n) + ss::player), static_cast<std::int32_t>(n));
        const std::uint32_t panel = u32_at(entry(n) + ss::panel);
        ASSERT_NE(panel, 0u);
        EXPECT_EQ(u32_at(panel + ob::parent), container);
        // Panels take ids 4..7 and titles n + 11, so player 1's title keeps id 12 while player 4's
        // becomes 15.
        EXPECT_EQ(u32_at(panel + ob::id), n + 3);
        EXPECT_NE(find(panel, n + 11), 0u) << "the panel's title is renamed for its player";
    }
    EXPECT_EQ(s32_at(entry(1) + ss::port), 2);
    EXPECT_EQ(s32_at(entry(3) + ss::port), -1);
    EXPECT_EQ(s32_at(entry(3) + ss::ready), 1) << "a computer player is ready from the start";
    EXPECT_EQ(s32_at(entry(1) + ss::ready), 0);

    // Message 4 closes the screen: the global table pointer is cleared and the table block freed.
    call(game::obj_send_message, {root, 4, 0, 0});
    EXPECT_EQ(u32_at(ss::player_slot_table), 0u);
    EXPECT_EQ(live_blocks.count(table), 0u) << "the table goes back to the heap";
}

TEST_F(SetupScreenRootTest, StartOnAFreePanelJoinsItAndOnItsOwnPanelOpensThePages) {
    contestant(1, {.active = true, .controlled = true, .port = 0});
    open();
    // Cleared first so the test can see the join set it to 1.
    put_u32(su::ui_gate_flag, 0);
    // Message 17 with port 1 targets player 2's panel, which has no port. Joining binds the port,
    // leaves the panel not ready, and makes record 2 active and controlled from port 1.
    send(17, 1);  // port 1: the panel of player 2, free
    EXPECT_EQ(s32_at(entry(2) + ss::port), 1);
    EXPECT_EQ(s32_at(entry(2) + ss::ready), 0);
    EXPECT_NE(u8_at(rec::record(2) + rec::active), 0u);
    EXPECT_NE(u8_at(rec::record(2) + rec::controlled), 0u);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(rec::record(2) + rec::control_entry)), 1);
    EXPECT_EQ(u32_at(su::ui_gate_flag), 1u);
}

TEST_F(SetupScreenRootTest, AJoinDisplacesThePortThatHeldThePanel) {
    contestant(1, {.active = true, .controlled = true, .port = 0});
    open();
    // Port 1 plays on panel 3; port 3 now joins panel 3.
    bind(3, 1);
    contestant(3, {.active = true, .controlled = true, .port = 1});
    // Message 201 joins port 3 to panel 3. The displaced port 1 moves to panel 2, port p's own
    // panel being player p + 1's, and record 3 stops being controlled from a port.
    send(201, 3, 3);
    EXPECT_EQ(s32_at(entry(3) + ss::port), 3);
    EXPECT_EQ(s32_at(entry(2) + ss::port), 1) << "the displaced port goes to its own panel";
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(rec::record(3) + rec::control_entry)), -1)
        << "a port on another's panel does not control its record";
}

TEST_F(SetupScreenRootTest, StartOnTheOwnPanelTakesThePortBackFromAnother) {
    contestant(1, {.active = true, .controlled = true, .port = 0});
    contestant(2, {.active = true, .controlled = true, .port = 1});
    open();
    // Player 2's own port 1 is moved off its panel onto panel 4.
    bind(2, ss::no_port);
    bind(4, 1);  // port 1 is on panel 4
    // Start from port 1 clears panel 4's port, and panel 2, whose record is active, is marked
    // ready.
    send(17, 1);
    EXPECT_EQ(s32_at(entry(4) + ss::port), -1);
    EXPECT_EQ(s32_at(entry(2) + ss::ready), 1) << "the active record's panel is released as ready";
}

TEST_F(SetupScreenRootTest, OneReadyPlayerGetsThePromptAndThenAComputerOpponent) {
    contestant(1, {.active = true, .controlled = true, .port = 0});
    open();
    // Player 1 is the only one taking part, and ready.
    bind(1, 0, true);
    frame(0.01f);
    ASSERT_EQ(prompts.size(), 1u);
    // The prompt content is checked by its address only.
    EXPECT_EQ(prompts[0], 0x00412578u);
    // Local word 0 holds 212 after the prompt and 0 when play goes on without one; word 0xC marks
    // that the start logic has run.
    EXPECT_EQ(local(0x0), 212u);
    EXPECT_EQ(f32_at(root + ob::timer), 7.0f);
    EXPECT_EQ(local(0xC), 1u);
    EXPECT_EQ(u8_at(rec::record(2) + rec::active), 0u);
    // About 1.0 s since the prompt is still under the 1.5 s delay; the next frame passes it and
    // player 2 becomes a computer opponent.
    frame(1.0f);
    EXPECT_EQ(u8_at(rec::record(2) + rec::active), 0u) << "not before the delay";
    frame(1.0f);
    EXPECT_NE(u8_at(rec::record(2) + rec::active), 0u);
    EXPECT_NE(u8_at(rec::record(2) + rec::computer), 0u);
    // Word 0xC is already 1, so another frame adds no second prompt.
    frame(1.0f);
    EXPECT_EQ(prompts.size(), 1u) << "the start logic runs once";
}

TEST_F(SetupScreenRootTest, TwoReadyPlayersOnDifferentSidesGoOnWithoutAPrompt) {
    contestant(1, {.active = true, .controlled = true, .port = 0});
    contestant(2, {.active = true, .controlled = true, .port = 1});
    // Different second_group values put the two players on different sides.
    put_u8(rec::record(1) + rec::second_group, 1);
    put_u8(rec::record(2) + rec::second_group, 2);
    open();
    bind(1, 0, true);
    // Only player 1 is ready, so the start logic must not run yet.
    frame(0.01f);
    EXPECT_EQ(local(0xC), 0u) << "one of two is not ready yet";
    bind(2, 1, true);
    frame(0.01f);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(local(0x0), 0u);
    EXPECT_EQ(f32_at(root + ob::timer), 8.0f);
    EXPECT_EQ(local(0xC), 1u);
}

TEST_F(SetupScreenRootTest, TheHiddenCombinationHeldAtTheStartIsRemembered) {
    contestant(1, {.active = true, .controlled = true, .port = 0});
    contestant(2, {.active = true, .controlled = true, .port = 1});
    put_u8(rec::record(2) + rec::second_group, 2);
    // The held-buttons query reports the hidden combination with one more bit set, so the
    // combination check must still match.
    fake(game::ui_active_buttons, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(su::hidden_combination | 0x8000));
    });
    open();
    bind(1, 0, true);
    bind(2, 1, true);
    frame(0.01f);
    // Local word 8 records that the combination was held when the start logic ran.
    EXPECT_EQ(local(0x8), 1u);
}

TEST_F(SetupScreenRootTest, WithoutAControlledContestantInAModeTheScreenLeaves) {
    open();
    // No record is controlled, so the first frame queues one deferred call and sets timer 9.
    frame(0.01f);
    ASSERT_EQ(deferred.size(), 1u);
    EXPECT_EQ(deferred[0], 0x00418868u);
    EXPECT_EQ(f32_at(root + ob::timer), 9.0f);
    // Outside a mode the counting routines report one active contestant, so a second screen opened
    // there must not leave.
    put_u32(game::game_state::state_mode, 0);
    deferred.clear();
    open();
    frame(0.01f);
    EXPECT_TRUE(deferred.empty()) << "outside a mode the count reads one";
}

}  // namespace
}  // namespace setup_screen_test
