// The code reveal row: built once per match record from the award the profile's row and column
// name, with the symbols in the code's order, and nothing but the flag when there is no code.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/section0_table_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/code_entry_records.hpp"
#include "state/match_records.hpp"
#include "vexo/native_args.hpp"

namespace code_reveal_row_test {
namespace {

namespace ce = game::code_entry;
namespace ob = game::uiobj;
namespace t = game::s0table;

constexpr std::uint32_t reveal_handler = 0x00434474;
constexpr std::uint32_t shown = 0x80410000;
constexpr std::uint32_t profile_row = 0x80165B60;
// Byte in the match record that the row's first message 2 sets, whether or not a code comes back.
constexpr std::uint32_t revealed = game::match_rec::base + game::match_rec::code_revealed;

class CodeRevealTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        // Records the row and column asked for and answers with answer: the address of six code
        // words, or 0.
        fake(game::code_for_award, [this](std::uint8_t*, MipsContext* c) {
            asked.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, static_cast<std::int32_t>(answer));
        });
        for (std::uint32_t n = 1; n <= 18; ++n) {
            const std::uint32_t slot = t::records20 + t::records20_stride * (n - 1);
            put_u32(slot + t::record_id, n);
            put_u8(slot + t::record_data + ce::symbol_colour, static_cast<std::uint8_t>(10 * n));
            put_u32(slot + t::record_data + ce::symbol_image_word, 2000 + n);
            put_u32(slot + t::record_data + ce::symbol_frame, 100 + n);
        }
        // The code names symbols by number, and 2 appears twice, so the row must take repeats.
        const std::uint32_t code[] = {9, 2, 18, 2, 5, 1};
        for (std::uint32_t i = 0; i < 6; ++i) put_u32(shown + 4 * i, code[i]);
        put_u8(revealed, 0);
        // Row 2 here and column 3 at the next byte set: the test expects exactly this pair passed
        // to code_for_award.
        put_u8(profile_row, 2);
        put_u8(0x801659D1, 3);
        row = make(50);
    }
    struct Asked {
        std::uint32_t row, column;
        bool operator==(const Asked&) const = default;
    };
    std::uint32_t answer = shown, row = 0;
    std::vector<Asked> asked;
};

TEST_F(CodeRevealTest, TheRowShowsTheAwardsCodeOncePerMatchRecord) {
    // Message 2 asks once, then builds one child per code word in order, child i taking symbol
    // code[i]'s look from the table.
    call_at(reveal_handler, {row, 2});
    EXPECT_EQ(asked, (std::vector<Asked>{{2, 3}}));
    const auto symbols = children(row);
    ASSERT_EQ(symbols.size(), 6u);
    const std::uint32_t code[] = {9, 2, 18, 2, 5, 1};
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(u16_at(symbols[i] + ob::image), 2000 + code[i]) << i;
        EXPECT_EQ(u32_at(symbols[i] + ob::image_frame), 100 + code[i]) << "the frame word as it stands";
        EXPECT_EQ(u8_at(symbols[i] + ob::colour), 10 * code[i]) << i;
    }
    EXPECT_EQ(u8_at(revealed), 1u);
    // With the flag already set, a second message 2 asks nothing.
    call_at(reveal_handler, {row, 2});
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(children(row).size(), 6u) << "a second showing builds nothing";
}

TEST_F(CodeRevealTest, WithoutACodeOnlyTheFlagIsSet) {
    answer = 0;
    // Message 5 neither asks nor builds.
    call_at(reveal_handler, {row, 5});
    EXPECT_TRUE(asked.empty()) << "only message 2 does anything";
    call_at(reveal_handler, {row, 2});
    // A zero answer builds no child, yet the flag is still set.
    EXPECT_TRUE(children(row).empty());
    EXPECT_EQ(u8_at(revealed), 1u);
}

}  // namespace
}  // namespace code_reveal_row_test
