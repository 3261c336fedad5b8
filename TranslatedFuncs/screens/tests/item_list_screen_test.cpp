// The feature list: locked, toggle and action items, the item page queued by five action bits,
// the panel's texts while it holds the focus, the highlight of newly granted bits one tick after
// the check, and the root's answers to the text request.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/section0_table_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/code_entry_records.hpp"
#include "screens/item_list_records.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace item_list_screen_test {
namespace {

using object_tree_fixture::Message;
namespace gs = game::game_state;
namespace il = game::item_list;
namespace ob = game::uiobj;
namespace t = game::s0table;

constexpr std::uint32_t root_handler = 0x00429CB0;
constexpr std::uint32_t panel_handler = 0x004295B0;
constexpr std::uint32_t item_handler = 0x00429880;
constexpr std::uint32_t routine = 0x00500100;
// SetUp gives the three opacities distinct values (1.0, 0.5, 0.25), so each item state can be told
// apart by its opacity alone.
constexpr std::uint32_t opacity_active = 0x800F61E0;
constexpr std::uint32_t opacity_inactive = 0x800F61E4;
constexpr std::uint32_t opacity_locked = 0x800F61E8;
constexpr std::uint32_t highlight_final = 0x800F61D8;

class ItemListTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        for (MipsFunction f : {game::ui_handler_common_a, game::ui_handler_common_b, game::ui_handler_common_c,
                               game::ui_play_sound_504, game::obj_call_handler})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) {
            closes.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
        // ui_defer_and_drop entries have 0xD0000000 ORed onto their argument, so one list shows
        // both kinds of deferral in order.
        fake(game::ui_defer_and_drop, [this](std::uint8_t*, MipsContext* c) {
            deferred.push_back(0xD0000000u | vexo::arg_u32(c, 0));
            vexo::return_s32(c, 0);
        });
        fake(game::ui_defer_call, [this](std::uint8_t*, MipsContext* c) { deferred.push_back(vexo::arg_u32(c, 0)); });
        fake(game::snd_req_server_a_ex,
             [this](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 0)); });
        // The image header size 12 reappears in an item's local data after a highlight message.
        fake(game::gfx2d_image_header_short, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 12); });
        fake_at(routine, [this](std::uint8_t*, MipsContext*) { ++routine_runs; });
        put_f32(opacity_active, 1.0f);
        put_f32(opacity_inactive, 0.5f);
        put_f32(opacity_locked, 0.25f);
        put_f32(highlight_final, 1.0f);
        put_u32(gs::state_granted_bits, 0);
        put_u32(gs::state_active_bits, 0);
        // The table lists every bit, all toggles without a routine, unless a test says otherwise.
        for (std::uint32_t n = 0; n < 24; ++n) feature(n, 0, 0);
        // The root gets the panel, the description and the state text as children.
        // ui_create_child_row then makes 24 items under the panel with item_handler, each item
        // gets message 2, and the messages from setup are cleared.
        root = make(100);
        panel = attach(root, make(1));
        put_u32(panel + ob::handler, panel_handler);
        description = attach(root, make(3));
        state_text = attach(root, make(4));
        call(game::ui_create_child_row, {panel, 24, 1, 6, item_handler, 0, 0});
        items = children(panel);
        for (const std::uint32_t item : items) call_at(item_handler, {item, 2, 0, 0});
        messages.clear();
    }
    // Row n of table20c gets bit n as its key, the given kind, text 0x00600000+n, image 500+n, and
    // the routine address or 0.
    void feature(std::uint32_t n, std::uint32_t kind, std::uint32_t with_routine) {
        const std::uint32_t entry = t::table20c + t::table20c_stride * n;
        put_u32(entry + t::table20c_key, 1u << n);
        put_u32(entry + t::table20c_kind, kind);
        put_u32(entry + t::table20c_text, 0x00600000u + n);
        put_u16(entry + t::table20c_image, static_cast<std::uint16_t>(500 + n));
        put_u32(entry + t::table20c_routine, with_routine);
    }
    std::uint32_t item(std::uint32_t n, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(item_handler, {items[n], msg, a2, 0});
        return v0();
    }
    // An item's image object is its first child.
    std::uint32_t image_of(std::uint32_t n) { return u32_at(items[n] + ob::first_child); }

    std::uint32_t root = 0, panel = 0, description = 0, state_text = 0;
    std::vector<std::uint32_t> items, closes, deferred, sounds;
    int routine_runs = 0;
};

// Bit 4 is not granted. Message 6 shows image 3700 at opacity 0.25 with box alpha 0, and
// confirming with 18 changes no bits and runs no routine.
TEST_F(ItemListTest, ALockedItemShowsTheLockedImageAndIgnoresConfirming) {
    feature(4, 0, routine);
    item(4, 6);
    EXPECT_EQ(u16_at(image_of(4) + ob::image), 3700u);
    EXPECT_EQ(f32_at(image_of(4) + ob::opacity), 0.25f);
    EXPECT_EQ(u8_at(items[4] + ob::box_alpha), 0u);
    item(4, 18);
    EXPECT_EQ(u32_at(gs::state_active_bits), 0u);
    EXPECT_EQ(routine_runs, 0);
    put_u32(gs::state_granted_bits, 0x10);
    // After row 4's key becomes 0x1, the granted bit 0x10 is listed by no row.
    put_u32(t::table20c + t::table20c_stride * 4 + t::table20c_key, 0x1);
    item(4, 18);
    EXPECT_EQ(routine_runs, 0) << "a bit without an entry stays locked";
}

// Bits 2 and 8 are granted and active. The first confirm clears only active bit 2. Message 6 then
// shows image 502 at the inactive opacity 0.5 with box alpha 255. The second confirm sets bit 2
// again and the opacity becomes 1.0. The routine runs on both confirms.
TEST_F(ItemListTest, ConfirmingAToggleSwitchesItsBitAndShowsItsState) {
    feature(2, 0, routine);
    put_u32(gs::state_granted_bits, 0x4 | 0x100);
    put_u32(gs::state_active_bits, 0x4 | 0x100);
    item(2, 18);
    EXPECT_EQ(u32_at(gs::state_active_bits), 0x100u) << "on: only the active bit is cleared";
    EXPECT_EQ(u32_at(gs::state_granted_bits), 0x104u);
    item(2, 6);
    EXPECT_EQ(u16_at(image_of(2) + ob::image), 502u);
    EXPECT_EQ(f32_at(image_of(2) + ob::opacity), 0.5f);
    EXPECT_EQ(u8_at(items[2] + ob::box_alpha), 255u);
    item(2, 18);
    EXPECT_EQ(u32_at(gs::state_active_bits), 0x104u) << "off: set in both words";
    item(2, 6);
    EXPECT_EQ(f32_at(image_of(2) + ob::opacity), 1.0f);
    EXPECT_EQ(routine_runs, 2);
}

TEST_F(ItemListTest, ActionItemsRunTheirRoutineAndFiveOfThemQueueTheItemPage) {
    const struct {
        std::uint32_t n;
        std::int32_t page;  // 0: no page
    } cases[] = {{17, 0}, {18, 1}, {19, 2}, {20, 3}, {21, 4}, {22, 5}, {23, 0}};
    for (const auto& c : cases) {
        feature(c.n, 1, routine);
        put_u32(gs::state_granted_bits, 1u << c.n);
        put_u32(il::ui_item_page_index, 0x77);
        deferred.clear();
        closes.clear();
        routine_runs = 0;
        item(c.n, 18);
        EXPECT_EQ(routine_runs, 1) << c.n;
        EXPECT_EQ(u32_at(gs::state_active_bits), 0u) << c.n;
        if (c.page == 0) {
            EXPECT_TRUE(deferred.empty()) << c.n;
            EXPECT_EQ(u32_at(il::ui_item_page_index), 0x77u) << c.n;
        } else {
            EXPECT_EQ(u32_at(il::ui_item_page_index), static_cast<std::uint32_t>(c.page)) << c.n;
            EXPECT_EQ(deferred, (std::vector<std::uint32_t>{0xD0000000u, 0x004194E4})) << c.n;
            EXPECT_EQ(closes, (std::vector<std::uint32_t>{items[c.n]})) << c.n;
        }
    }
}

TEST_F(ItemListTest, NewlyGrantedBitsHighlightTheirItemsOneTickAfterTheCheck) {
    // 0x00900001 has bits 0, 20 and 23 set. Message 5 plays sound 4354, clears the word and sends
    // message 202 with the bits to the panel.
    put_u32(game::code_entry::ui_code_unlocked, 0x00900001);
    call_at(panel_handler, {panel, 5, 0, 0});
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{4354}));
    EXPECT_EQ(u32_at(game::code_entry::ui_code_unlocked), 0u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (Message{panel, 202, 0x00900001, 0}));
    messages.clear();
    // Message 202 sends one message 201 per set bit, carrying the bit number. Message 201 on the
    // panel forwards to the item at that index.
    call_at(panel_handler, {panel, 202, 0x00900001, 0});
    EXPECT_EQ(messages, (std::vector<Message>{{panel, 201, 0, 0}, {panel, 201, 20, 0}, {panel, 201, 23, 0}}));
    messages.clear();
    call_at(panel_handler, {panel, 201, 20, 0});
    EXPECT_EQ(messages, (std::vector<Message>{{items[20], 201, 20, 0}}));
    // The word is now 0, so a second message 5 plays no sound.
    call_at(panel_handler, {panel, 5, 0, 0});
    EXPECT_EQ(sounds.size(), 1u) << "nothing more once the bits were taken";
    // Message 201 on item 0 fills its local data: 3380 at +0x10, the image header size 12 at
    // +0x08, and 0.0 at +0x00.
    item(0, 201, 0);
    const std::uint32_t local = u32_at(items[0] + ob::local_data);
    EXPECT_EQ(u32_at(local + 0x10), 3380u);
    EXPECT_EQ(u32_at(local + 0x08), 12u);
    EXPECT_EQ(f32_at(local + 0x00), 0.0f);
}

TEST_F(ItemListTest, ThePanelNamesTheFocusedFeatureOnlyWhileItHoldsTheFocus) {
    put_u32(root + ob::focus, panel);
    put_u32(panel + ob::focus, items[1]);
    // Item 1 is focused. Not granted shows the fixed text 0x800F35A0 with the first state word.
    // Granted shows row text 0x00600001 with a separate state word for an inactive toggle, an
    // active toggle and an action.
    const struct {
        std::uint32_t granted, active, kind;
        std::uint32_t desc, state;
    } cases[] = {
        {0x0, 0x0, 0, 0x800F35A0, 0x00412728},
        {0x2, 0x0, 0, 0x00600001, 0x00412738},
        {0x2, 0x2, 0, 0x00600001, 0x00412734},
        {0x2, 0x0, 1, 0x00600001, 0x0041271C},
    };
    for (const auto& c : cases) {
        put_u32(gs::state_granted_bits, c.granted);
        put_u32(gs::state_active_bits, c.active);
        feature(1, c.kind, 0);
        call_at(panel_handler, {panel, 6, 0, 0});
        EXPECT_EQ(u32_at(description + ob::text2), c.desc) << c.granted << c.active << c.kind;
        EXPECT_EQ(u32_at(state_text + ob::text2), c.state) << c.granted << c.active << c.kind;
    }
    // Once the root's focus moves off the panel, message 6 sets both texts to 0x800F35A0.
    put_u32(root + ob::focus, description);
    call_at(panel_handler, {panel, 6, 0, 0});
    EXPECT_EQ(u32_at(description + ob::text2), 0x800F35A0u);
    EXPECT_EQ(u32_at(state_text + ob::text2), 0x800F35A0u) << "no texts without the focus";
}

TEST_F(ItemListTest, TheRootAnswersTheTextRequestByTheFocusedItemsState) {
    const std::uint32_t answer = take(4);
    put_u32(root + ob::focus, panel);
    // The help child has id 31 and gets its own answer when it holds the panel's focus.
    const std::uint32_t help = attach(panel, make(31));
    const struct {
        // Message 24 writes into the word at a2 a text that depends on item 5's state: locked,
        // granted and inactive, granted and active, or action.
        std::uint32_t focus, granted, active, kind, text;
    } cases[] = {
        {items[5], 0x00, 0x00, 0, 0x004111D8}, {items[5], 0x20, 0x00, 0, 0x00411260},
        {items[5], 0x20, 0x20, 0, 0x00411214}, {items[5], 0x20, 0x00, 1, 0x004112AC},
        {help, 0, 0, 0, 0x004111A0},
    };
    for (const auto& c : cases) {
        put_u32(gs::state_granted_bits, c.granted);
        put_u32(gs::state_active_bits, c.active);
        feature(5, c.kind, 0);
        put_u32(panel + ob::focus, c.focus);
        call_at(root_handler, {root, 24, answer, 0});
        EXPECT_EQ(u32_at(answer), c.text);
    }
    put_u32(answer, 0x5555);
    put_u32(panel + ob::focus, description);
    call_at(root_handler, {root, 24, answer, 0});
    EXPECT_EQ(u32_at(answer), 0x5555u) << "an object outside the items answers nothing";
}

TEST_F(ItemListTest, LeavingBackwardsClosesAndTakesTheWayBack) {
    std::vector<std::uint32_t> continued;
    fake(game::ui_run_deferred_or_back,
         [&continued](std::uint8_t*, MipsContext* c) { continued.push_back(vexo::arg_u32(c, 0)); });
    // The word at 0xAC is cleared before each message, so each run starts without a mark from the
    // one before. Messages 12 and 19 both close the root, and message 30 then passes 0 to
    // ui_run_deferred_or_back.
    for (const std::uint32_t msg : {12u, 19u}) {
        put_u32(root + 0xAC, 0);
        call_at(root_handler, {root, msg, 0, 0});
        EXPECT_EQ(closes.back(), root);
        call_at(root_handler, {root, 30, 0, 0});
        EXPECT_EQ(continued.back(), 0u) << msg;
    }
}

}  // namespace
}  // namespace item_list_screen_test
