/*
 * Tests the game-side audio throttle and the catch-up helpers that thin the stream when the device
 * queue runs long. The throttle is called as a game function, and its result is read from v0.
 * SetUp installs a queue callback that reports device_frames, so each case sets the queue length
 * directly. A result of 0x80000000 holds the game back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio_catch_up.hpp"
#include "audio_throttle.hpp"
#include "ostrel/audio.hpp"
#include "ostrel/callbacks.hpp"
#include "testkit/game_test.hpp"

namespace {

// The device queue as the runtime sees it through the port's audio callbacks.
std::uint32_t device_frames = 0;
std::uint32_t queued_frames() { return device_frames; }

// get_remaining_audio_bytes subtracts a frame of video's worth at the runtime's rate.
std::uint32_t frames_for_remaining_bytes(std::uint32_t remaining) {
    // Inverts that subtraction: it adds the sixtieth back and divides by 4 bytes per frame. The
    // ASSERT_EQ checks then confirm that the round trip lands on the exact byte count.
    return (remaining + ostrel::initial_audio_frequency / 60) / 4;
}

class AudioThrottle : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ostrel::set_audio_callbacks({nullptr, &queued_frames, nullptr});
        // device_frames is global and outlives each case, so it is reset here.
        device_frames = 0;
    }

    std::uint64_t throttle() {
        call(&varkon::varkon_audio_throttle);
        // gpr[2] is MIPS register v0, which holds the return value.
        return ctx.gpr[2];
    }
};

TEST_F(AudioThrottle, HoldsTheGameBackFromAThirtiethOfASecondQueued) {
    device_frames = frames_for_remaining_bytes(6400);
    ASSERT_EQ(ostrel::get_remaining_audio_bytes(), 6400u);
    // 6400 bytes holds the game back, but 6396 bytes, one 4-byte frame less, does not, so the
    // limit is inclusive.
    EXPECT_EQ(throttle(), 0x80000000ull);  // zero-extended: the AI status word
    device_frames = frames_for_remaining_bytes(6396);
    ASSERT_EQ(ostrel::get_remaining_audio_bytes(), 6396u);
    EXPECT_EQ(throttle(), 0u);
}

TEST_F(AudioThrottle, AtMostTwoBuffersRunAheadOfTheDeviceQueue) {
    // With an empty queue, each 0 result counts one pending buffer, and the third call finds two
    // pending and holds. take_pending_audio_buffers returns the count and resets it, as the 1 and
    // then 0 show.
    EXPECT_EQ(throttle(), 0u);
    EXPECT_EQ(throttle(), 0u);
    EXPECT_EQ(throttle(), 0x80000000ull);
    EXPECT_EQ(varkon::take_pending_audio_buffers(), 2u);
    EXPECT_EQ(throttle(), 0u);
    EXPECT_EQ(varkon::take_pending_audio_buffers(), 1u);
    EXPECT_EQ(varkon::take_pending_audio_buffers(), 0u);
}

TEST_F(AudioThrottle, TheLimitFollowsTheGamesRate) {
    // 32000 / 30 truncates to 1066 frames: 1066 frames holds the game back and 1065 does not.
    varkon::set_audio_throttle_rate(32000);  // limit: 1066 frames
    device_frames = frames_for_remaining_bytes(1066 * 4);
    EXPECT_EQ(throttle(), 0x80000000ull);
    device_frames = frames_for_remaining_bytes(1065 * 4);
    EXPECT_EQ(throttle(), 0u);
}

constexpr std::uint32_t output_rate = 48000;
constexpr std::uint64_t bytes_per_second = output_rate * 8;

TEST(AudioCatchUp, TheShiftCountsWholeTenthsOfASecondAndStopsAt31) {
    struct Case {
        std::uint64_t queued_bytes;
        unsigned shift;
    };
    // The shift counts whole tenths of a second queued. 8 bytes short of 100 ms still gives 0, 150
    // ms gives 1 and 250 ms gives 2.
    const Case cases[] = {
        {0, 0},
        {bytes_per_second / 10 - 8, 0},
        {bytes_per_second * 15 / 100, 1},  // 150 ms
        {bytes_per_second / 4, 2},         // 250 ms
        {bytes_per_second * 31 / 10, 31},
        {bytes_per_second * 32 / 10, 31},  // 32 halvings are not defined on the lengths
        {0xFFFFFFFFull, 31},               // the largest queue the device reports
    };
    for (const Case& c : cases) EXPECT_EQ(varkon::audio_catch_up_shift(c.queued_bytes, output_rate), c.shift) << c.queued_bytes;
    // With an output rate of zero the shift is 0.
    EXPECT_EQ(varkon::audio_catch_up_shift(bytes_per_second, 0), 0u);
}

// Frame j holds j and -j, so the surviving values show which frames were kept.
std::vector<float> numbered_frames(std::size_t count) {
    std::vector<float> samples;
    for (std::size_t j = 0; j < count; ++j) {
        samples.push_back(static_cast<float>(j));
        samples.push_back(-static_cast<float>(j));
    }
    return samples;
}

TEST(AudioCatchUp, KeepsEvery2ToTheKthFrame) {
    std::vector<float> samples = numbered_frames(16);
    // 128 bytes are 16 frames. Shift 1 keeps 64 bytes, and frame 2j moves to slot j.
    ASSERT_EQ(varkon::apply_audio_catch_up(samples.data(), 128, 1), 64u);
    for (std::size_t j = 0; j < 8; ++j) {
        EXPECT_EQ(samples[2 * j], 2.0f * j);
        EXPECT_EQ(samples[2 * j + 1], -2.0f * j);
    }
    samples = numbered_frames(16);
    ASSERT_EQ(varkon::apply_audio_catch_up(samples.data(), 128, 2), 32u);
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(samples[2 * j], 4.0f * j);
    // Whole frames only: 13 frames >> 2 is 26 bytes, of which 3 frames remain.
    samples = numbered_frames(13);
    EXPECT_EQ(varkon::apply_audio_catch_up(samples.data(), 104, 2), 24u);
    EXPECT_EQ(samples[4], 8.0f);
}

TEST(AudioCatchUp, LongQueuesLeaveNothingAndNeverShiftPast31) {
    std::vector<float> samples = numbered_frames(4);
    // 32 bytes >> 3 is 4 bytes, less than one frame, so nothing is kept. A shift of 40 also leaves
    // nothing, and a shift of 0 keeps all 32 bytes.
    EXPECT_EQ(varkon::apply_audio_catch_up(samples.data(), 32, 3), 0u);
    EXPECT_EQ(varkon::apply_audio_catch_up(samples.data(), 32, 40), 0u);
    EXPECT_EQ(varkon::apply_audio_catch_up(samples.data(), 32, 0), 32u);
}

}  // namespace
