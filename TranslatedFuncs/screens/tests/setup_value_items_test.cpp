// The set-up value items: wrapping on a press and stopping when held, the limit and time that
// keep one of the two set, the extra minutes' order, the mode item's settling sound and the
// preset that keeps the player's own set.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/menu_screen_records.hpp"
#include "screens/tests/menu_screen_fixture.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace setup_value_items_test {
namespace {

namespace gs = game::game_state;
namespace md = game::game_state::mode_data;
namespace ms = game::menu_screen;
namespace ob = game::uiobj;
using menu_screen_fixture::bits;

// The fake find_record48 returns this record whatever mode it is asked for. limit_record and
// time_record write the mode's fields here.
constexpr std::uint32_t mode_rec = 0x80400000;
// These are the third argument of step messages 27 (up) and 28 (down). With press a value wraps at
// its ends; with held it stops there.
constexpr std::uint32_t press = 1;
constexpr std::uint32_t held = 0;

class SetupValueItemsTest : public menu_screen_fixture::MenuScreenTest {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        // The mode asked for is logged in records_asked. The limit and mode tests check the last
        // entry to see which mode's record was used.
        fake(game::find_record48, [this](std::uint8_t*, MipsContext* c) {
            records_asked.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, static_cast<std::int32_t>(mode_rec));
        });
        // Selecting a record writes its argument into both the selected mode and the current mode.
        fake(game::s1_select_record48, [this](std::uint8_t*, MipsContext* c) {
            put_u32(gs::state_selected_mode, vexo::arg_u32(c, 0));
            put_u32(gs::state_mode, vexo::arg_u32(c, 0));
        });
        fake(game::snd_req_stream_start,
             [this](std::uint8_t*, MipsContext* c) { played.push_back(vexo::arg_u32(c, 0)); });
        // Mode 3 is selected, so the limit test expects records_asked to end with 3.
        put_u32(gs::state_selected_mode, 3);
        item = make(20);
    }
    // This also sets a default limit of 10 and a default of 3 minutes. Switching the limit off
    // with no time set brings in the 3 minutes, and switching the time off brings in the limit of
    // 10.
    void limit_record(std::int32_t kind, std::int8_t step, std::int8_t min, std::int16_t max) {
        put_u32(mode_rec + md::limit_kind, static_cast<std::uint32_t>(kind));
        put_u8(mode_rec + md::limit_step, static_cast<std::uint8_t>(step));
        put_u8(mode_rec + md::limit_min, static_cast<std::uint8_t>(min));
        put_u16(mode_rec + md::limit_max, static_cast<std::uint16_t>(max));
        put_u16(mode_rec + md::default_limit, 10);
        put_u8(mode_rec + md::default_minutes, 3);
    }
    void time_record(std::int32_t kind, std::int8_t min, std::int8_t max) {
        put_u32(mode_rec + md::time_kind, static_cast<std::uint32_t>(kind));
        put_u8(mode_rec + md::time_min, static_cast<std::uint8_t>(min));
        put_u8(mode_rec + md::time_max, static_cast<std::uint8_t>(max));
    }
    std::int32_t s32(std::uint32_t addr) { return static_cast<std::int32_t>(u32_at(addr)); }

    std::uint32_t item = 0;
    std::vector<std::uint32_t> records_asked, played;
};

// The entry runs from 1 to 25. Pressing up at 25 gives 1, and pressing down at 1 gives 25. Held,
// both stay where they are, while inner values still step, for example 12 up held gives 13.
// change_sounds must be 1 exactly when the value changed.
TEST_F(SetupValueItemsTest, TheEntryWrapsOnAPressAndStopsWhenHeld) {
    const struct {
        std::int32_t from;
        std::uint32_t msg, a2;
        std::int32_t to;
    } cases[] = {{25, 27, press, 1}, {25, 27, held, 25},  {1, 28, press, 25}, {1, 28, held, 1},
                 {12, 27, held, 13}, {12, 28, press, 11}, {2, 28, held, 1},   {24, 27, held, 25}};
    for (const auto& c : cases) {
        put_u32(gs::state_entry_current, static_cast<std::uint32_t>(c.from));
        // change_sounds is reset before each case so the count belongs to that single message.
        change_sounds = 0;
        handle(game::scr_entry_value_handler, item, c.msg, c.a2);
        EXPECT_EQ(s32(gs::state_entry_current), c.to) << c.from << " by " << c.msg << " a2 " << c.a2;
        EXPECT_EQ(change_sounds, c.to != c.from ? 1 : 0) << c.from << " by " << c.msg << " a2 " << c.a2;
    }
}

// Message 23 becomes up (27) and message 22 becomes down (28). Each is sent to the item itself
// with press as its third argument, so direction keys always wrap.
TEST_F(SetupValueItemsTest, DirectionsBecomeSinglePressSteps) {
    handle(game::scr_entry_value_handler, item, 23);
    handle(game::scr_entry_value_handler, item, 22);
    const auto sent = messages;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (object_tree_fixture::Message{item, 27, press, 0}));
    EXPECT_EQ(sent[1], (object_tree_fixture::Message{item, 28, press, 0}));
}

// Message 18 zeroes both the chosen and the confirmed words. deferred then holds the fixture's
// drop_marker followed by one further entry.
TEST_F(SetupValueItemsTest, ConfirmingTheEntryClearsTheChoiceAndOpensTheEntrySelection) {
    put_u32(gs::state_entry_chosen, 4);
    put_u32(gs::state_entry_confirmed, 1);
    handle(game::scr_entry_value_handler, item, 18);
    EXPECT_EQ(u32_at(gs::state_entry_chosen), 0u);
    EXPECT_EQ(u32_at(gs::state_entry_confirmed), 0u);
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{drop_marker, 0x004195C8}));
}

// Pressing up from 0 walks 0, 11, 1, 2 and on to 10, then back to 0, so 11 sits between none and
// one. Down reverses this: 1 held goes to 11, and 11 held goes to 0. Only at the ends does held
// stop: 10 up stays 10, and 0 down stays 0.
TEST_F(SetupValueItemsTest, ExtraMinutesWalkThroughElevenBetweenNoneAndOne) {
    put_u32(gs::state_extra_minutes, 0);
    std::vector<std::int32_t> walk;
    for (int i = 0; i < 12; ++i) {
        handle(game::scr_extra_minutes_value_handler, item, 27, press);
        walk.push_back(s32(gs::state_extra_minutes));
    }
    EXPECT_EQ(walk, (std::vector<std::int32_t>{11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
    const struct {
        std::int32_t from;
        std::uint32_t msg, a2;
        std::int32_t to;
    } cases[] = {{10, 27, held, 10}, {0, 28, press, 10}, {0, 28, held, 0}, {11, 28, held, 0}, {1, 28, held, 11}};
    for (const auto& c : cases) {
        put_u32(gs::state_extra_minutes, static_cast<std::uint32_t>(c.from));
        handle(game::scr_extra_minutes_value_handler, item, c.msg, c.a2);
        EXPECT_EQ(s32(gs::state_extra_minutes), c.to) << c.from << " by " << c.msg << " a2 " << c.a2;
    }
}

// Kind 1 may be off (0) and kind 2 may not; every case uses step 5, minimum 5 and maximum 50. For
// example, 50 up press goes to 0, and because minutes were 0 they take the default 3. 48 up press
// gives 53, since the step is not clamped. Kind 2 at 50 up press wraps to 5 instead.
TEST_F(SetupValueItemsTest, TheLimitStepsWrapsAndSwitchesOffAtItsMaximum) {
    const struct {
        std::int32_t kind, from;
        std::uint32_t msg, a2;
        std::int32_t to, minutes_after;
    } cases[] = {
        {1, 50, 27, press, 0, 3},   // off at its maximum; the time takes its default
        {1, 50, 27, held, 50, 0},   // held, it stays at the maximum
        {1, 48, 27, press, 53, 0},  // a step past the maximum is kept as it is
        {1, 7, 28, press, 2, 0},    // and past the minimum too
        {1, 5, 28, press, 0, 3},    // off below the minimum
        {1, 0, 27, held, 5, 0},     // from off, up starts at the minimum
        {1, 0, 28, press, 50, 0},   // a press down wraps to the maximum
        {1, 0, 28, held, 0, 3},     // held down it stays off
        {2, 50, 27, press, 5, 0},   // a limit that cannot be off wraps to its minimum
        {2, 5, 28, press, 50, 0},  {2, 5, 28, held, 5, 0}, {2, 20, 28, press, 15, 0},
    };
    time_record(1, 1, 10);
    for (const auto& c : cases) {
        limit_record(c.kind, 5, 5, 50);
        put_u32(gs::state_mode_limit, static_cast<std::uint32_t>(c.from));
        // Minutes start at 0 in every case, so the default time appears exactly where the limit
        // ends up off.
        put_u32(gs::state_mode_minutes, 0);
        handle(game::scr_limit_value_handler, item, c.msg, c.a2);
        EXPECT_EQ(s32(gs::state_mode_limit), c.to) << c.kind << ": " << c.from << " by " << c.msg << " a2 " << c.a2;
        EXPECT_EQ(s32(gs::state_mode_minutes), c.minutes_after) << c.kind << ": " << c.from << " by " << c.msg;
    }
    EXPECT_EQ(records_asked.back(), 3u) << "the limits are the selected mode's";
}

// Minutes are already 7, so switching the limit off leaves them at 7 instead of putting in the
// default 3.
TEST_F(SetupValueItemsTest, SwitchingTheLimitOffKeepsATimeThatIsSet) {
    limit_record(1, 5, 5, 50);
    put_u32(gs::state_mode_limit, 50);
    put_u32(gs::state_mode_minutes, 7);
    handle(game::scr_limit_value_handler, item, 27, press);
    EXPECT_EQ(s32(gs::state_mode_limit), 0);
    EXPECT_EQ(s32(gs::state_mode_minutes), 7);
}

// The first pad's buttons hold exactly the combination. The limit then takes 9996, which is 7 ×
// 1428, the largest multiple of step 7 under 10000, and the minutes take 9999. With bit 0x8000
// added, down is an ordinary step from 9999 to 9998.
TEST_F(SetupValueItemsTest, TheHiddenCombinationSetsTheLargestLimitAndTime) {
    limit_record(1, 7, 5, 50);
    time_record(1, 1, 10);
    put_u32(ms::first_pad_buttons, ms::setup_max_combination);
    handle(game::scr_limit_value_handler, item, 28, press);
    EXPECT_EQ(s32(gs::state_mode_limit), 9996) << "the largest multiple of the step below 10000";
    handle(game::scr_minutes_value_handler, item, 28, press);
    EXPECT_EQ(s32(gs::state_mode_minutes), 9999);
    put_u32(ms::first_pad_buttons, ms::setup_max_combination | 0x8000);
    handle(game::scr_minutes_value_handler, item, 28, press);
    EXPECT_EQ(s32(gs::state_mode_minutes), 9998) << "only the combination alone counts";
}

// With kind 1, 10 up press switches the time off and sets the limit to its default 10; 1 down
// press does the same. With kind 2, the time wraps: 1 down press gives 10, and 10 up press gives
// 1. Held at an end, the time stays; held down from 10, it gives 9.
TEST_F(SetupValueItemsTest, TheTimeStepsAndSwitchingItOffSetsTheLimit) {
    const struct {
        std::int32_t kind, from;
        std::uint32_t msg, a2;
        std::int32_t to, limit_after;
    } cases[] = {
        {1, 10, 27, press, 0, 10}, {1, 10, 27, held, 10, 0}, {1, 10, 28, held, 9, 0}, {1, 1, 28, press, 0, 10},
        {2, 1, 28, press, 10, 0},  {2, 1, 28, held, 1, 0},   {1, 0, 27, held, 1, 0},  {2, 10, 27, press, 1, 0},
    };
    limit_record(1, 5, 5, 50);
    for (const auto& c : cases) {
        time_record(c.kind, 1, 10);
        put_u32(gs::state_mode_minutes, static_cast<std::uint32_t>(c.from));
        // The limit is zeroed in every case, so a nonzero limit_after can only come from the time
        // switching off.
        put_u32(gs::state_mode_limit, 0);
        handle(game::scr_minutes_value_handler, item, c.msg, c.a2);
        EXPECT_EQ(s32(gs::state_mode_minutes), c.to) << c.kind << ": " << c.from << " by " << c.msg << " a2 " << c.a2;
        EXPECT_EQ(s32(gs::state_mode_limit), c.limit_after) << c.kind << ": " << c.from << " by " << c.msg;
    }
}

// With both kinds set to 0, message 6 sets style_inactive on each item. Later up presses change
// neither value and play no change sound.
TEST_F(SetupValueItemsTest, ItemsWithoutTheirValueAreDisabledAndDoNotStep) {
    limit_record(0, 5, 5, 50);
    time_record(0, 1, 10);
    put_u32(gs::state_mode_limit, 20);
    put_u32(gs::state_mode_minutes, 4);
    for (MipsFunction f : {game::scr_limit_value_handler, game::scr_minutes_value_handler}) {
        // The style is reset to focusable only, so any inactive bit seen afterwards was set by
        // this handler's message 6.
        put_u32(item + ob::style, ob::style_focusable);
        handle(f, item, 6);
        EXPECT_NE(u32_at(item + ob::style) & ob::style_inactive, 0u);
        handle(f, item, 27, press);
    }
    EXPECT_EQ(s32(gs::state_mode_limit), 20);
    EXPECT_EQ(s32(gs::state_mode_minutes), 4);
    EXPECT_EQ(change_sounds, 0);

    // Extra time needs the mode's offer and a time that is set.
    const struct {
        std::uint8_t offered;
        std::uint32_t minutes;
        bool inactive;
    } cases[] = {{1, 4, false}, {0, 4, true}, {1, 0, true}};
    // The extra-minutes item stays active only with the mode's extra_time byte set and minutes
    // nonzero; either missing makes it inactive.
    for (const auto& c : cases) {
        put_u8(mode_rec + md::extra_time, c.offered);
        put_u32(gs::state_mode_minutes, c.minutes);
        handle(game::scr_extra_minutes_value_handler, item, 6);
        EXPECT_EQ((u32_at(item + ob::style) & ob::style_inactive) != 0, c.inactive) << int{c.offered} << c.minutes;
    }
}

TEST_F(SetupValueItemsTest, TheModeItemWrapsAndSoundsOnceTheChoiceSettles) {
    put_f32(0x800F7858, 0.5f);
    put_f32(0x800F785C, 0.3f);
    put_u32(mode_rec + md::sound, 77);
    handle(game::scr_mode_value_handler, item, 2);
    put_u32(gs::state_selected_mode, 1);
    handle(game::scr_mode_value_handler, item, 22);
    EXPECT_EQ(u32_at(gs::state_selected_mode), 8u);
    handle(game::scr_mode_value_handler, item, 23);
    EXPECT_EQ(u32_at(gs::state_selected_mode), 1u);
    EXPECT_EQ(change_sounds, 2);
    // take reserves four bytes for the tick length. Message 5 receives the address of that float
    // as its third argument.
    const std::uint32_t dt = take(4);
    put_f32(dt, 0.2f);
    handle(game::scr_mode_value_handler, item, 5, dt);
    EXPECT_TRUE(played.empty()) << "each step re-arms the delay";
    handle(game::scr_mode_value_handler, item, 5, dt);
    handle(game::scr_mode_value_handler, item, 5, dt);
    EXPECT_EQ(played, (std::vector<std::uint32_t>{77}));
    EXPECT_EQ(records_asked.back(), 1u);
    handle(game::scr_mode_value_handler, item, 18);
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{drop_marker, 0x00419570}));
}

// Word 0 of the options holds the preset number, and 18 is the player's own set. Up from 18 gives
// preset 1, saves words 4 to 40 into the saved copy, and fills the options from the defaults for
// 1. Down from 1 restores those saved words as preset 18 without asking for defaults. From 17,
// down asks for preset 16.
TEST_F(SetupValueItemsTest, ThePresetKeepsThePlayersOwnSet) {
    std::vector<std::uint32_t> defaults_asked;
    fake(game::state_mode_options_defaults, [&](std::uint8_t*, MipsContext* c) {
        defaults_asked.push_back(vexo::arg_u32(c, 1));
        // The fake writes 0x1000 plus the preset number into all eleven words at its destination,
        // word 0 included.
        for (std::uint32_t i = 0; i < 44; i += 4) put_u32(vexo::arg_u32(c, 0) + i, 0x1000 + vexo::arg_u32(c, 1));
    });
    const std::uint32_t opts = gs::state_mode_options;
    put_u32(opts, 18);
    for (std::uint32_t i = 4; i < 44; i += 4) put_u32(opts + i, 0xC0570000 + i);
    handle(game::scr_preset_value_handler, item, 23);
    EXPECT_EQ(u32_at(opts), 1u);
    EXPECT_EQ(defaults_asked, (std::vector<std::uint32_t>{1}));
    for (std::uint32_t i = 4; i < 44; i += 4) EXPECT_EQ(u32_at(gs::state_mode_options_saved + i), 0xC0570000 + i);

    handle(game::scr_preset_value_handler, item, 22);
    EXPECT_EQ(u32_at(opts), 18u) << "1 steps down to the player's own set";
    for (std::uint32_t i = 4; i < 44; i += 4) EXPECT_EQ(u32_at(opts + i), 0xC0570000 + i);
    EXPECT_EQ(defaults_asked.size(), 1u);

    put_u32(opts, 17);
    handle(game::scr_preset_value_handler, item, 22);
    EXPECT_EQ(u32_at(opts), 16u);
    EXPECT_EQ(defaults_asked.back(), 16u);
    EXPECT_EQ(change_sounds, 3);
}

TEST_F(SetupValueItemsTest, ConfirmingThePresetStepsBackInTheSequence) {
    // With the list position faked as 4, confirming sets the queue position to 3, one step back.
    // deferred gets two entries and no drop_marker.
    fake(game::ui_call_list_position, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 4); });
    std::vector<std::uint32_t> positions;
    fake(game::ui_queue_set_pos, [&](std::uint8_t*, MipsContext* c) { positions.push_back(vexo::arg_u32(c, 0)); });
    handle(game::scr_preset_value_handler, item, 18);
    EXPECT_EQ(positions, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{0x004197DC, 0x00419A60}));
}

}  // namespace
}  // namespace setup_value_items_test
