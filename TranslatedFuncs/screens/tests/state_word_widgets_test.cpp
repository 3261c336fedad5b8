// Widgets on game-state words: the item preset cycler with its custom slot, the 100-or-0
// switch and its label, the composed texts, the pulse, the side-coloured box and the players'
// strip.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/tests/text_tree_fixture.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace state_word_widgets_test {
namespace {

namespace gs = game::game_state;
namespace ob = game::uiobj;

// Exercises the widgets that read and write game-state words. Each test sends message numbers to
// handler addresses on one object made in SetUp: 20, 22 and 23 to step or switch, 1 or 2 to open,
// 6 to refresh, 5 to update, 7 to draw, 18 on start. Fakes count sounds and write preset defaults
// as 100 plus the kind. Others answer the mode-record lookup and the group and player counts, log
// the flag given to ui_obj_set_inactive, and compose texts by putting a value or text in place of
// the format's tab. SetUp places the fixed words these texts use. handle() returns v0 so tests can
// check results such as the draw reply.
constexpr std::uint32_t preset_cycle = 0x004390D8;
constexpr std::uint32_t percent_switch = 0x0043973C;
constexpr std::uint32_t percent_label = 0x00439814;
constexpr std::uint32_t minutes_text = 0x00439640;
constexpr std::uint32_t extra_text = 0x004398C8;
constexpr std::uint32_t limit_text = 0x00439564;
constexpr std::uint32_t pulse = 0x004392F0;
constexpr std::uint32_t colour_box = 0x004393EC;
constexpr std::uint32_t player_rows = 0x004394CC;
constexpr std::uint32_t mode_record = 0x80300000;
constexpr std::uint32_t step_word = 0x80300100;

class StateWordWidgetsTest : public text_tree_fixture::TextTreeTest {
protected:
    void SetUp() override {
        TextTreeTest::SetUp();
        fake(game::ui_play_sound_516, [this](std::uint8_t*, MipsContext*) { ++sounds; });
        fake(game::state_item_settings_defaults, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t kind = vexo::arg_u32(c, 1);
            defaults.push_back(kind);
            // Fills every word from offset 4 up to the block size and leaves word 0, the kind, for
            // the handler. Kind 1 gives 101 in each item word.
            for (std::uint32_t i = 4; i < gs::item_settings::size; i += 4) put_u32(vexo::arg_u32(c, 0) + i, 100 + kind);
        });
        fake(game::find_record48, [this](std::uint8_t*, MipsContext* c) {
            // Gives the mode record at mode_record unless a test clears has_mode_record, in which
            // case it gives 0.
            vexo::return_s32(c, static_cast<std::int32_t>(has_mode_record ? mode_record : 0));
        });
        fake(game::rec264_count_groups, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, groups); });
        fake(game::mode_flag_test, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, active_players); });
        fake(game::ui_obj_set_inactive,
             [this](std::uint8_t*, MipsContext* c) { inactive.push_back(vexo::arg_u32(c, 1)); });
        fake(game::text_compose_fmt, [this](std::uint8_t*, MipsContext* c) {
            fill_tab(vexo::arg_u32(c, 0), std::to_string(static_cast<std::int32_t>(vexo::arg_u32(c, 1))));
        });
        fake(game::text_compose,
             [this](std::uint8_t*, MipsContext* c) { fill_tab(vexo::arg_u32(c, 0), text_at(vexo::arg_u32(c, 1))); });
        put_text(0x800F35A8, "OFF");
        put_text(0x800F3778, "\t MIN");
        put_text(0x800F423C, "UNTIL DECIDED");
        put_text(0x800F4214, "\t MIN RESET");
        put_text(0x800F4228, "\t MIN");
        put_text(0x800F42D4, "NO LIMIT");
        obj = make(3);
    }

    std::uint32_t handle(std::uint32_t handler, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(handler, {obj, msg, a2, 0});
        return v0();
    }
    std::string shown_text() { return text_at(u32_at(obj + ob::text)); }

    std::uint32_t obj = 0;
    int sounds = 0;
    bool has_mode_record = true;
    std::int32_t groups = 0, active_players = 0;
    std::vector<std::uint32_t> defaults, inactive;
};

TEST_F(StateWordWidgetsTest, CyclingThePresetKeepsTheCustomSettingsAside) {
    const std::uint32_t kind = gs::state_item_settings;
    const std::uint32_t first_item = gs::state_item_settings + gs::item_settings::item(1);
    const std::uint32_t saved_item = gs::state_item_settings_saved + gs::item_settings::item(1);
    put_u32(kind, 11);
    put_u32(first_item, 2);  // the player's own settings
    // From kind 11, message 23 wraps to kind 1. The custom block is first copied to the saved
    // block, kind word included, and only then are kind 1's defaults written.
    handle(preset_cycle, 23);
    EXPECT_EQ(u32_at(kind), 1u);
    EXPECT_EQ(u32_at(saved_item), 2u) << "the custom settings were kept";
    EXPECT_EQ(u32_at(first_item), 101u);
    EXPECT_EQ(u32_at(gs::state_item_settings_saved), 11u);

    // Message 22 steps back from 1 to 11 and copies the saved block in, without asking for
    // defaults again; the defaults log stays at the one earlier call.
    handle(preset_cycle, 22);
    EXPECT_EQ(u32_at(kind), 11u);
    EXPECT_EQ(u32_at(first_item), 2u) << "and brought back";
    EXPECT_EQ(defaults, (std::vector<std::uint32_t>{1}));

    put_u32(kind, 5);
    // Between preset kinds, a step only moves the kind (5 to 4) and leaves the saved custom block
    // untouched.
    handle(preset_cycle, 22);
    EXPECT_EQ(u32_at(kind), 4u);
    EXPECT_EQ(u32_at(saved_item), 2u);
    // One sound for each of the three step messages so far.
    EXPECT_EQ(sounds, 3);
    // Message 20 is not a step: the kind stays 4.
    handle(preset_cycle, 20);
    EXPECT_EQ(u32_at(kind), 4u);
}

TEST_F(StateWordWidgetsTest, ThePercentSwitchTurnsTheWordRoundAHundred) {
    const struct { std::int32_t before, after; } cases[] = {{100, 0}, {0, 100}, {30, 70}};
    for (const auto& c : cases) {
        put_u32(gs::state_percent_switch, static_cast<std::uint32_t>(c.before));
        // Each switch sets the word to 100 minus its value, so 30 becomes 70, and plays one sound.
        handle(percent_switch, 23);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(gs::state_percent_switch)), c.after) << c.before;
    }
    EXPECT_EQ(sounds, 3);
}

TEST_F(StateWordWidgetsTest, TheSwitchIsOnlyLiveWhenTheModeSharesAndTeamsAreInUse) {
    put_text(0x800F35A4, "ON");
    const struct {
        std::uint8_t shares;
        std::int32_t groups, players, percent;
        std::uint32_t disabled;
        const char* label;
    } cases[] = {
        {1, 2, 4, 100, 0, "ON"},   // two teams of four players
        {1, 2, 4, 0, 0, "OFF"},    // switched off
        {1, 4, 4, 100, 1, "OFF"},  // everybody on a side of their own
        {1, 0, 4, 100, 1, "OFF"},  // no groups
        {0, 2, 4, 100, 1, "OFF"},  // a mode that does not share
    };
    for (const auto& c : cases) {
        // Byte 0x19 of the mode record is the flag the cases call "shares"; the record comes from
        // the find_record48 fake.
        put_u8(mode_record + 0x19, c.shares);
        groups = c.groups;
        active_players = c.players;
        put_u32(gs::state_percent_switch, static_cast<std::uint32_t>(c.percent));
        inactive.clear();
        // On refresh the switch reports 0 (live) or 1 (disabled) to ui_obj_set_inactive. It is
        // live only in the first two cases: sharing mode, two groups, four players.
        handle(percent_switch, 6);
        EXPECT_EQ(inactive, (std::vector<std::uint32_t>{c.disabled}));
        // The label shows "ON" only while the switch is live and its word is 100; otherwise it
        // shows "OFF".
        handle(percent_label, 6);
        EXPECT_EQ(text_at(u32_at(obj + ob::text2)), c.label);
    }
}

TEST_F(StateWordWidgetsTest, TheExtraTimeTextFollowsTheValue) {
    // Opening gives the object its text buffer, which the refreshes below write into.
    handle(extra_text, 1);
    ASSERT_NE(u32_at(obj + ob::text), 0u);
    // The mode record's extra-time flag is set, and the mode has 5 minutes, so the extra-minutes
    // word decides the text.
    put_u8(mode_record + gs::mode_data::extra_time, 1);
    put_u32(gs::state_mode_minutes, 5);
    const struct {
        std::int32_t extra;
        const char* text;
    } cases[] = {{3, "3 MIN"}, {11, "UNTIL DECIDED"}, {12, "UNTIL DECIDED"}, {0, "OFF"}, {-1, "OFF"}, {10, "10 MIN"}};
    for (const auto& c : cases) {
        put_u32(gs::state_extra_minutes, static_cast<std::uint32_t>(c.extra));
        handle(extra_text, 6);
        EXPECT_EQ(shown_text(), c.text) << c.extra << ": values outside keep the previous text";
    }
    put_u32(gs::state_mode_minutes, 0);
    handle(extra_text, 6);
    EXPECT_EQ(shown_text(), "OFF") << "no extra time without a time limit";
}

TEST_F(StateWordWidgetsTest, TheMinutesTextShowsNoLimitWhateverTheRecordSays) {
    handle(minutes_text, 1);
    // The mode record's reset flag chooses the "\t MIN RESET" format over "\t MIN", and the tab
    // takes the minutes.
    put_u8(mode_record + gs::mode_data::time_reset, 1);
    put_u32(gs::state_mode_minutes, 4);
    handle(minutes_text, 6);
    EXPECT_EQ(shown_text(), "4 MIN RESET");
    put_u8(mode_record + gs::mode_data::time_reset, 0);
    handle(minutes_text, 6);
    EXPECT_EQ(shown_text(), "4 MIN");
    // With minutes 0 the text is "NO LIMIT" for either reset flag.
    for (std::uint8_t reset : {0, 1}) {
        put_u8(mode_record + gs::mode_data::time_reset, reset);
        put_u32(gs::state_mode_minutes, 0);
        handle(minutes_text, 6);
        EXPECT_EQ(shown_text(), "NO LIMIT");
    }
}

TEST_F(StateWordWidgetsTest, TheLimitTextUsesTheModesFormatForALimitOrNone) {
    const std::uint32_t entry = 0x80301000;
    fake(game::id_table28_slot, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x80301000); });
    // Formats the value as "#n" in a fixed buffer, so the shown text reveals which value each
    // format received.
    fake(game::text_format_value, [this](std::uint8_t*, MipsContext* c) {
        put_text(0x80302000, "#" + std::to_string(vexo::arg_u32(c, 1)));
        vexo::return_s32(c, 0x80302000);
    });
    put_text(0x80303000, "FIRST TO \t");
    put_text(0x80304000, "FREE PLAY\t");
    put_u32(entry + 0x10, 0x80303000);
    put_u32(entry + 0x14, 0x80304000);
    handle(limit_text, 1);
    put_u32(gs::state_mode_limit, 15);
    handle(limit_text, 6);
    // A nonzero limit uses the entry's format at +0x10, with "#15" put in place of its tab.
    EXPECT_EQ(shown_text(), "FIRST TO #15");
    put_u32(gs::state_mode_limit, 0);
    handle(limit_text, 6);
    // Limit 0 switches to the format at +0x14, which still gets a value in place of its tab: "#0".
    EXPECT_EQ(shown_text(), "FREE PLAY#0");
}

TEST_F(StateWordWidgetsTest, ThePulseGrowsThenSwingsAsLongAsItIsUpdated) {
    // The pulse's size, read on opening; the opacities seen after each update alternate between it
    // and 0.
    put_f32(0x800F7860, 0.25f);
    handle(pulse, 2);
    put_f32(step_word, 1.0f);  // every update finishes the running tween
    const float expected[] = {0.25f, 0.0f, 0.25f, 0.0f};
    for (float scale : expected) {
        handle(pulse, 5, step_word);
        EXPECT_FLOAT_EQ(f32_at(obj + ob::opacity), scale);
    }
}

TEST_F(StateWordWidgetsTest, TheColourBoxDrawsInItsSidesColour) {
    std::vector<std::uint32_t> boxes;
    fake(game::obj_call_handler, [](std::uint8_t*, MipsContext*) {});
    // Record lookups return 0x80305000 plus the key, so the border's first argument shows which
    // side's record was used.
    fake(game::find_record8, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(0x80305000 + vexo::arg_u32(c, 0)));
    });
    fake(game::gfx2d_draw_border, [&](std::uint8_t*, MipsContext* c) {
        boxes.push_back(vexo::arg_u32(c, 1));
        boxes.push_back(vexo::arg_u32(c, 2));
    });
    put_f32(0x800F7864, 0.5f);
    put_f32(obj + ob::eff_opacity, 0.8f);
    // The open message carries side 3 in a2; the widget keeps it for drawing.
    handle(colour_box, 1, 3);
    EXPECT_EQ(handle(colour_box, 7), 1u);
    // The border gets side 3's record and an opacity of 0.5 times the object's effective 0.8,
    // which is 0.4.
    EXPECT_EQ(boxes, (std::vector<std::uint32_t>{0x80305003, std::bit_cast<std::uint32_t>(0.4f)}));
}

TEST_F(StateWordWidgetsTest, ThePlayersStripOpensTheSetUpScreenOnStart) {
    std::vector<std::uint32_t> steps, closes;
    fake(game::ui_defer_and_drop, [&](std::uint8_t*, MipsContext*) { steps.push_back(0); });
    fake(game::ui_defer_call, [&](std::uint8_t*, MipsContext* c) { steps.push_back(vexo::arg_u32(c, 0)); });
    fake(game::obj_send_message3, [&](std::uint8_t*, MipsContext* c) { closes.push_back(vexo::arg_u32(c, 0)); });
    std::vector<std::uint32_t> built;
    // Lists players 2 and 1 into the caller's buffer and returns the count 2.
    fake(game::state_list_players_by_group, [this](std::uint8_t*, MipsContext* c) {
        put_u32(vexo::arg_u32(c, 0), 2);
        put_u32(vexo::arg_u32(c, 0) + 4, 1);
        vexo::return_s32(c, 2);
    });
    fake(game::player_rows_build, [&](std::uint8_t* r, MipsContext* c) {
        built = {vexo::arg_u32(c, 0), vexo::load_u32(r, vexo::arg_u32(c, 1) + 4), vexo::arg_u32(c, 2),
                 vexo::arg_u32(c, 3)};
    });
    handle(player_rows, 2);
    // The rows are built on this object, from the player list (its second entry is 1), with count
    // 2 and then 1.
    EXPECT_EQ(built, (std::vector<std::uint32_t>{obj, 1, 2, 1}));
    handle(player_rows, 18);
    // Start first defers-and-drops, then defers a call to the handler address shown, and sends the
    // object message 3 once.
    EXPECT_EQ(steps, (std::vector<std::uint32_t>{0, 0x0041959C}));
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{obj}));
}

}  // namespace
}  // namespace state_word_widgets_test
