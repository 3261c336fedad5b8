// The entry selection screen's root: its entry list (and the stop when the heap has no room for
// it), where the grid and the focus land for a preselected entry, the refresh keeping the first
// visible index in range, and how the screen is left.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/entry_select_records.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace entry_select_screen_test {
namespace {

namespace es = game::entry_select;
namespace gs = game::game_state;
namespace ob = game::uiobj;

// The screen's handler is reached by this address through call_at, and SetUp also stores it in the
// screen object's handler field so that messages delivered to the screen run the same code.
constexpr std::uint32_t handler = 0x0042216C;

class EntrySelectScreenTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // The flag is set in the constructor, so it is already in place when gtest runs SetUp.
    EntrySelectScreenTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        // The default handler fake returns its message argument. Any message the screen passes on
        // unhandled therefore comes back from handle() as its own number.
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        // Each message given to the base handler is recorded. Messages 20 to 23 also replace the
        // focus leaf with moved_leaf, so a test decides whether a direction moved the focus by
        // choosing moved_leaf.
        fake(game::obj_call_handler, [this](std::uint8_t*, MipsContext* c) {
            base_calls.push_back(vexo::arg_u32(c, 1));
            if (vexo::arg_u32(c, 1) >= 20 && vexo::arg_u32(c, 1) <= 23) leaf = moved_leaf;
            vexo::return_s32(c, 1);
        });
        fake(game::ui_focus_child_by_id,
             [this](std::uint8_t*, MipsContext* c) { focused.push_back(vexo::arg_u32(c, 1)); });
        fake(game::ui_obj_send_descendants, [this](std::uint8_t*, MipsContext* c) {
            if (vexo::arg_u32(c, 1) == es::msg_refresh) ++refreshes;
        });
        fake(game::ui_handler_common_a, [](std::uint8_t*, MipsContext*) {});
        fake(game::ui_handler_common_c, [](std::uint8_t*, MipsContext*) {});
        fake(game::ui_handler_common_b,
             [this](std::uint8_t*, MipsContext* c) { close_forward.push_back(vexo::arg_u32(c, 2)); });
        // The ticker is a real fixture object, so the screen can attach and use it like any other
        // child.
        fake(game::ui_ticker_create,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(make(3))); });
        fake(game::state_playlist_restart,
             [this](std::uint8_t*, MipsContext* c) { picks.push_back(vexo::arg_u32(c, 0)); });
        fake(game::ui_run_deferred, [this](std::uint8_t*, MipsContext*) { ++continued; });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) { closes.push_back(vexo::arg_u32(c, 0)); });
        // The focus leaf is whatever `leaf` holds, so tests choose the focused object by writing
        // that field before sending a message.
        fake(game::obj_focus_leaf,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(leaf)); });
        fake(game::ui_play_sound_504, [this](std::uint8_t*, MipsContext*) { ++cursor_sounds; });
        screen = make(1);
        put_u32(screen + ob::handler, handler);
    }

    // Sends msg, with a2 as the third argument, to the screen through its handler address and
    // returns the handler's v0.
    std::uint32_t handle(std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(handler, {screen, msg, a2, 0});
        return v0();
    }
    // The list block is reached through a global pointer. It reads 0 before message 1 and again
    // after message 4.
    std::uint32_t list() { return u32_at(es::entry_list_ptr); }
    std::int32_t first() { return static_cast<std::int32_t>(u32_at(list() + es::list::first)); }

    std::uint32_t screen = 0;
    std::uint32_t leaf = 0, moved_leaf = 0;
    int refreshes = 0, continued = 0, cursor_sounds = 0;
    std::vector<std::uint32_t> base_calls, focused, close_forward, picks, closes;
};

// Message 1 allocates the list and zeroes it. Message 4 frees it and clears the pointer. Both are
// checked against the fixture's live_blocks set.
TEST_F(EntrySelectScreenTest, TheEntryListIsTakenZeroedAndGivenBack) {
    handle(1);
    ASSERT_NE(list(), 0u);
    EXPECT_EQ(live_blocks.count(list()), 1u);
    // Each 32-bit word is checked by stepping 4 bytes, and the offset of any nonzero word is
    // streamed into the failure.
    for (std::uint32_t i = 0; i < es::list::size; i += 4) EXPECT_EQ(u32_at(list() + i), 0u) << i;
    // The address is kept before message 4, because list() reads the cleared pointer afterwards.
    const std::uint32_t block = list();
    handle(4);
    EXPECT_EQ(list(), 0u);
    EXPECT_EQ(live_blocks.count(block), 0u);
}

TEST_F(EntrySelectScreenTest, AHeapWithoutRoomForTheEntryListStopsWithTheHeapMessage) {
    heap_full = true;
    // EXPECT_EXIT runs the handler in a child process and expects exit code 1 with the heap
    // message on stderr.
    EXPECT_EXIT(handle(1), testing::ExitedWithCode(1), "heap is exhausted; no room for the entry list");
}

TEST_F(EntrySelectScreenTest, OpeningScrollsAndFocusesThePreselectedEntry) {
    // Entry numbers are 1-based. Chosen 25 is index 24, and the table expects first index 18 with
    // focus on cell 12. Chosen 0 falls back to the current entry 4 (cell 11), and current 0
    // becomes entry 1 (cell 10). Chosen 30 lies beyond the 25 entries, so first stays 0 and the
    // focus goes to cell 10.
    const struct {
        std::int32_t current, chosen, first;
        std::uint32_t cell;
    } cases[] = {
        {4, 25, 18, 12},  // index 24: window 18..26, d = 6
        {4, 10, 3, 12},   // index 9: window 3..11, d = 6
        {4, 7, 0, 12},    // index 6 in the first window
        {4, 0, 0, 11},    // the current entry 4 when nothing was chosen: d = 3
        {0, 0, 0, 10},    // no current entry becomes entry 1
        {4, 30, 0, 10},   // not in the list: the top-left cell
    };
    for (const auto& c : cases) {
        // Each case opens a fresh list with message 1 and frees it with message 4, so no index or
        // focus carries over between cases.
        handle(1);
        focused.clear();
        // The entries are written after message 1 and before message 2, because message 2 is where
        // the preselection is read.
        put_u32(gs::state_entry_current, static_cast<std::uint32_t>(c.current));
        put_u32(gs::state_entry_chosen, static_cast<std::uint32_t>(c.chosen));
        handle(2);
        EXPECT_EQ(first(), c.first) << c.chosen;
        EXPECT_EQ(focused, (std::vector<std::uint32_t>{c.cell})) << c.chosen;
        EXPECT_EQ(u32_at(list() + es::list::count), 25u);
        // The last of the 25 id words holds 25, so each id is its index plus one.
        EXPECT_EQ(u32_at(list() + es::list::ids + 4 * 24), 25u);
        // opened_current keeps the current entry as it was on opening, with 0 turned into 1.
        EXPECT_EQ(u32_at(list() + es::list::opened_current),
                  c.current == 0 ? 1u : static_cast<std::uint32_t>(c.current));
        handle(4);
    }
    // After the last case (current 4, chosen 30), opening has left the current entry as the test
    // wrote it.
    EXPECT_EQ(u32_at(gs::state_entry_current), 4u);
}

// With the confirmed flag set, message 2 makes the chosen entry current, restarts with it and runs
// the next deferred step. It places no focus and makes no base handler call.
TEST_F(EntrySelectScreenTest, AConfirmedChoiceIsTakenAndTheSequenceGoesOn) {
    handle(1);
    put_u32(gs::state_entry_current, 3);
    put_u32(gs::state_entry_chosen, 9);
    put_u32(gs::state_entry_confirmed, 1);
    put_u32(gs::state_entry_pick_mode, 2);
    // A result of 0 rather than 2 shows the result did not come from the default handler fake,
    // which would have echoed 2.
    EXPECT_EQ(handle(2), 0u);
    EXPECT_EQ(u32_at(gs::state_entry_current), 9u);
    EXPECT_EQ(picks, (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(continued, 1) << "message 30 runs the next deferred step";
    EXPECT_TRUE(focused.empty());
    EXPECT_TRUE(base_calls.empty());
}

TEST_F(EntrySelectScreenTest, ARefreshKeepsTheFirstVisibleIndexInRange) {
    handle(1);
    // The count is 25, so valid first indices are 0 to 24. Indices 24 and 9 stay. -3, 25 and 27
    // all reset to 0 rather than to the nearer end.
    const struct { std::int32_t before, after; } cases[] = {{24, 24}, {-3, 0}, {27, 0}, {25, 0}, {9, 9}};
    for (const auto& c : cases) {
        put_u32(list() + es::list::first, static_cast<std::uint32_t>(c.before));
        refreshes = 0;
        // The same message both corrects the index and is forwarded once to the descendants, which
        // the ui_obj_send_descendants fake counts.
        handle(es::msg_refresh);
        EXPECT_EQ(first(), c.after) << c.before;
        EXPECT_EQ(refreshes, 1);
    }
}

// The first message 3 returns 1 and passes forward flag 1 to ui_handler_common_b. After message 19
// closes the screen through obj_send_message3, the next message 3 passes 0.
TEST_F(EntrySelectScreenTest, BackClosesWithoutTheForwardFlag) {
    handle(1);
    EXPECT_EQ(handle(3), 1u);
    handle(19);
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
    handle(3);
    EXPECT_EQ(close_forward, (std::vector<std::uint32_t>{1, 0}));

    // Message 12 sets bit 0x20000000 in the word at offset 0xAC and closes the screen a second
    // time.
    handle(12);
    EXPECT_NE(u32_at(screen + 0xAC) & 0x20000000u, 0u);
    EXPECT_EQ(closes.size(), 2u);
}

TEST_F(EntrySelectScreenTest, DirectionsGoToTheBaseHandlerAndSoundOnlyWhenTheFocusMoves) {
    handle(1);
    // Leaf and moved_leaf are equal, so message 20 leaves the focus where it was and plays no
    // cursor sound.
    leaf = moved_leaf = 0x80200000;
    EXPECT_EQ(handle(20), 1u);
    EXPECT_EQ(cursor_sounds, 0);
    // Message 23 now replaces the leaf with a different object, and that change plays exactly one
    // sound.
    moved_leaf = 0x80200100;
    EXPECT_EQ(handle(23), 1u);
    EXPECT_EQ(cursor_sounds, 1);
    EXPECT_EQ(base_calls, (std::vector<std::uint32_t>{20, 23}));
}

// Message 24 writes a text into the word at a2. Without a focused leaf the word keeps its value;
// otherwise the text is looked up by the leaf's id.
TEST_F(EntrySelectScreenTest, TheTextQueryNamesTheFocusedCell) {
    handle(1);
    const std::uint32_t result = 0x80300000;
    put_u32(result, 0x1234);
    handle(24, result);
    EXPECT_EQ(u32_at(result), 0x1234u) << "no focused child leaves the word";

    const std::uint32_t cell = make(11);
    leaf = cell;
    put_u32(0x800F5C60, 11);  // the pair list: {key, text}, ended by a key of 0
    // make(11) gives the cell id 11, which matches the key written just before this text.
    put_u32(0x800F5C64, 0x80310000);
    handle(24, result);
    EXPECT_EQ(u32_at(result), 0x80310000u);
}

}  // namespace
}  // namespace entry_select_screen_test
