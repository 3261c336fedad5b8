// The roster choice screen: the choice and the name written on opening and on every focus move,
// the picture and name following it, and the calls deferred on leaving.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/menu_screen_records.hpp"
#include "screens/tests/menu_screen_fixture.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace roster_choice_screen_test {
namespace {

namespace ms = game::menu_screen;
namespace ob = game::uiobj;
namespace slot = game::player_slot;

// Drives the roster choice screen's handlers against a fake roster of 0x20-byte entries, and
// checks the chosen entry number and the name text kept at the player slot's profile offsets.
// Opening (message 2) and focus gains on items write both values. The picture and name-label
// handlers then read the choice back, so the test calls them after a focus move. Leaving messages
// close the screen, and only message 30 runs the deferred list, which is compared with the
// routines queued for each case.
constexpr std::uint32_t choice = slot::profile + slot::marker;
constexpr std::uint32_t name = slot::profile + slot::name;
// SetUp's fake find_record28 returns roster + 0x20 * k for entry k, and each entry keeps a name
// pointer at offset 8: entry 1 at 0x80400020 points to "FIRST" and entry 2 at 0x80400040 points to
// "SECOND".
constexpr std::uint32_t roster = 0x80400000;  // the data of entry k at roster + 0x20 * k

class RosterChoiceTest : public menu_screen_fixture::MenuScreenTest {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        fake(game::find_record28, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(roster + 0x20 * vexo::arg_u32(c, 0)));
        });
        put_u32(roster + 0x20 + 8, 0x80401000);
        put_text(0x80401000, "FIRST");
        put_u32(roster + 0x40 + 8, 0x80401100);
        put_text(0x80401100, "SECOND");
    }
};

TEST_F(RosterChoiceTest, OpeningKeepsTheSecondEntryAndOtherwiseTakesTheFirst) {
    const struct {
        std::uint8_t stored, chosen;
        const char* name;
    } cases[] = {{0, 1, "FIRST"}, {2, 2, "SECOND"}, {9, 1, "FIRST"}, {1, 1, "FIRST"}};
    for (const auto& c : cases) {
        put_u8(choice, c.stored);
        // "OLD" is written before each opening, so a matching name shows the handler rewrote the
        // text rather than finding it already there.
        put_text(name, "OLD");
        handle(game::scr_roster_choice_handler, make(0), 2);
        EXPECT_EQ(u8_at(choice), c.chosen) << int{c.stored};
        EXPECT_EQ(text_at(name), c.name);
    }
}

TEST_F(RosterChoiceTest, FocusMovesRewriteTheChoiceAndTheName) {
    const std::uint32_t first = make(5), second = make(6);
    // The item made with 6 picks entry 2 and the one made with 5 picks entry 1.
    handle(game::scr_roster_item_handler, second, 10);
    EXPECT_EQ(u8_at(choice), 2u);
    EXPECT_EQ(text_at(name), "SECOND");
    handle(game::scr_roster_item_handler, first, 10);
    EXPECT_EQ(u8_at(choice), 1u);
    EXPECT_EQ(text_at(name), "FIRST");
    handle(game::scr_roster_item_handler, second, 11);
    EXPECT_EQ(u8_at(choice), 1u) << "only gaining the focus chooses";

    const std::uint32_t picture = make(0), label = make(0);
    // The label starts with style bits 0x8 and 0x1. With entry 1 chosen the handler clears 0x8
    // (giving 0x1), and with entry 2 it sets 0x8 again (0x9); 0x1 is kept both times.
    put_u32(label + ob::style, 0x8 | 0x1);
    handle(game::scr_roster_choice_picture_handler, picture, 6);
    handle(game::scr_roster_name_handler, label, 6);
    EXPECT_EQ(field(picture, ob::text2), 0x0040F678u);
    EXPECT_EQ(field(label, ob::text), name);
    EXPECT_EQ(field(label, ob::style), 0x1u);
    handle(game::scr_roster_item_handler, second, 10);
    handle(game::scr_roster_choice_picture_handler, picture, 6);
    handle(game::scr_roster_name_handler, label, 6);
    EXPECT_EQ(field(picture, ob::text2), 0x0040F820u);
    EXPECT_EQ(field(label, ob::style), 0x9u);
}

TEST_F(RosterChoiceTest, LeavingDefersTheEntrysActionFirstOrOnlyTheWayBack) {
    const struct {
        std::uint32_t msg;
        std::uint8_t chosen;
        std::vector<std::uint32_t> deferred;
    } cases[] = {{17, 1, {0x004199F4, 0x0021ECDC}}, {18, 2, {0x004199F4, 0x0021ED08}}, {19, 2, {0x0021EB90}}};
    for (const auto& c : cases) {
        deferred.clear();
        continued.clear();
        put_u8(choice, c.chosen);
        const std::uint32_t screen = make(0);
        // The third argument, 3, is what messages 17 and 18 store under ui_bigrec_key; for 19 that
        // word isn't checked.
        handle(game::scr_roster_choice_handler, screen, c.msg, 3);
        EXPECT_EQ(closes.back(), screen);
        if (c.msg != 19) EXPECT_EQ(u32_at(ms::ui_bigrec_key), 3u);
        // Message 30 flushes what leaving queued: 17 and 18 share a first routine and differ in
        // the second, while 19 queues a single routine.
        handle(game::scr_roster_choice_handler, screen, 30);
        EXPECT_EQ(deferred, c.deferred) << c.msg;
        EXPECT_EQ(continued, (std::vector<char>{'F'}));
    }
}

}  // namespace
}  // namespace roster_choice_screen_test
