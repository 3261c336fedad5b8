/*
 * Tests sound-buffer submission, the remaining-bytes figure and sample-rate changes against fake
 * audio callbacks. The callbacks record what reaches them in globals that the fixture clears.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/audio.hpp"
#include "ostrel/callbacks.hpp"
#include "testkit/rdram_test.hpp"

namespace {

struct Submission {
    const std::int16_t* samples;
    std::uint64_t count;
};

std::vector<Submission> submissions;
std::vector<std::uint32_t> rate_changes;
// The fixture does not reset this, so every test that reads the remaining bytes sets it first.
std::uint32_t frames_queued = 0;

void record_submission(const std::int16_t* samples, std::uint64_t count) { submissions.push_back({samples, count}); }
void record_rate(std::uint32_t rate) { rate_changes.push_back(rate); }
std::uint32_t queued() { return frames_queued; }

class AudioTest : public testkit::RdramTest {
protected:
    void SetUp() override {
        RdramTest::SetUp();
        submissions.clear();
        rate_changes.clear();
        ostrel::set_audio_callbacks({record_submission, queued, record_rate});
    }
};

struct BufferCase {
    std::uint32_t addr;
    std::uint32_t size;
    bool played;
    std::uint32_t rdram_offset;
    std::uint64_t samples;
};

TEST_F(AudioTest, SubmitsOnlyBuffersInsideThePhysicalWindow) {
    // The 0x80 and 0xA0 views map onto the same physical offset. A buffer is played only when it
    // lies wholly inside the 8 MiB window. Its sample count is the size halved, so 6 bytes give 3
    // samples and 1 byte gives none.
    const BufferCase cases[] = {
        {0x80700000, 4, true, 0x700000, 2},
        {0xA0700000, 4, true, 0x700000, 2},           // uncached view of the same memory
        {0x80700000, 0x100000, true, 0x700000, 0x80000},  // ends exactly at 8 MiB
        {0x80000000, 6, true, 0x000000, 3},
        {0x80700000, 1, true, 0, 0},                   // playable, but no whole sample
        {0x80800000, 0, true, 0, 0},                   // empty buffer at the window's end
        {0x80700000, 0x100001, false, 0, 0},
        {0x80800002, 2, false, 0, 0},
        {0x7FFFFFF0, 4, false, 0, 0},
        {0xC0000000, 4, false, 0, 0},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "addr 0x" << c.addr << " size 0x" << c.size);
        submissions.clear();
        // Unplayable buffers print a report, so stderr is captured and thrown away here.
        testing::internal::CaptureStderr();
        ostrel::queue_audio_buffer(rdram, c.addr, c.size);
        testing::internal::GetCapturedStderr();
        // No samples covers both the rejected buffers and those too short for a whole sample;
        // neither may reach the port.
        if (c.samples == 0) {
            EXPECT_TRUE(submissions.empty());
            continue;
        }
        ASSERT_EQ(submissions.size(), 1u);
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(submissions[0].samples), rdram + c.rdram_offset);
        EXPECT_EQ(submissions[0].count, c.samples);
    }
}

// Only the first rejected buffer is reported. The second stays silent, and the playable third is
// still submitted once.
TEST_F(AudioTest, ReportsTheFirstUnplayableBufferOnly) {
    testing::internal::CaptureStderr();
    ostrel::queue_audio_buffer(rdram, 0x80700000, 0x100001);
    ostrel::queue_audio_buffer(rdram, 0xC0000000, 4);
    ostrel::queue_audio_buffer(rdram, 0x80700000, 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ostrel: a sound buffer outside RDRAM (0x80700000, 1048577 bytes) isn't played\n");
    EXPECT_EQ(submissions.size(), 1u);
}

TEST_F(AudioTest, PlayableBuffersPrintNothing) {
    testing::internal::CaptureStderr();
    ostrel::queue_audio_buffer(rdram, 0x80700000, 4);
    ostrel::queue_audio_buffer(rdram, 0x80700000, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Each queued frame counts as 4 bytes, so 1000 frames is 4000 bytes. The expected margins, 800
// bytes at 48000 and 533 at 32000, are each the rate divided by 60, floored.
TEST_F(AudioTest, RateChangesReachThePortAndSetTheMargin) {
    ostrel::init_audio();
    ostrel::set_audio_frequency(32000);
    EXPECT_EQ(rate_changes, (std::vector<std::uint32_t>{48000, 32000}));

    frames_queued = 1000;
    EXPECT_EQ(ostrel::get_remaining_audio_bytes(), 4000u - 533u);
    frames_queued = 133;  // 532 bytes: not more than the margin
    EXPECT_EQ(ostrel::get_remaining_audio_bytes(), 0u);
    // 134 frames is 536 bytes, 3 above the margin.
    frames_queued = 134;
    EXPECT_EQ(ostrel::get_remaining_audio_bytes(), 3u);
}

// With no callbacks, the queued amount is 100 bytes. At 48000 the 800-byte margin floors the
// result to 0; at 3000 the margin is 50, so 50 remain.
TEST_F(AudioTest, WithoutCallbacksNothingIsSubmittedAndQueuedIsTakenAs100Bytes) {
    ostrel::set_audio_callbacks({});
    ostrel::queue_audio_buffer(rdram, 0x80700000, 4);
    ostrel::init_audio();
    EXPECT_EQ(ostrel::get_remaining_audio_bytes(), 0u);  // 100 - 800, floored
    ostrel::set_audio_frequency(3000);
    EXPECT_EQ(ostrel::get_remaining_audio_bytes(), 50u);
    EXPECT_TRUE(submissions.empty());
    EXPECT_TRUE(rate_changes.empty());
}

TEST_F(AudioTest, TheRateIs48000BeforeAnyChange) {
    frames_queued = 1000;
    EXPECT_EQ(ostrel::get_remaining_audio_bytes(), 4000u - 800u);
}

}  // namespace
