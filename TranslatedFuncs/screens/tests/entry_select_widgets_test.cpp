// The entry selection widgets: the pick-mode cycler and its label, the cursor host, and the
// confirmation screen that writes whether the chosen entry was accepted.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/entry_select_records.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace entry_select_widgets_test {
namespace {

namespace es = game::entry_select;
namespace gs = game::game_state;
namespace ob = game::uiobj;

// The four widget handlers are called by address, each with the fixture's obj as the object.
constexpr std::uint32_t cursor_host = 0x00422D04;
constexpr std::uint32_t pick_mode = 0x00422D48;
constexpr std::uint32_t pick_mode_label = 0x00422DD4;
constexpr std::uint32_t confirm = 0x00422E18;
// The test points the entry list pointer at this block, so the pick mode reads opened_current from
// it.
constexpr std::uint32_t list_block = 0x80300000;

class EntrySelectWidgetsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        fake(game::state_playlist_restart,
             [this](std::uint8_t*, MipsContext* c) { picks.push_back(vexo::arg_u32(c, 0)); });
        fake(game::ui_play_sound_516, [this](std::uint8_t*, MipsContext*) { ++change_sounds; });
        // The third argument of each default handler call is recorded, as the confirmation's sound
        // flag. The fake returns the message number.
        fake(game::ui_default_handler, [this](std::uint8_t*, MipsContext* c) {
            sounds_flag.push_back(vexo::arg_u32(c, 2));
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        fake(game::ui_handler_common_a, [](std::uint8_t*, MipsContext*) {});
        fake(game::ui_handler_common_c, [](std::uint8_t*, MipsContext*) {});
        fake(game::ui_handler_common_b, [](std::uint8_t*, MipsContext*) {});
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) { closes.push_back(vexo::arg_u32(c, 0)); });
        obj = make(4);
    }
    std::uint32_t handle(std::uint32_t handler, std::uint32_t msg) {
        call_at(handler, {obj, msg, 0, 0});
        return v0();
    }

    std::uint32_t obj = 0;
    int change_sounds = 0;
    std::vector<std::uint32_t> picks, closes, sounds_flag;
};

TEST_F(EntrySelectWidgetsTest, ThePickModeCyclesRoundWithOneNewPickEachStep) {
    put_u32(es::entry_list_ptr, list_block);
    put_u32(list_block + es::list::opened_current, 14);
    const struct {
        std::uint32_t before, msg, after, pick;
    } cases[] = {{0, 22, 2, 14}, {2, 23, 0, 0}, {0, 23, 1, 14}, {1, 22, 0, 0}};
    for (const auto& c : cases) {
        picks.clear();
        change_sounds = 0;
        put_u32(gs::state_entry_pick_mode, c.before);
        EXPECT_EQ(handle(pick_mode, c.msg), 0u);
        EXPECT_EQ(u32_at(gs::state_entry_pick_mode), c.after) << c.before << " " << c.msg;
        EXPECT_EQ(picks, (std::vector<std::uint32_t>{c.pick})) << c.before << " " << c.msg;
        EXPECT_EQ(change_sounds, 1);
    }
    picks.clear();
    // Messages 20, 21, 2 and 17 leave the mode at 0 and restart nothing.
    for (std::uint32_t msg : {20u, 21u, 2u, 17u}) handle(pick_mode, msg);
    EXPECT_EQ(u32_at(gs::state_entry_pick_mode), 0u);
    EXPECT_TRUE(picks.empty());
}

TEST_F(EntrySelectWidgetsTest, ThePickModeLabelShowsTheModesWord) {
    // Three words are written, one per mode. The label takes the current mode's word (mode 2 gives
    // 0x902) on message 6. Message 5 leaves text2 at 0.
    for (std::uint32_t m = 0; m < 3; ++m) put_u32(0x800F1528 + 4 * m, 0x900 + m);
    put_u32(gs::state_entry_pick_mode, 2);
    handle(pick_mode_label, 5);
    EXPECT_EQ(u32_at(obj + ob::text2), 0u);
    handle(pick_mode_label, 6);
    EXPECT_EQ(u32_at(obj + ob::text2), 0x902u);
}

TEST_F(EntrySelectWidgetsTest, TheCursorHostCarriesACursorWidget) {
    fake(game::ui_cursor_box_create,
         [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(make(50))); });
    // Message 1 makes no cursor. Message 2 creates the cursor box, stores it at ob::cursor and
    // attaches it as obj's only child.
    handle(cursor_host, 1);
    EXPECT_EQ(u32_at(obj + ob::cursor), 0u);
    handle(cursor_host, 2);
    const std::uint32_t cursor = u32_at(obj + ob::cursor);
    ASSERT_NE(cursor, 0u);
    EXPECT_EQ(children(obj), (std::vector<std::uint32_t>{cursor}));
}

TEST_F(EntrySelectWidgetsTest, AcceptAndBackBothCloseTheConfirmationOnlyTheFlagDiffers) {
    // Over a prior value of 7, messages 17 and 18 write 1 and message 19 writes 0. Each closes the
    // confirmation exactly once.
    const struct { std::uint32_t msg, flag; } cases[] = {{17, 1}, {18, 1}, {19, 0}};
    for (const auto& c : cases) {
        closes.clear();
        put_u32(gs::state_entry_confirmed, 7);
        handle(confirm, c.msg);
        EXPECT_EQ(u32_at(gs::state_entry_confirmed), c.flag) << c.msg;
        EXPECT_EQ(closes, (std::vector<std::uint32_t>{obj})) << c.msg;
    }
    // Message 3 returns 1 and hands the default handler 0 as its third argument.
    EXPECT_EQ(handle(confirm, 3), 1u);
    EXPECT_EQ(sounds_flag.back(), 0u) << "no standard interface sounds";
}

TEST_F(EntrySelectWidgetsTest, TheConfirmationNamesOnlyAnEntryOfTheTable) {
    const std::uint32_t name = make(9);
    attach(obj, name);
    // The table rows are 24 bytes apart. The word at offset 4 of row 25 is the text expected as
    // the name for entry 25.
    put_u32(0x800F12B8 + 24 * 25 + 4, 0xABCD);
    handle(confirm, 2);
    // Chosen values 0 and 26 leave the name's text2 as it was. Chosen 25 takes its row's word.
    for (std::uint32_t chosen : {0u, 26u}) {
        put_u32(gs::state_entry_chosen, chosen);
        put_u32(name + ob::text2, 0x55);
        handle(confirm, 6);
        EXPECT_EQ(u32_at(name + ob::text2), 0x55u) << chosen;
    }
    put_u32(gs::state_entry_chosen, 25);
    handle(confirm, 6);
    EXPECT_EQ(u32_at(name + ob::text2), 0xABCDu);
}

}  // namespace
}  // namespace entry_select_widgets_test
