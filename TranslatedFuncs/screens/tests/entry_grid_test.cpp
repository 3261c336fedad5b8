// The entry grid and its cells: the twelve cells it lays out, the refresh that hands each cell
// its entry, scrolling by whole columns with its stops at both ends, the clip around the grid
// while it slides, and what the cells do with a choice.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "screens/entry_select_records.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace entry_grid_test {
namespace {

namespace es = game::entry_select;
namespace gs = game::game_state;
namespace ob = game::uiobj;
using object_tree_fixture::Message;

constexpr std::uint32_t grid_handler = 0x00421704;
constexpr std::uint32_t cell_handler = 0x004213F0;
// Scratch memory: the entry list, a display list buffer, and the step word that message 5 points
// to.
constexpr std::uint32_t list_block = 0x80300000;
constexpr std::uint32_t dl_buffer = 0x80310000;
constexpr std::uint32_t step_word = 0x80320000;

class EntryGridTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_u32(es::entry_list_ptr, list_block);
        // Entries are ids 1 to 25 at indices 0 to 24.
        for (std::uint32_t i = 0; i < 25; ++i) put_u32(list_block + 4 * i, i + 1);
        put_u32(list_block + es::list::count, 25);
        put_f32(0x800F5CFC, 0.25f);  // column step
        put_f32(0x800F5D00, 0.3f);   // row step
        put_f32(0x800F5D04, 0.05f);  // left column x
        put_f32(0x800F5CF4, 0.1f);   // top row y
        put_f32(0x800F5D0C, 0.2f);   // right scroll time
        put_f32(0x800F5D10, 0.2f);   // left scroll time
        put_f32(0x800F5D14, 1.0f);
        put_f32(0x800F5D18, 4.0f);  // scissor units per screen unit
        // The base handler's answer: 1 when base_takes is set, and then the grid does not scroll.
        fake(game::obj_call_handler,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, base_takes ? 1 : 0); });
        fake(game::ui_focus_by_id, [this](std::uint8_t*, MipsContext* c) {
            focus_ids.push_back(vexo::arg_u32(c, 1));
            focus_args.push_back(vexo::arg_u32(c, 2));
        });
        // The side markers take their two flags from the stack; they are recorded as a pair.
        fake(game::ui_draw_side_markers, [this](std::uint8_t* r, MipsContext* c) {
            arrows.push_back({vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1)});
        });
        fake(game::obj_layout, [](std::uint8_t*, MipsContext*) {});
        screen = make(1);
        grid = make(5);
        attach(screen, grid);
        put_u32(grid + ob::handler, grid_handler);
        // Message 2 builds the twelve cells with ids 10 to 21 in order.
        handle(2);
        cells = children(grid);
    }

    std::uint32_t handle(std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(grid_handler, {grid, msg, a2, 0});
        return v0();
    }
    // Cell ids start at 10, in the order the grid made the cells.
    std::uint32_t cell(std::uint32_t id) { return cells.at(id - 10); }
    bool shown(std::uint32_t obj) { return (u32_at(obj + ob::state) & ob::state_visible) != 0; }
    // The list index shown in slot 0.
    void set_first(std::int32_t first) { put_u32(list_block + es::list::first, static_cast<std::uint32_t>(first)); }
    std::int32_t first() { return static_cast<std::int32_t>(u32_at(list_block + es::list::first)); }
    // Gives the grid its column pitch through a first draw.
    void measure_pitch() {
        // Cells 10 and 11 are neighbouring columns 60 apart, and the draw takes that gap as the
        // pitch.
        put_f32(cell(10) + ob::x, 20.0f);
        put_f32(cell(11) + ob::x, 80.0f);
        handle(7);
    }
    void finish_scroll() {
        // A step of 1.0 completes any slide in one message 5.
        put_f32(step_word, 1.0f);
        handle(5, step_word);
    }

    bool base_takes = false;
    std::uint32_t screen = 0, grid = 0;
    std::vector<std::uint32_t> cells, focus_ids, focus_args;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> arrows;
};

TEST_F(EntryGridTest, TheGridLaysOutTwelveCellsFourByThree) {
    ASSERT_EQ(cells.size(), 12u);
    for (std::uint32_t n = 0; n < 12; ++n) {
        const std::uint32_t c = cells[n];
        EXPECT_EQ(u32_at(c + ob::id), 10 + n);
        EXPECT_EQ(u32_at(c + ob::handler), cell_handler);
        // Cell n sits at column n % 4 and row n / 4, so n = 6 gets 0.05 + 2 * 0.25 = 0.55 and 0.1
        // + 0.3 = 0.4.
        EXPECT_FLOAT_EQ(f32_at(c + ob::rel_x), 0.05f + static_cast<float>(n % 4) * 0.25f) << n;
        EXPECT_FLOAT_EQ(f32_at(c + ob::rel_y), 0.1f + static_cast<float>(n / 4) * 0.3f) << n;
        EXPECT_EQ(u32_at(c + ob::rel_h), u32_at(0x800F5CFC));
    }
}

TEST_F(EntryGridTest, ARefreshHandsEachVisibleSlotItsEntryAndHidesTheRest) {
    set_first(18);
    for (std::uint32_t c : cells) put_u32(c + ob::state, u32_at(c + ob::state) | ob::state_visible);
    messages.clear();
    handle(es::msg_refresh);
    std::vector<Message> expected;
    // Slots run down each column of three and then across, and slot k shows index first + k. From
    // 18 only 25 - 18 = 7 entries remain: ids 19 to 25 in slots 0 to 6.
    for (std::uint32_t k = 0; k < 7; ++k) expected.push_back({cell(es::cell_of_slot(k)), 200, 19 + k, 0});
    EXPECT_EQ(of_number(200), expected);
    for (std::uint32_t k = 7; k < 12; ++k) EXPECT_FALSE(shown(cell(es::cell_of_slot(k)))) << k;
    // Cells 13, 17 and 21 form the fourth column, which is never focusable.
    for (std::uint32_t id : {13u, 17u, 21u}) EXPECT_EQ(u32_at(cell(id) + ob::style) & ob::style_focusable, 0u);

    measure_pitch();
    // At first 18, the last page, the markers get (1, 0); at first 0 they get (0, 1).
    EXPECT_EQ(arrows.back(), (std::pair<std::uint32_t, std::uint32_t>{1, 0}));
    set_first(0);
    handle(es::msg_refresh);
    handle(7);
    EXPECT_EQ(arrows.back(), (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
}

TEST_F(EntryGridTest, ScrollingStopsAtBothEndsButTheMessageIsAlwaysTaken) {
    // Without a pitch the grid cannot slide, yet it still answers 1.
    EXPECT_EQ(handle(23), 1u) << "no pitch yet: nothing moves";
    measure_pitch();
    const struct {
        std::int32_t first;
        std::uint32_t msg;
        bool scrolls;
    } cases[] = {{0, 22, false}, {18, 23, false}, {15, 23, true}, {3, 22, true}};
    for (const auto& c : cases) {
        set_first(c.first);
        messages.clear();
        EXPECT_EQ(handle(c.msg), 1u);
        // The first word of the grid's local data is nonzero while a slide runs.
        const bool scrolling = u32_at(u32_at(grid + ob::local_data)) != 0;
        EXPECT_EQ(scrolling, c.scrolls) << c.first << " " << c.msg;
        if (scrolling) finish_scroll();
    }
}

TEST_F(EntryGridTest, TheBaseHandlerMovingTheFocusKeepsTheGridStill) {
    measure_pitch();
    set_first(3);
    base_takes = true;
    // When the base handler takes the move, the grid answers 1 and first stays put.
    EXPECT_EQ(handle(22), 1u);
    EXPECT_EQ(first(), 3);
}

TEST_F(EntryGridTest, ARightScrollAdvancesTheListWhenTheSlideEnds) {
    measure_pitch();
    set_first(15);
    handle(23);
    EXPECT_EQ(first(), 15) << "the list moves only at the end of the slide";
    put_f32(step_word, 0.05f);
    handle(5, step_word);
    // Mid-slide, the fourth column shows the incoming entries.
    EXPECT_TRUE(shown(cell(17))) << "the fourth column shows while sliding";
    // The focus sits on column 2, row 1: index 18 + 7 = 25 is past the last id.
    put_u32(grid + ob::focus, cell(16));
    messages.clear();
    finish_scroll();
    EXPECT_EQ(first(), 18);
    // The refresh goes to the screen, the grid's parent.
    EXPECT_EQ(of_number(es::msg_refresh), (std::vector<Message>{{screen, es::msg_refresh, 0, 0}}));
    // Focus moves to cell 12, column 2 row 0, which is slot 6: index 24, the last entry.
    EXPECT_EQ(focus_ids, (std::vector<std::uint32_t>{12}));
    EXPECT_EQ(focus_args, (std::vector<std::uint32_t>{4}));
    EXPECT_FALSE(shown(cell(17)));
}

TEST_F(EntryGridTest, ALeftScrollMovesTheListAtOnce) {
    measure_pitch();
    set_first(6);
    messages.clear();
    handle(22);
    // A left scroll lowers first by three at once and refreshes once; the end of the slide changes
    // nothing more.
    EXPECT_EQ(first(), 3);
    EXPECT_EQ(of_number(es::msg_refresh).size(), 1u);
    finish_scroll();
    EXPECT_EQ(first(), 3);
    EXPECT_TRUE(focus_ids.empty());
}

TEST_F(EntryGridTest, WhileSlidingTheGridDrawsInsideAScissorAroundItself) {
    measure_pitch();
    set_first(3);
    handle(23);
    // An x of 10.7 gives 40 rather than 42.8 truncated, so the position is cut to a whole number
    // before it is multiplied by 4.
    put_f32(grid + ob::x, 10.7f);
    put_f32(grid + ob::y, 20.0f);
    put_f32(grid + ob::w, 100.0f);
    put_f32(grid + ob::h, 50.0f);
    EXPECT_EQ(handle(6), 1u);
    put_u32(0x801149E0, 320);
    put_u32(0x801149E4, 240);
    put_u32(game::variables::display_list_pointer, dl_buffer);
    EXPECT_EQ(handle(7), 1u);
    // Two 8-byte commands are written, moving the pointer on by 16.
    EXPECT_EQ(u32_at(game::variables::display_list_pointer), dl_buffer + 16);
    // x 10 -> 40, y 20 -> 80, x + w 110 -> 440, y + h 70 -> 280; then the whole screen.
    EXPECT_EQ(u32_at(dl_buffer), 0xED000000u | 40u << 12 | 80u);
    EXPECT_EQ(u32_at(dl_buffer + 4), 440u << 12 | 280u);
    EXPECT_EQ(u32_at(dl_buffer + 8), 0xED000000u);
    // The second pair comes from the words 320 and 240 set above, less one and times 4.
    EXPECT_EQ(u32_at(dl_buffer + 12), (319u * 4) << 12 | (239u * 4));
}

class EntryCellTest : public EntryGridTest {
protected:
    void SetUp() override {
        EntryGridTest::SetUp();
        // picks records the entry given to the playlist restart, and steps records deferred calls
        // in order, with 0 for ui_defer_and_drop.
        fake(game::state_playlist_restart,
             [this](std::uint8_t*, MipsContext* c) { picks.push_back(vexo::arg_u32(c, 0)); });
        fake(game::ui_defer_and_drop, [this](std::uint8_t*, MipsContext*) { steps.push_back(0); });
        fake(game::ui_defer_call, [this](std::uint8_t*, MipsContext* c) { steps.push_back(vexo::arg_u32(c, 0)); });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) { closes.push_back(vexo::arg_u32(c, 0)); });
        fake(game::table24_has_world_entries, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 0) == available_id ? 1 : 0);
        });
        // The cells' creation message went to the recorder; run it for the label child.
        for (std::uint32_t c : cells) cell_message(c, 1);
    }
    // Every cell message in these tests is expected to return 0.
    void cell_message(std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(cell_handler, {obj, msg, a2, 0});
        EXPECT_EQ(v0(), 0u);
    }

    std::uint32_t available_id = 0;
    std::vector<std::uint32_t> picks, steps, closes;
};

TEST_F(EntryCellTest, ShowingAnEntrySetsItsPictureLabelAndAvailability) {
    // Entry 7 of the 24-byte table: its half-word at 0x16 becomes the image, and its word at 0x08
    // becomes the label child's text.
    const std::uint32_t entry = 0x800F12B8 + 24 * 7;
    put_u16(entry + 0x16, 3321);
    put_u32(entry + 0x08, 0xCAFE);
    available_id = 7;
    const std::uint32_t c = cell(14);
    cell_message(c, 200, 7);
    EXPECT_TRUE(shown(c));
    EXPECT_EQ(u16_at(c + ob::image), 3321);
    EXPECT_EQ(u32_at(u32_at(c + ob::first_child) + ob::text2), 0xCAFEu);
    // Availability for the id lands in the first word of the cell's local data; message 200 with 0
    // hides the cell and clears it.
    EXPECT_EQ(u32_at(u32_at(c + ob::local_data)), 1u);
    cell_message(c, 200, 0);
    EXPECT_FALSE(shown(c));
    EXPECT_EQ(u32_at(u32_at(c + ob::local_data)), 0u);
}

TEST_F(EntryCellTest, AnUnavailableCellIgnoresSelectAndStart) {
    const std::uint32_t c = cell(10);  // slot 0: id 1
    cell_message(c, 200, 1);
    // Id 1 is unavailable because available_id is 0, so select and start leave the current entry
    // at 5 and defer and close nothing.
    put_u32(gs::state_entry_current, 5);
    cell_message(c, 17);
    cell_message(c, 18);
    EXPECT_EQ(u32_at(gs::state_entry_current), 5u);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(closes.empty());
}

TEST_F(EntryCellTest, SelectingTakesTheEntryThatTheCellShows) {
    set_first(3);
    available_id = 8;
    cell_message(cell(15), 200, 8);  // row 1, column 1: slot 4, index 3 + 4 -> id 8
    // With pick mode 1, select stores the id, restarts the playlist with it and closes the cell.
    put_u32(gs::state_entry_pick_mode, 1);
    cell_message(cell(15), 17);
    EXPECT_EQ(u32_at(gs::state_entry_current), 8u);
    EXPECT_EQ(picks, (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{cell(15)}));
}

TEST_F(EntryCellTest, ChooseAndStartPushesTheStartStepsInOrder) {
    available_id = 2;
    const std::uint32_t c = cell(14);  // slot 1: id 2
    cell_message(c, 200, 2);
    put_u32(gs::state_entry_confirmed, 1);
    cell_message(c, 18);
    EXPECT_EQ(u32_at(gs::state_entry_chosen), 2u);
    EXPECT_EQ(u32_at(gs::state_entry_confirmed), 0u);
    // Start stores the id as chosen and clears confirmed. It calls ui_defer_and_drop first, then
    // defers ten calls in this order, one address twice.
    const std::vector<std::uint32_t> expected{0,          0x00419CB0, 0x004199F4, 0x00419AC0, 0x00419728, 0x00419990,
                                              0x00419784, 0x004195F4, 0x00419B2C, 0x00419990, 0x00419C84};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(closes, (std::vector<std::uint32_t>{c}));
}

TEST_F(EntryCellTest, AFocusedCellGrowsToItsLimitAndShrinksBackWhenLeft) {
    // Six growth words; the assertions show which limits hold: 1.3 while focused, 0.9 once left,
    // and 0.7 when unavailable.
    put_f32(0x800F5C78, 1.1f);
    put_f32(0x800F5C7C, 1.3f);
    put_f32(0x800F5C80, 0.7f);
    put_f32(0x800F5C84, 0.9f);
    put_f32(0x800F5C88, 1.25f);
    put_f32(0x800F5C8C, 0.5f);
    available_id = 1;
    const std::uint32_t c = cell(10);
    cell_message(c, 200, 1);
    put_u32(grid + ob::focus, c);
    put_u32(screen + ob::focus, grid);
    put_f32(c + ob::opacity, 1.0f);
    // With the cell focused in the grid and the grid focused in the screen, one step takes 1.0 to
    // 1.25; the next would pass 1.3 and is held there.
    cell_message(c, 5);
    EXPECT_FLOAT_EQ(f32_at(c + ob::opacity), 1.25f);
    cell_message(c, 5);
    EXPECT_FLOAT_EQ(f32_at(c + ob::opacity), 1.3f);
    put_u32(grid + ob::focus, cell(11));
    cell_message(c, 5);
    EXPECT_FLOAT_EQ(f32_at(c + ob::opacity), 0.9f);
    cell_message(c, 200, 2);  // now unavailable: the smaller limits hold
    put_f32(c + ob::opacity, 0.8f);
    // Focus is on cell 11, so this cell shrinks, and 0.8 is held at 0.7.
    cell_message(c, 5);
    EXPECT_FLOAT_EQ(f32_at(c + ob::opacity), 0.7f);
}

}  // namespace
}  // namespace entry_grid_test
