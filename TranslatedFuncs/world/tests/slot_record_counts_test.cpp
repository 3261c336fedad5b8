// Counts over the four player slot records of a match.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// Slot records are 264 bytes apart from here: byte 6 is the counted flag, byte 7 marks a slot
// active, byte 2 marks it out of the match.
constexpr std::uint32_t src_slot0 = 0x80165C60;
constexpr std::uint32_t src_mode = 0x801659C0;

class SlotRecordCountTest : public testkit::GameTest {};

TEST_F(SlotRecordCountTest, FlagSixIsCountedOnlyInAMatch) {
    // Slots 0, 2 and 3 get flag 6 and slot 1 does not, so a counted match gives 3.
    for (std::uint32_t i = 0; i < 4; ++i) put_u8(src_slot0 + 264 * i + 6, i != 1 ? 1 : 0);
    call(game::rec264_count_flag6);
    EXPECT_EQ(v0(), 0u) << "one-player game";
    put_u32(src_mode, 1);
    call(game::rec264_count_flag6);
    EXPECT_EQ(v0(), 3u);
}

TEST_F(SlotRecordCountTest, NoneOpenUntilAnActiveSlotIsStillInTheMatch) {
    // Answers 1 while no slot is both active and still in the match.
    call(game::rec264_none_open);
    EXPECT_EQ(v0(), 1u) << "no slot active";
    put_u8(src_slot0 + 264 * 2 + 7, 1);
    put_u8(src_slot0 + 264 * 2 + 2, 1);
    call(game::rec264_none_open);
    EXPECT_EQ(v0(), 1u) << "the active slot is out of the match";
    put_u8(src_slot0 + 264 * 3 + 7, 1);
    call(game::rec264_none_open);
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
