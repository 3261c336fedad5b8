// The screen creators the openers call: the template list and count each hands to the object
// builder, the one-object screens with their handlers, the page index the page screen keeps, and
// the item list's row of items in six columns.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace screen_creators_test {
namespace {

// Checks each screen creator by replacing both object builders with fakes that record their
// arguments and return the same root address. A creator passes when it forwards the expected table
// address and count, or handler, and returns whatever the builder gave it. The page screen must
// also store its argument. The item list must look up its panel inside the built root and fill it
// through the row and placement calls, whose arguments are recorded too.
constexpr std::uint32_t root = 0x80400000;
// The descendant search returns this address only for id 1; any other id gets 0.
constexpr std::uint32_t panel = 0x80400200;

class ScreenCreatorsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        fake(game::ui_obj_create, [this](std::uint8_t*, MipsContext* c) {
            // Only the latest builder call is kept. Each case clears it first, so a creator that
            // builds nothing leaves it empty and fails.
            seen = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
            vexo::return_s32(c, static_cast<std::int32_t>(root));
        });
        fake(game::ui_obj_create_handler0, [this](std::uint8_t*, MipsContext* c) {
            // This builder takes two arguments, so the cases that use it list two words instead of
            // three.
            seen = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
            vexo::return_s32(c, static_cast<std::int32_t>(root));
        });
    }
    std::vector<std::uint32_t> seen;
};

TEST_F(ScreenCreatorsTest, EachCreatorBuildsItsTemplatesAndReturnsTheRoot) {
    struct Case {
        MipsFunction creator;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {game::scr_memory_notice_create, {0x0043C64C, 3, 0}},  {game::scr_choice6_create, {0x0043C990, 6, 0}},
        {game::scr_ready_create, {0x0043BDDC, 4, 0}},          {game::scr_notice_create, {0x00435ECC, 3, 0}},
        {game::scr_roster_create_a, {0x00436B2C, 7, 0}},       {game::scr_roster_create_b, {0x00436D78, 8, 0}},
        {game::scr_choice4_create, {0x00436608, 7, 0}},        {game::scr_tree_create_a, {0x0042FEB4, 16, 0}},
        {game::scr_tree_create_b, {0x00432EB0, 3, 0}},         {game::scr_tree_create_c, {0x00433910, 11, 0}},
        {game::scr_code_create, {0x0042B250, 7, 0}},           {game::scr_mode_select_create, {0x00435878, 10, 0}},
        {game::scr_entry_select_create_a, {0x00422774, 8, 0}}, {game::scr_entry_select_create_b, {0x00422A14, 8, 0}},
        {game::scr_setup_options_create, {0x004382BC, 32, 0}}, {game::ui_screen_a_create, {0x004427F0, 25, 0}},
        {game::ui_sound_screen_create, {0x00444128, 16, 0}},   {game::ui_preset_screen_create, {0x004460D0, 34, 0}},
        {game::ui_screen_b_create, {0x00445FD4, 3, 0}},        {game::ui_item_screen_create, {0x00447984, 10, 0}},
        {game::scr_match_intro_create, {0, 0x004346D0}},       {game::scr_match_winner_create, {0, 0x00434884}},
        {game::scr_match_ready_create, {0, 0x00434A28}},       {game::scr_match_results_create, {0, 0x00434C88}},
        {game::scr_match_play_create, {0, 0x00224AB8}},
    };
    for (const Case& k : cases) {
        seen.clear();
        call(k.creator);
        EXPECT_EQ(seen, k.expected) << std::hex << k.expected[0] << " " << k.expected[1];
        // v0 must equal root, which shows the creator returns the builder's result unchanged.
        EXPECT_EQ(v0(), root);
    }
}

TEST_F(ScreenCreatorsTest, ThePageScreenKeepsThePageItIsGiven) {
    call(game::scr_itempage_create, {3});
    // The argument 3 must end up stored at 0x80102A30; the builder call is checked on its own in
    // the next line.
    EXPECT_EQ(u32_at(0x80102A30), 3u);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x0042A564, 3, 0}));
    EXPECT_EQ(v0(), root);
}

TEST_F(ScreenCreatorsTest, TheItemListFillsItsPanelWithARowOfItemsInSixColumns) {
    // The placement's float is read from 0x800F62E4. Writing 0.125 there and expecting its bit
    // pattern as the fifth placement argument shows the value is loaded from memory, not built
    // into the code.
    put_f32(0x800F62E4, 0.125f);
    std::vector<std::uint32_t> row, place;
    fake(game::ui_obj_find_descendant, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), root);
        // Asserting the root here shows the panel is searched for inside the object the builder
        // returned.
        vexo::return_s32(c, vexo::arg_u32(c, 1) == 1 ? static_cast<std::int32_t>(panel) : 0);
    });
    fake(game::ui_create_child_row, [&](std::uint8_t* ram, MipsContext* c) {
        // The three words after the four register arguments are read from the stack, as for any
        // seven-argument call.
        row = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
               vexo::stack_arg_u32(ram, c, 0), vexo::stack_arg_u32(ram, c, 1), vexo::stack_arg_u32(ram, c, 2)};
    });
    fake(game::ui_obj_place, [&](std::uint8_t* ram, MipsContext* c) {
        place = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                 vexo::stack_arg_u32(ram, c, 0), vexo::stack_arg_u32(ram, c, 1)};
    });
    call(game::scr_itemlist_create);
    EXPECT_EQ(v0(), root);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x00429F7C, 8, 0}));
    EXPECT_EQ(row, (std::vector<std::uint32_t>{panel, 24, 1, 6, 0x00429880, 0, 0}));
    EXPECT_EQ(place, (std::vector<std::uint32_t>{panel, 6, 0, 0, std::bit_cast<std::uint32_t>(0.125f), 0}));
}

}  // namespace
}  // namespace screen_creators_test
