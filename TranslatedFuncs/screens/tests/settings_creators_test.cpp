// The settings screens' creators, the action chains on the real deferred-call stack, the
// three-choice dialog and its answers, and the preset reset.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/screen_stack_records.hpp"
#include "game/functions.hpp"
#include "screens/settings_screen_records.hpp"
#include "screens/tests/settings_screens_fixture.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace settings_creators_test {
namespace {

namespace ss = game::settings_screen;
namespace st = game::ui_stack;

// Runs the settings creators, the action chains, the choice dialog and the preset reset on
// recorded fakes, and reads results back from RDRAM instead of faking the deferred-call stack. A
// chain test presets deferred_count and current_routine, then reads the stack through deferred().
// The dialog test hands out line addresses 0x10 apart so the focused line can be told from the
// others, then calls each line's routine to see the answer it stores.
class SettingsCreatorsTest : public settings_screens_fixture::SettingsScreensTest {
protected:
    // Reads deferred_count words from the array at st::deferred, 4 bytes apart and oldest first,
    // so the order compared is the order pushed.
    std::vector<std::uint32_t> deferred() {
        std::vector<std::uint32_t> list;
        for (std::uint32_t k = 0; k < u32_at(st::deferred_count); ++k) list.push_back(u32_at(st::deferred + 4 * k));
        return list;
    }
};

TEST_F(SettingsCreatorsTest, CreatorsBuildTheirTemplatesAndReturnTheRoot) {
    // Every creator must return the address this fake returns, 0x80601000.
    record(game::ui_obj_create, "create", 3, 0x80601000);
    const struct {
        MipsFunction creator;
        std::uint32_t table, count;
    } cases[] = {{game::ui_screen_a_create, 0x004427F0, 25},
                 {game::ui_sound_screen_create, 0x00444128, 16},
                 {game::ui_preset_screen_create, 0x004460D0, 34},
                 {game::ui_screen_b_create, 0x00445FD4, 3},
                 {game::ui_item_screen_create, 0x00447984, 10}};
    for (const auto& c : cases) {
        calls.clear();
        call(c.creator);
        EXPECT_EQ(v0(), 0x80601000u);
        EXPECT_EQ(named("create")[0].args, (std::vector<std::uint32_t>{c.table, c.count, 0}));
    }
}

TEST_F(SettingsCreatorsTest, ChainsPushTheRunningActionThenTheirOwn) {
    const struct {
        MipsFunction chain;
        std::vector<std::uint32_t> own;
    } cases[] = {{game::ui_action_chain_a, {0x00419408}},
                 {game::ui_action_chain_b, {0x004193B0, 0x004192E0}},
                 {game::ui_action_chain_c, {0x004193DC, 0x0041923C}},
                 {game::ui_action_chain_d, {0x004194B8}}};
    for (const auto& c : cases) {
        // deferred_count is reset before each call so the chain pushes onto an empty stack.
        put_u32(st::deferred_count, 0);
        put_u32(st::current_routine, 0x00419999);
        call(c.chain);
        // For a chain with two routines of its own the expected stack is three words: the running
        // routine, then both of its own in the listed order.
        std::vector<std::uint32_t> expected{0x00419999};
        expected.insert(expected.end(), c.own.begin(), c.own.end());
        EXPECT_EQ(deferred(), expected);

        put_u32(st::deferred_count, 0);
        put_u32(st::current_routine, 0);
        call(c.chain);
        EXPECT_EQ(deferred(), c.own) << "no running action: only their own";
    }
}

TEST_F(SettingsCreatorsTest, TheDialogFocusesItsFirstChoiceAndClearsTheAnswer) {
    const std::uint32_t dialog = object(0);
    std::uint32_t next_line = 0x80602000;
    record(game::ui_popup_create, "dialog", 1, dialog);
    fake(game::ui_add_child_b, [&](std::uint8_t*, MipsContext* c) {
        calls.push_back({"line", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)}});
        // Each line gets an address 0x10 past the previous one, starting at 0x80602010. The
        // counter is not reset between openings.
        vexo::return_s32(c, static_cast<std::int32_t>(next_line += 0x10));
    });
    record(game::ui_focus_child, "focus", 2);
    record(game::ui_popup_scale_alpha, "scale", 3);
    for (int opening = 0; opening < 2; ++opening) {
        calls.clear();
        // Opening must clear a leftover answer of 2 to 0.
        put_u32(ss::choice_answer, 2);
        call(game::ui_choice_dialog_create);
        EXPECT_EQ(u32_at(ss::choice_dialog), dialog);
        EXPECT_EQ(u32_at(ss::choice_answer), 0u);
        const auto lines = named("line");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0].args, (std::vector<std::uint32_t>{dialog, 0x800F42AC, 0, 0}));
        EXPECT_EQ(lines[1].args, (std::vector<std::uint32_t>{dialog, 0x800F428C, 0x0044358C, 0}));
        EXPECT_EQ(lines[2].args, (std::vector<std::uint32_t>{dialog, 0x800F429C, 0x004435A0, 0}));
        EXPECT_EQ(lines[3].args, (std::vector<std::uint32_t>{dialog, 0x800F4280, 0x00443578, 0}));
        // After four lines next_line is 0x20 past the second line's address (first opening:
        // 0x80602040 against 0x80602020), so focus goes to the second line, the first one that has
        // a routine.
        EXPECT_EQ(named("focus")[0].args, (std::vector<std::uint32_t>{dialog, next_line - 0x20}));
        EXPECT_EQ(named("scale")[0].args, (std::vector<std::uint32_t>{dialog, 0, 0}));
    }
    // The choices, reached as the lines' routines are.
    for (const auto& [routine, answer] : {std::pair{0x0044358Cu, 1u}, std::pair{0x004435A0u, 2u}, std::pair{0x00443578u, 3u}}) {
        put_u32(ss::choice_answer, 0);
        // Each routine returns the number it stores: the second line's routine gives 1, the
        // third's 2 and the fourth's 3.
        call_at(routine);
        EXPECT_EQ(v0(), answer);
        EXPECT_EQ(u32_at(ss::choice_answer), answer);
    }
}

TEST_F(SettingsCreatorsTest, ThePresetResetFillsPresetOne) {
    record(game::state_mode_options_defaults, "fill", 2);
    call(game::ui_preset_reset);
    // The defaults filler receives only two arguments: the record's address and 1.
    EXPECT_EQ(named("fill")[0].args, (std::vector<std::uint32_t>{game::game_state::state_mode_options, 1}));
}

}  // namespace
}  // namespace settings_creators_test
