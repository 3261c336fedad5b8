// The observer controls of a held player: the lockout, the display toggle, the vote that
// starts the shared countdown once every human player voted, and the watched record
// stepped through the computer-driven players.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/memory.hpp"

namespace player_observer_test {
namespace {

// Drives the observer step of a held player record: each test writes a newly pressed buttons word,
// runs one step, then reads the watched record, the lockout, vote, start and display bytes and the
// shared countdown. The fixture links three records through the word at 0x15F0. Computer-driven
// records carry a nonzero word at 0x146C. The open-selection query is stubbed so tests can switch
// its answer and count its calls.
constexpr std::uint32_t countdown = 0x80124ED8;

class PlayerObserverTest : public player_test::PlayerTest {
protected:
    static constexpr std::uint32_t third_record = second_record + 0x15F8;

    void SetUp() override {
        PlayerTest::SetUp();
        put_u32(record + 0x15F0, second_record);
        put_u32(second_record + 0x15F0, third_record);
        // 0.5 is the frame time the lockout timer gains per step and 1.0 the limit it must pass. A
        // running countdown up to 10.0 is kept, and an idle one is started at 5.0.
        put_f32(0x80104E78, 0.5f);
        put_f32(0x800FD944, 1.0f);
        put_f32(0x800FD948, 10.0f);
        put_f32(0x800FD94C, 5.0f);
        // 1 means no selection is open, so the next and vote buttons may act; tests set 0 to block
        // them.
        answers["rec264_none_open"] = 1;
        stub("rec264_none_open", game::rec264_none_open, 0);
    }

    // Button 0x2000 moves to the next record, 0x4000 votes and 0x8000 toggles the display byte.
    void step(std::uint32_t pressed) {
        put_u32(record + 0xD50, pressed);
        call(game::bigrec_observer_step, {record});
    }
    std::uint32_t watched() { return u32_at(record + 0xED8); }
};

TEST_F(PlayerObserverTest, NextButtonWithoutComputerPlayersWatchesNothing) {
    put_u32(record + 0xED8, second_record);
    step(0x2000);
    EXPECT_EQ(watched(), 0u);
}

TEST_F(PlayerObserverTest, NextButtonStepsThroughTheComputerPlayersAndWrapsAround) {
    put_u32(second_record + 0x146C, 1);
    put_u32(third_record + 0x146C, 1);
    step(0x2000);
    EXPECT_EQ(watched(), second_record) << "from none, the first computer player";
    step(0x2000);
    EXPECT_EQ(watched(), third_record);
    step(0x2000);
    EXPECT_EQ(watched(), second_record) << "after the last, the first again";
    put_u32(record + 0xED8, 0x80440000);
    step(0x2000);
    EXPECT_EQ(watched(), second_record) << "a record not in the list starts over";
    answers["rec264_none_open"] = 0;
    step(0x2000);
    EXPECT_EQ(watched(), second_record) << "nothing while a selection is open";
}

TEST_F(PlayerObserverTest, LockoutAndDisplayToggle) {
    // Three steps at 0.5 take the timer to 0.5, 1.0 and 1.5. Only the third passes the 1.0 limit
    // and clears lockout byte 0xEDC, and only after that does 0x8000 flip byte 0xEDF.
    put_u8(record + 0xEDC, 1);
    step(0x8000);
    EXPECT_EQ(u8_at(record + 0xEDC), 1u) << "timer 0.5";
    EXPECT_EQ(u8_at(record + 0xEDF), 0u);
    step(0x8000);
    EXPECT_EQ(u8_at(record + 0xEDC), 1u) << "timer 1.0 is not above the limit";
    step(0x8000);
    EXPECT_EQ(u8_at(record + 0xEDC), 0u);
    EXPECT_EQ(u8_at(record + 0xEDF), 0u);
    step(0xA000);
    EXPECT_EQ(u8_at(record + 0xEDF), 1u);
    EXPECT_EQ(watched(), 0u) << "the toggle ends the step";
    EXPECT_EQ(f32_at(record + 0xED4), 2.0f);
    put_u32(record + 0x146C, 1);
    step(0x8000);
    EXPECT_EQ(u8_at(record + 0xEDF), 1u) << "a computer-driven record has no controls";
}

TEST_F(PlayerObserverTest, VotesStartTheCountdownOnceEveryHumanVoted) {
    // With the third record computer-driven, only the first two votes at 0xEDD count. Once both
    // are in, start byte 0xEDE is set on every record, computer ones included.
    put_u32(third_record + 0x146C, 1);
    put_f32(countdown, 7.0f);
    step(0x4000);
    EXPECT_EQ(u8_at(record + 0xEDD), 1u);
    EXPECT_EQ(u8_at(record + 0xEDE), 0u) << "the second player has not voted";
    put_u8(second_record + 0xEDD, 1);
    put_u8(record + 0xEDD, 0);
    step(0x4000);
    for (const std::uint32_t r : {record, second_record, third_record}) EXPECT_EQ(u8_at(r + 0xEDE), 1u);
    EXPECT_EQ(f32_at(countdown), 7.0f) << "a running countdown within the limit keeps its value";
    put_u8(record + 0xEDD, 0);
    put_f32(countdown, 0.0f);
    step(0x4000);
    EXPECT_EQ(f32_at(countdown), 5.0f);
}

TEST_F(PlayerObserverTest, AVoteThatCannotCountLetsTheNextButtonAct) {
    put_u32(second_record + 0x146C, 1);
    answers["rec264_none_open"] = 0;
    // 0x6000 presses vote and next together; with a selection open neither acts, yet the query is
    // made for each.
    step(0x6000);
    EXPECT_EQ(u8_at(record + 0xEDD), 0u);
    EXPECT_EQ(count("rec264_none_open"), 2u) << "asked once for the vote and once for the next record";
}

}  // namespace
}  // namespace player_observer_test
