// The menu screens of the common shape: a pending dialog shown on message 18 and the confirmed
// flag steering what closing does, focus moves that sound only when the focus moved, help
// texts, the video-mode, four-value and count rows, the choice screen's deferred steps and the
// menu actions that keep the running step.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/screen_stack_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/menu_screen_records.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"
#include "world/large_records.hpp"

namespace menu_screens_test {
namespace {

namespace ob = game::uiobj;
namespace ms = game::menu_screen;
namespace st = game::ui_stack;
namespace gs = game::game_state;

// Entry addresses of the handlers and routines under test, run through call_at in handle().
constexpr std::uint32_t dialog_menu = 0x0042FC60;
constexpr std::uint32_t plain_menu = 0x004335CC;
constexpr std::uint32_t timed_menu = 0x00433720;
constexpr std::uint32_t choice_menu = 0x00433EE0;
constexpr std::uint32_t model_menu = 0x00442568;
constexpr std::uint32_t result_handler = 0x00430B10;
constexpr std::uint32_t video_row = 0x00433CD4;
constexpr std::uint32_t four_value_row = 0x00433E24;
constexpr std::uint32_t count_text = 0x004343A8;

class MenuScreensTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        for (MipsFunction f : {game::ui_handler_common_a, game::ui_handler_common_b, game::ui_handler_common_c})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // Returns the message number as the result, so a handler's v0 shows when a message fell
        // through to default handling.
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        fake(game::ui_ticker_create, [this](std::uint8_t*, MipsContext* c) {
            // Builds a real object with the given id instead of a ticker, so the handler can
            // attach it into the tree.
            vexo::return_s32(c, static_cast<std::int32_t>(make(vexo::arg_u32(c, 0))));
        });
        // Records each (object, message) passed on, runs the on_pass hook so a test can change
        // state as an item's own handler would, and reports the message handled.
        fake(game::obj_call_handler, [this](std::uint8_t*, MipsContext* c) {
            passed_on.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            if (on_pass) on_pass(vexo::arg_u32(c, 1));
            vexo::return_s32(c, 1);
        });
        fake(game::ui_popup_open, [this](std::uint8_t*, MipsContext* c) {
            opened.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        // Both focus routines log into the same vector, so the tests check the resulting (screen,
        // target) pair whichever routine was used.
        fake(game::ui_focus_child, [this](std::uint8_t*, MipsContext* c) {
            focused.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        fake(game::ui_focus_child_by_id, [this](std::uint8_t*, MipsContext* c) {
            focused.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        fake(game::ui_play_sound_504, [this](std::uint8_t*, MipsContext*) { ++cursor_sounds; });
        fake(game::ui_play_sound_516, [this](std::uint8_t*, MipsContext*) { ++change_sounds; });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) {
            closed.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
        fake(game::ui_lookup_pair, [](std::uint8_t*, MipsContext* c) {
            // Returns the sum of its two arguments, so a text looked up for a table and an id
            // shows up as table + id (table 0x800F6970 with id 7 gives 0x800F6977).
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 0) + vexo::arg_u32(c, 1)));
        });
        fake(game::ui_slots_clear, [this](std::uint8_t*, MipsContext*) { ++slots_cleared; });
        fake(game::ui_run_deferred, [this](std::uint8_t*, MipsContext*) { ++deferred_runs; });
        fake(game::progress_rec_store, [](std::uint8_t*, MipsContext*) {});
    }

    // The fourth argument is always 0 here; a2 carries an output address or a step value for some
    // messages.
    std::uint32_t handle(std::uint32_t handler, std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(handler, {obj, msg, a2, 0});
        return v0();
    }
    std::uint32_t child(std::uint32_t parent, std::uint32_t id) {
        const std::uint32_t c = make(id);
        attach(parent, c);
        return c;
    }
    // Reads the real deferred stack word by word, index 0 first, for the tests whose deferring
    // code is not faked.
    std::vector<std::uint32_t> deferred() {
        std::vector<std::uint32_t> list;
        for (std::uint32_t i = 0; i < u32_at(st::deferred_count); ++i) list.push_back(u32_at(st::deferred + 4 * i));
        return list;
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> passed_on, opened, focused;
    std::function<void(std::uint32_t)> on_pass;
    std::vector<std::uint32_t> closed;
    int cursor_sounds = 0, change_sounds = 0, slots_cleared = 0, deferred_runs = 0;
};

TEST_F(MenuScreensTest, APendingDialogIsShownUnderItsHostOnMessage18AndOnlyOnce) {
    const struct {
        std::uint32_t handler, pending_word, host_id;
    } menus[] = {{dialog_menu, ms::ui_pending_dialog, 19}, {model_menu, ms::model_menu_pending_page, 11}};
    for (const auto& m : menus) {
        passed_on.clear();
        opened.clear();
        focused.clear();
        const std::uint32_t screen = make(0);
        handle(m.handler, screen, 2);
        // A nonzero pending word is not planted first, so this only checks that the word is 0
        // after message 2.
        EXPECT_EQ(u32_at(m.pending_word), 0u) << "opening forgets a dialog left from before";
        const std::uint32_t host = child(screen, m.host_id);
        const std::uint32_t dialog = make(0);
        // The item's action builds the dialog while the menu passes message 18 on.
        on_pass = [&](std::uint32_t msg) {
            if (msg == 18) put_u32(m.pending_word, dialog);
        };
        // Message 18 is passed on first; the dialog the hook leaves pending is then moved under
        // the host, opened with 15, given focus through the host, and the pending word is cleared.
        EXPECT_EQ(handle(m.handler, screen, 18), 1u);
        EXPECT_EQ(field(dialog, ob::parent), host);
        EXPECT_EQ(opened, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{dialog, 15}}));
        EXPECT_EQ(focused, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{screen, host}}));
        EXPECT_EQ(u32_at(m.pending_word), 0u);

        on_pass = nullptr;
        // With no hook the pending word stays 0, so the second message 18 is only passed on, and
        // passed_on grows to two entries.
        handle(m.handler, screen, 18);
        EXPECT_EQ(passed_on.size(), 2u);
        EXPECT_EQ(opened.size(), 1u) << "no pending dialog: message 18 is only passed on";
    }
}

TEST_F(MenuScreensTest, FocusMovesSoundOnlyWhenTheFocusedLeafChanged) {
    for (const std::uint32_t handler : {dialog_menu, plain_menu, timed_menu, choice_menu, model_menu}) {
        cursor_sounds = 0;
        const std::uint32_t screen = make(0);
        const std::uint32_t a = child(screen, 1);
        const std::uint32_t b = child(screen, 2);
        // Focus starts on a; only message 21 moves it, through the hook, so only that message
        // should play the cursor sound.
        put_u32(screen + ob::focus, a);
        on_pass = [&](std::uint32_t msg) {
            if (msg == 21) put_u32(screen + ob::focus, b);
        };
        EXPECT_EQ(handle(handler, screen, 20), 1u);
        EXPECT_EQ(cursor_sounds, 0) << std::hex << handler;
        EXPECT_EQ(handle(handler, screen, 21), 1u);
        EXPECT_EQ(cursor_sounds, 1) << std::hex << handler;
    }
}

TEST_F(MenuScreensTest, HelpTextComesFromTheFocusedLeafAndIsLeftAloneWithoutOne) {
    const std::uint32_t out = 0x80400000;
    const struct {
        std::uint32_t handler, pairs;
    } menus[] = {{dialog_menu, 0x800F6970}, {timed_menu, 0x800F6E3C}, {model_menu, 0x800F8060}};
    for (const auto& m : menus) {
        const std::uint32_t screen = make(0);
        // A marker value shows whether message 24 wrote to the output word at all; with no focused
        // child it must stay untouched.
        put_u32(out, 0xCAFE);
        handle(m.handler, screen, 24, out);
        EXPECT_EQ(u32_at(out), 0xCAFEu);
        put_u32(screen + ob::focus, child(screen, 7));
        handle(m.handler, screen, 24, out);
        // The lookup fake sums its arguments, so the expected text is the menu's table address
        // plus the focused child's id 7.
        EXPECT_EQ(u32_at(out), m.pairs + 7);
    }
}

TEST_F(MenuScreensTest, ClosingIsConsumedExceptOnTheChoiceScreen) {
    // The second value is the expected v0 for message 3: 1 for a consumed close, and 0 for the
    // choice screen alone.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {dialog_menu, 1}, {plain_menu, 1}, {timed_menu, 1}, {choice_menu, 0}, {model_menu, 1}};
    for (const auto& [handler, consumed] : cases)
        EXPECT_EQ(handle(handler, make(0), 3), consumed) << std::hex << handler;
}

TEST_F(MenuScreensTest, TheConfirmationDialogIsPendingAndUnconfirmedUntilItsFirstChoiceRuns) {
    const std::uint32_t dialog = make(0);
    std::vector<std::uint32_t> built;
    // Keeps the four register arguments and the first stack argument, and hands back a real object
    // as the built dialog.
    fake(game::ui_choice_box_create, [&](std::uint8_t* r, MipsContext* c) {
        built = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                 vexo::stack_arg_u32(r, c, 0)};
        vexo::return_s32(c, static_cast<std::int32_t>(dialog));
    });
    std::vector<std::uint32_t> scaled;
    fake(game::ui_popup_scale_alpha, [&](std::uint8_t*, MipsContext* c) {
        scaled = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
    });
    // The flag is set beforehand so the test shows that building the dialog clears it.
    put_u32(ms::ui_dialog_confirmed, 1);
    call(game::scr_confirm_dialog_build);
    EXPECT_EQ(built, (std::vector<std::uint32_t>{0x800F42B4, 0, 0x00430C40, 0, 0}));
    EXPECT_EQ(scaled, (std::vector<std::uint32_t>{dialog, 0, 0}));
    EXPECT_EQ(u32_at(ms::ui_pending_dialog), dialog);
    EXPECT_EQ(u32_at(ms::ui_dialog_confirmed), 0u);

    // Runs the routine given to the box as its third argument, as its first choice would; it sets
    // the flag and leaves one deferred entry.
    call_at(0x00430C40);
    EXPECT_EQ(u32_at(ms::ui_dialog_confirmed), 1u);
    EXPECT_EQ(deferred(), (std::vector<std::uint32_t>{0x00418618}));
}

TEST_F(MenuScreensTest, TheOutcomeObjectFollowsTheConfirmedFlagWhenClosed) {
    for (const std::uint32_t confirmed : {1u, 0u}) {
        closed.clear();
        focused.clear();
        slots_cleared = 0;
        const std::uint32_t root = make(0);
        const std::uint32_t parent = child(root, 5);
        const std::uint32_t outcome = child(parent, 6);
        put_u32(ms::ui_dialog_confirmed, confirmed);
        // The outcome sits two levels below root. Confirmed: slots are cleared, the outcome's
        // parent is closed and focus goes to root with 0. Unconfirmed: nothing is cleared or
        // closed and focus goes to root with 17.
        EXPECT_EQ(handle(result_handler, outcome, 3), 1u);
        if (confirmed != 0) {
            EXPECT_EQ(slots_cleared, 1);
            EXPECT_EQ(closed, std::vector<std::uint32_t>{parent});
            EXPECT_EQ(focused, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{root, 0}}));
        } else {
            EXPECT_EQ(slots_cleared, 0);
            EXPECT_TRUE(closed.empty());
            EXPECT_EQ(focused, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{root, 17}}));
        }
    }
}

TEST_F(MenuScreensTest, TheOutcomeObjectShowsItsFirstChildOnlyWithFewerThanTwoChildren) {
    const std::uint32_t outcome = make(0);
    // Message 6 with no child returns 0; one child is then made visible, and a second child makes
    // the first one hidden again.
    EXPECT_EQ(handle(result_handler, outcome, 6), 0u) << "no child: nothing to show or hide";
    const std::uint32_t first = child(outcome, 1);
    handle(result_handler, outcome, 6);
    EXPECT_NE(field(first, ob::state) & ob::state_visible, 0u);
    child(outcome, 2);
    handle(result_handler, outcome, 6);
    EXPECT_EQ(field(first, ob::state) & ob::state_visible, 0u);
}

class VideoModeRowTest : public MenuScreensTest {
protected:
    void SetUp() override {
        MenuScreensTest::SetUp();
        // The memory size and the current mode come from these members, so each test picks them;
        // the default size is 0x800000.
        fake(game::util_mem_size,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(memory)); });
        fake(game::video_mode_word, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, mode); });
        // Each request is logged and becomes the mode that later reads return, and the call
        // returns 20.
        fake(game::vmode_request, [this](std::uint8_t*, MipsContext* c) {
            requested.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 0)));
            mode = static_cast<std::int32_t>(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 20);
        });
        put_f32(0x800F6ECC, 0.0f);
        // A switch is expected to load this second value (0.75) into the row's timer, and later
        // switches are refused until the timer reads 0.
        put_f32(0x800F6ED0, 0.75f);
        // One label word per mode, 0 to 2, in 4-byte steps; message 6 is expected to show the
        // current mode's word.
        for (std::uint32_t m = 0; m < 3; ++m) put_u32(0x800F6E20 + 4 * m, 0x80410000 + m);
    }
    std::uint32_t memory = 0x800000;
    std::int32_t mode = 0;
    std::vector<std::int32_t> requested;
};

TEST_F(VideoModeRowTest, ModesWrapBothWaysAndTheCooldownRefusesASecondSwitch) {
    const std::uint32_t row = make(0);
    const std::uint32_t label = child(row, 5);
    handle(video_row, row, 1);
    // From mode 0, message 22 wraps downward to the last of three modes, 2; the row requests it,
    // stores it in option_video_mode, starts the timer and plays one change sound.
    handle(video_row, row, 22);
    EXPECT_EQ(requested, std::vector<std::int32_t>{2});
    EXPECT_EQ(u8_at(gs::option_video_mode), 2u);
    EXPECT_EQ(f32_at(row + ob::timer), 0.75f);
    EXPECT_EQ(change_sounds, 1);
    handle(video_row, row, 23);
    EXPECT_EQ(requested.size(), 1u) << "refused until the row's timer has run out";
    put_f32(row + ob::timer, 0.0f);
    // With the timer cleared, message 23 from mode 2 wraps upward to 0.
    handle(video_row, row, 23);
    EXPECT_EQ(requested, (std::vector<std::int32_t>{2, 0}));
    handle(video_row, row, 6);
    EXPECT_EQ(field(label, ob::text2), 0x80410000u);
}

TEST_F(VideoModeRowTest, WithFourMegabytesTheModeNeverChangesButIsShown) {
    // With memory 0x400000, neither direction requests a mode or plays a sound, yet message 6
    // still shows mode 1's label word.
    memory = 0x400000;
    mode = 1;
    const std::uint32_t row = make(0);
    const std::uint32_t label = child(row, 5);
    handle(video_row, row, 23);
    handle(video_row, row, 22);
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(change_sounds, 0);
    handle(video_row, row, 6);
    EXPECT_EQ(field(label, ob::text2), 0x80410001u);
}

TEST_F(MenuScreensTest, TheFourValueRowWrapsAndShowsItsValue) {
    for (std::uint32_t v = 0; v < 4; ++v) put_u32(0x800F6E2C + 4 * v, 0x80420000 + v);
    const std::uint32_t row = make(0);
    const std::uint32_t label = child(row, 6);
    const struct {
        std::uint8_t from;
        std::uint32_t msg;
        std::uint8_t to;
    } cases[] = {{3, 23, 0}, {0, 22, 3}, {1, 22, 0}, {2, 23, 3}};
    for (const auto& c : cases) {
        put_u8(gs::option_team_markers, c.from);
        EXPECT_EQ(handle(four_value_row, row, c.msg), 0u);
        EXPECT_EQ(u8_at(gs::option_team_markers), c.to);
    }
    // One change sound per case, and message 6 shows the last value 3 as its table word 0x80420003
    // on the child with id 6.
    EXPECT_EQ(change_sounds, 4);
    handle(four_value_row, row, 6);
    EXPECT_EQ(field(label, ob::text2), 0x80420003u);
}

TEST_F(MenuScreensTest, TheCountTextPicksItsFormatByTheCount) {
    const std::uint32_t player = 0x80300000;
    std::uint32_t table_word = player;
    fake(game::table_word_at,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(table_word)); });
    std::vector<std::vector<std::uint32_t>> printed;
    // Keeps the format address and the first value argument, and reports 4 characters written.
    fake(game::sprintf, [&](std::uint8_t*, MipsContext* c) {
        printed.push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        vexo::return_s32(c, 4);
    });
    const struct {
        std::int16_t count;
        std::uint32_t choice;
        std::vector<std::vector<std::uint32_t>> expected;
    } cases[] = {
        {1, 0, {{0x800F6EE0, 1}}},
        {7, 2, {{0x800F6EF8, 7}}},
        {0, 1, {{0x800F6F10, 0}}},
        {-2, 2, {{0x800F6F10, 0xFFFFFFFE}, {0x800F6F24, 0}}},
    };
    for (const auto& c : cases) {
        printed.clear();
        put_u16(player + game::bigrec::point_entry_total, static_cast<std::uint16_t>(c.count));
        put_u32(gs::state_menu_choice, c.choice);
        const std::uint32_t text = make(0);
        handle(count_text, text, 2);
        ASSERT_EQ(printed.size(), c.expected.size()) << c.count;
        for (std::size_t i = 0; i < printed.size(); ++i) {
            EXPECT_EQ(printed[i][0], c.expected[i][0]);
            // The appended text takes no argument.
            if (c.expected[i][0] != 0x800F6F24) {
                EXPECT_EQ(printed[i][1], c.expected[i][1]);
            }
        }
    }
    printed.clear();
    // With table_word_at returning 0 there is no record, and message 2 must print nothing.
    table_word = 0;
    handle(count_text, make(0), 2);
    EXPECT_TRUE(printed.empty()) << "no record at entry 0: the text stays empty";
}

TEST_F(MenuScreensTest, TheChoiceScreenDefersTheStepsOfItsTwoItems) {
    const struct {
        std::uint32_t leaf_id;
        std::vector<std::uint32_t> steps;
    } cases[] = {{5, {0x0041828C}}, {4, {0x00418970, 0x004193DC}}, {3, {}}};
    for (const auto& c : cases) {
        // The deferring code is real here and pushes onto the stack, so each case empties it
        // first.
        put_u32(st::deferred_count, 0);
        closed.clear();
        const std::uint32_t screen = make(0);
        put_u32(screen + ob::focus, child(screen, c.leaf_id));
        EXPECT_EQ(handle(choice_menu, screen, 18), 0u);
        EXPECT_EQ(deferred(), c.steps) << c.leaf_id;
        EXPECT_EQ(closed.size(), c.steps.empty() ? 0u : 1u);
    }
}

TEST_F(MenuScreensTest, TheChoiceScreenRenamesTwoItemsForAMarkedPlayer) {
    const std::uint32_t player = 0x80300000;
    fake(game::table_word_at,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(player)); });
    for (const std::uint8_t marked : {std::uint8_t{0}, std::uint8_t{1}}) {
        // A nonzero byte renames the children with ids 2 and 3 on message 2; a zero byte leaves
        // their text2 at 0.
        put_u8(player + game::bigrec::byte_6e1, marked);
        const std::uint32_t screen = make(0);
        const std::uint32_t a = child(screen, 2);
        const std::uint32_t b = child(screen, 3);
        handle(choice_menu, screen, 2);
        EXPECT_EQ(field(a, ob::text2), marked != 0 ? 0x004132C8u : 0u);
        EXPECT_EQ(field(b, ob::text2), marked != 0 ? 0x004132D8u : 0u);
    }
}

TEST_F(MenuScreensTest, TheTimedMenuLeavesBackwardsWhenItsCountdownRunsOut) {
    const std::uint32_t screen = make(0);
    // Message 12 sets left_backwards in close_flags and closes the screen itself through
    // obj_send_message3.
    handle(timed_menu, screen, 12);
    EXPECT_NE(field(screen, ms::close_flags) & ms::left_backwards, 0u);
    EXPECT_EQ(closed, std::vector<std::uint32_t>{screen});
}

TEST_F(MenuScreensTest, MenuActionsKeepTheRunningStepBelowTheirOpener) {
    const std::pair<MipsFunction, std::uint32_t> actions[] = {
        {game::scr_action_open_screen10, 0x004197B0}, {game::scr_action_open_menu, 0x00419434},
        {game::scr_action_open_screen16, 0x00419460}, {game::scr_action_open_port_settings, 0x0041948C},
        {game::scr_action_defer_a, 0x00419408},       {game::scr_action_defer_b, 0x004194B8}};
    for (const auto& [action, opener] : actions) {
        put_u32(st::deferred_count, 0);
        put_u32(st::current_routine, 0x00418000);
        call(action);
        // With a routine running, the deferred stack holds that routine at index 0 and the opener
        // after it; with current_routine 0, only the opener is pushed.
        EXPECT_EQ(deferred(), (std::vector<std::uint32_t>{0x00418000, opener}));
        put_u32(st::deferred_count, 0);
        put_u32(st::current_routine, 0);
        call(action);
        EXPECT_EQ(deferred(), std::vector<std::uint32_t>{opener}) << "no running step: only the opener";
    }
    // With the stack already at max_deferred, the action pushes nothing, not even the opener.
    put_u32(st::deferred_count, st::max_deferred);
    put_u32(st::current_routine, 0x00418000);
    call(game::scr_action_open_menu);
    EXPECT_EQ(u32_at(st::deferred_count), static_cast<std::uint32_t>(st::max_deferred)) << "a full stack takes nothing";
}

}  // namespace
}  // namespace menu_screens_test
