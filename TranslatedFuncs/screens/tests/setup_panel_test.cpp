// A player panel's root: what it sets up when activated, the port it points the front end's
// drawing at, and the pages it shows as its controls step forward and back.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "frontend/box_queue_records.hpp"
#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_slot_records.hpp"
#include "screens/tests/setup_screen_fixture.hpp"

namespace setup_panel_test {
namespace {

namespace ss = game::setup_slots;
namespace ob = game::uiobj;

// The pages in the order shown() checks them. Page 19 is the start page that holds row 20, and
// every page value in the sequence cases below is one of these four.
constexpr std::array<std::uint32_t, 4> page_ids = {19, 30, 31, 32};

class SetupPanelTest : public setup_screen_fixture::SetupScreenTest {
protected:
    // Panel 2 with its four pages (the start page holding row 20), its port marker (id 8) and
    // the object that hears of button changes (id 16).
    void build(bool with_pages = true) {
        // panel() also stores the root in entry 2's panel slot, so the real handler resolves
        // player 2's entry from this root.
        root = panel(2, {});
        if (with_pages)
            for (const std::uint32_t id : page_ids) attach(root, logging(id));
        // With build(false) no page 19 exists, so find returns 0 and row 20 hangs directly off the
        // root; activation then still has a row to focus.
        const std::uint32_t start = find(root, 19);
        attach(start != 0 ? start : root, make(20));
        attach(root, make(8));
        attach(root, logging(16));
    }
    // Unlike the direct scr_panel_handler calls below, this goes through the real message
    // dispatch.
    void send(std::uint32_t msg, std::uint32_t a2 = 0) { call(game::obj_send_message, {root, msg, a2, 0}); }
    // The id of the one page shown, 0 when none is, -1 when more than one is.
    std::int32_t shown() {
        // The first alive page sets found to its id and any further alive page sets it to -1. For
        // example, 19 and 30 both alive give -1, so a test expecting a single page fails when two
        // are shown.
        std::int32_t found = 0;
        for (const std::uint32_t id : page_ids)
            if (const std::uint32_t p = find(root, id); p != 0 && (u32_at(p + ob::state) & ob::state_alive) != 0)
                found = found == 0 ? static_cast<std::int32_t>(id) : -1;
        return found;
    }
    // Reads a word from the panel's local data block; the sequence test reads offset 4 and expects
    // it to be 1 while a stepped sequence is running.
    std::uint32_t local(std::uint32_t offset) { return u32_at(u32_at(root + ob::local_data) + offset); }

    std::uint32_t root = 0;
};

// Message 2 is the activation. Besides the page and focus checks, it must create a cursor as the
// root's child and rename marker 8 for the port that owns panel 2.
TEST_F(SetupPanelTest, ActivationFocusesTheFirstRowRenamesTheMarkerAndShowsTheStartPage) {
    build();
    const std::uint32_t marker = find(root, 8);
    send(2);
    EXPECT_EQ(u32_at(marker + ob::id), 9u) << "marker of port 1, player 2's own";
    EXPECT_NE(u32_at(root + ob::cursor), 0u);
    EXPECT_EQ(u32_at(u32_at(root + ob::cursor) + ob::parent), root);
    EXPECT_EQ(shown(), 19);
    EXPECT_EQ(u32_at(root + ob::focus), find(root, 19));
    EXPECT_EQ(u32_at(find(root, 19) + ob::focus), find(root, 20));
    EXPECT_EQ(logged_for(find(root, 19), 29).size(), 1u) << "a shown page restarts";
}

TEST_F(SetupPanelTest, FrameLayoutAndDrawPointTheFrontEndAtThePanelsPort) {
    build();
    // Entry 2 gets port 3, the value each of messages 5, 6 and 7 must leave in the front end's
    // slot index. The 0xAAAA sentinel shows whether anything was written at all.
    bind(2, 3);
    for (const std::uint32_t msg : {5u, 6u, 7u}) {
        put_u32(game::ui_slots::index, 0xAAAAu);
        call(game::scr_panel_handler, {root, msg, 0, 0});
        EXPECT_EQ(u32_at(game::ui_slots::index), 3u) << msg;
    }
    // With the slot table pointer cleared, the handler cannot reach an entry and must leave the
    // index alone.
    put_u32(ss::player_slot_table, 0);
    put_u32(game::ui_slots::index, 0xAAAAu);
    call(game::scr_panel_handler, {root, 6, 0, 0});
    EXPECT_EQ(u32_at(game::ui_slots::index), 0xAAAAu) << "without a table nothing is chosen";
}

// Each of messages 8 and 9 is expected to reach object 16 as message 30, so two calls log two
// messages.
TEST_F(SetupPanelTest, ButtonChangesReachObjectSixteen) {
    build();
    call(game::scr_panel_handler, {root, 8, 0, 0});
    call(game::scr_panel_handler, {root, 9, 0, 0});
    EXPECT_EQ(logged_for(find(root, 16), 30).size(), 2u);
}

TEST_F(SetupPanelTest, PagesFollowTheSequenceAndItsSteps) {
    struct Case {
        std::vector<std::uint32_t> messages;
        std::int32_t page;
        std::uint32_t in_sequence;
    };
    // 206 opens the sequence on page 30 and 203 steps forward, so 206,203 shows 31. One more 203
    // ends the sequence back on 19 with the flag at 0. 204 steps back: 206,203,204 returns to 30,
    // and a second 204 leaves for 19. 207 and 209 show 30 and 32 outside the sequence, and either
    // step from them returns to 19. A 209 inside a sequence also ends it, while 205 shows 19 yet
    // keeps the flag at 1.
    const Case cases[] = {
        {{203}, 19, 0},           {{206}, 30, 1},           {{206, 203}, 31, 1},
        {{206, 203, 203}, 19, 0}, {{206, 203, 204}, 30, 1}, {{206, 203, 204, 204}, 19, 0},
        {{206, 204}, 19, 0},      {{207}, 30, 0},           {{207, 203}, 19, 0},
        {{208, 204}, 19, 0},      {{209}, 32, 0},           {{209, 203}, 19, 0},
        {{209, 204}, 19, 0},      {{206, 209, 203}, 19, 0}, {{206, 203, 205}, 19, 1},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh panel, so no page state carries over from the previous case.
        build();
        // Activation first, so every case starts from the start page.
        send(2);
        for (const std::uint32_t m : c.messages) send(m);
        EXPECT_EQ(shown(), c.page) << "after " << c.messages.size() << " steps ending " << c.messages.back();
        EXPECT_EQ(local(4), c.in_sequence) << "after " << c.messages.size() << " steps";
        // When a page is shown, the root's focus must be on that page.
        if (c.page > 0) {
            EXPECT_EQ(u32_at(root + ob::focus), find(root, static_cast<std::uint32_t>(c.page)));
        }
    }
}

TEST_F(SetupPanelTest, WithoutPageObjectsNothingIsShownAndTheFocusStays) {
    // No pages: row 20 sits on the root and becomes the focus after activation. Message 207, which
    // would show page 30, then finds nothing to show and must not move the focus.
    build(false);
    send(2);
    const std::uint32_t focus = u32_at(root + ob::focus);
    EXPECT_EQ(focus, find(root, 20));
    send(207);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(u32_at(root + ob::focus), focus);
}

TEST_F(SetupPanelTest, OnlyThePlayerQueryIsConsumed) {
    build();
    // A four-byte heap word serves as the out-parameter passed as the message's second argument.
    const std::uint32_t word = take(4);
    for (const std::uint32_t msg : {5u, 6u, 24u, 205u, 250u}) {
        call(game::scr_panel_handler, {root, msg, word, 0});
        EXPECT_EQ(v0(), 0u) << msg;
    }
    // Only the player query returns 1 and writes the panel's player number (2) into the word;
    // every other message here returns 0.
    call(game::scr_panel_handler, {root, ss::msg_player_query, word, 0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(word), 2u);
}

}  // namespace
}  // namespace setup_panel_test
