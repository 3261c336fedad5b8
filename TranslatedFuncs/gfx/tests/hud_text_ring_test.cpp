// The overlay's text ring: four slots used in turn, plain, composed and numbered texts,
// default display times and the shared ring for texts without a player.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "hud_fixture.hpp"

namespace {

// Fake-memory addresses for the player record, its view, a text buffer and a template; SetUp
// stores ring_view at ring_player + 0x6DC, where the tests show the post call taking its group
// from.
constexpr std::uint32_t ring_player = 0x80500000;
constexpr std::uint32_t ring_view = 0x80510000;
constexpr std::uint32_t ring_text = 0x80520000;
constexpr std::uint32_t ring_template = 0x80520100;

// One recorded hud_msg_post_timed call: the group and slot address from arguments 1 and 2, the
// text read from that slot at call time, and the time from argument 3's float bits.
struct Shown {
    std::uint32_t group;
    std::uint32_t slot;
    std::string text;
    float time;
};

class TextRingTest : public hud_test::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        put_text(0x800F2BB8, "%d");
        // Default times, as the tests show when 0.0 is passed: 1.5 for a plain message, 2.5 for a
        // composed text and 3.5 for a numbered text.
        put_f32(0x800F2D84, 1.5f);
        put_f32(0x800F2D88, 2.5f);
        put_f32(0x800F2D8C, 3.5f);
        put_u32(ring_player + 0x6DC, ring_view);
        fake(game::hud_msg_post_timed, [this](std::uint8_t*, MipsContext* c) {
            // Every post in these tests has this same first argument, whichever ring is used.
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x801647C0u);
            shown.push_back({vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), text_at(vexo::arg_u32(c, 2)),
                             std::bit_cast<float>(vexo::arg_u32(c, 3))});
        });
    }

    std::vector<Shown> shown;
};

TEST_F(TextRingTest, FiveMessagesUseSlotsZeroToThreeThenZero) {
    put_text(ring_text, "hi");
    for (int i = 0; i < 5; ++i) call(game::hud_show_message, {ring_player, ring_text, bits(0.0f)});
    ASSERT_EQ(shown.size(), 5u);
    const std::uint32_t slots[] = {0, 1, 2, 3, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        // Slots are 41 bytes apart from ring_player + 0x13C8, so the fifth call (index 4) wraps
        // back to slot 0.
        EXPECT_EQ(shown[i].slot, ring_player + 0x13C8 + 41 * slots[i]) << i;
        EXPECT_EQ(shown[i].group, ring_view);
        EXPECT_EQ(shown[i].text, "hi");
        EXPECT_FLOAT_EQ(shown[i].time, 1.5f) << "0.0 takes the default";
    }
    // The counter at + 0x13C4 holds the next slot index: after five posts it is 5 mod 4 = 1.
    EXPECT_EQ(u32_at(ring_player + 0x13C4), 1u);
}

TEST_F(TextRingTest, ComposedAndNumberedTextsWithTheirTimes) {
    put_text(ring_template, "A\t\t\tB");
    put_text(ring_text, "xy");
    // The template's run of three tabs is replaced by the inserted text or number, so "A\t\t\tB"
    // with "xy" becomes "AxyB".
    call(game::hud_show_text, {ring_player, ring_template, ring_text, bits(0.0f)});
    call(game::hud_show_number, {ring_player, ring_template, -7, bits(0.0f)});
    // A non-zero time (9.0) is kept instead of the 3.5 default.
    call(game::hud_show_number, {ring_player, ring_template, 42, bits(9.0f)});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "AxyB");
    EXPECT_FLOAT_EQ(shown[0].time, 2.5f);
    EXPECT_EQ(shown[1].text, "A-7B");
    EXPECT_FLOAT_EQ(shown[1].time, 3.5f);
    EXPECT_EQ(shown[2].text, "A42B");
    EXPECT_FLOAT_EQ(shown[2].time, 9.0f);
    EXPECT_EQ(text_at(ring_template), "A\t\t\tB") << "the template itself stays as it was";
}

TEST_F(TextRingTest, NoViewShowsNothingButTheRingStillAdvances) {
    put_u32(ring_player + 0x6DC, 0);
    put_text(ring_text, "hi");
    call(game::hud_show_message, {ring_player, ring_text, 0});
    call(game::hud_show_text, {ring_player, ring_text, ring_text, 0});
    call(game::hud_show_number, {ring_player, ring_text, 5, 0});
    EXPECT_TRUE(shown.empty());
    // All three kinds of call share one counter, so it moves 0 → 3 even though nothing is posted.
    EXPECT_EQ(u32_at(ring_player + 0x13C4), 3u);
    EXPECT_EQ(u8_at(ring_player + 0x13C8), 0) << "no slot written";
}

TEST_F(TextRingTest, TextsWithoutPlayerUseTheSharedRing) {
    put_text(ring_text, "all");
    // Without a player (argument 0) the counter lives at 0x80125368 and the 41-byte slots start at
    // 0x80125370; with the counter at 3 the text goes to slot 3 and the counter wraps to 0.
    put_u32(0x80125368, 3);
    call(game::hud_show_message, {0, ring_text, bits(0.0f)});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].group, 0x80164800u);
    EXPECT_EQ(shown[0].slot, 0x80125370u + 41 * 3);
    EXPECT_EQ(u32_at(0x80125368), 0u);
}

}  // namespace
