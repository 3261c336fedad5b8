/*
 * Tests AudioConversion and queued_game_frames. AudioConversion turns blocks of 16-bit game
 * samples into float samples at the device's rate, holding back a short guard of values at the end
 * of each block. queued_game_frames turns the device queue's bytes into game frames. Each case
 * makes its own converter and calls set_rates before converting.
 */
#include <vector>

#include <gtest/gtest.h>

#include "audio_conversion.hpp"

namespace {

// Copies the returned span into a vector the test owns, so each result can be kept while later
// blocks are converted.
std::vector<float> convert(varkon::AudioConversion& conversion, const std::vector<std::int16_t>& samples,
                           float volume = 1.0f) {
    const std::span<float> block = conversion.convert(samples.data(), samples.size(), volume);
    return {block.begin(), block.end()};
}

TEST(AudioConversion, AtTheDevicesRateTheStreamIsDelayedByFourValues) {
    varkon::AudioConversion conversion;
    conversion.set_rates(48000, 48000);
    EXPECT_EQ(conversion.guard_length(), 4u);

    std::vector<float> output;
    // The four leading zeros are the guard's start. Blocks of 16, 6, 0 and 10 values each give
    // back exactly as many values, shifted by four, and the empty block gives none.
    std::vector<float> expected = {0, 0, 0, 0};
    std::int16_t next = 1;
    for (const std::size_t count : {16u, 6u, 0u, 10u}) {
        std::vector<std::int16_t> block;
        for (std::size_t i = 0; i < count; ++i) {
            block.push_back(next);
            expected.push_back(static_cast<float>(next) / 32768.0f);
            ++next;
        }
        const std::vector<float> converted = convert(conversion, block);
        EXPECT_EQ(converted.size(), count) << count;
        output.insert(output.end(), converted.begin(), converted.end());
    }
    // The last four inputs are still held in the guard, so the expectation is cut to what came
    // out.
    expected.resize(output.size());
    EXPECT_EQ(output, expected);
}

TEST(AudioConversion, VolumeScalesEverySample) {
    const std::vector<std::int16_t> block = {16384, 16384, -16384, 32767, 16384, -32768, 1, -1};

    varkon::AudioConversion full;
    full.set_rates(48000, 48000);
    // Traced: four guard zeros come first, then the first four inputs divided by 32768, so 16384
    // gives 0.5, -16384 gives -0.5 and 32767 gives just under 1.
    EXPECT_EQ(convert(full, block), (std::vector<float>{0, 0, 0, 0, 0.5f, 0.5f, -0.5f, 32767.0f / 32768.0f}));

    varkon::AudioConversion muted;
    muted.set_rates(48000, 48000);
    // The first call fills the guard, so the checked second call's output comes from real samples
    // rather than the starting silence.
    convert(muted, block, 0.0f);
    for (const float value : convert(muted, block, 0.0f)) EXPECT_EQ(value, 0.0f);
}

TEST(AudioConversion, AGameRateOf32000IsResampledWithSixGuardValues) {
    varkon::AudioConversion conversion;
    conversion.set_rates(32000, 48000);
    EXPECT_EQ(conversion.guard_length(), 6u);

    // 640 values (320 frames) at 32 kHz are 480 frames at 48 kHz: 960 values less the
    // guard's share.
    const std::vector<std::int16_t> silence(640, 0);
    const std::vector<float> block = convert(conversion, silence);
    // (640 + 8) * 3 / 2 is 972, and less 12 that is 960 values, with 4 values of slack either way.
    const std::size_t converted = (640 + 8) * 3 / 2;
    EXPECT_NEAR(static_cast<double>(block.size()), static_cast<double>(converted - 12), 4.0);
    for (const float value : block) EXPECT_EQ(value, 0.0f);

    // An empty block queues nothing of the converted guard.
    EXPECT_TRUE(convert(conversion, {}).empty());
}

// Left at a steady +0.25 and right at -0.25: a block that starts on the wrong channel
// swaps the signs.
TEST(AudioConversion, LeftStaysLeftAtEveryGameRate) {
    std::vector<std::int16_t> stereo_block;
    for (int frame = 0; frame < 300; ++frame) stereo_block.insert(stereo_block.end(), {8192, -8192});

    for (const std::uint32_t game_rate : {11025u, 22050u, 27000u, 32000u, 36000u, 44100u, 48000u}) {
        varkon::AudioConversion conversion;
        conversion.set_rates(game_rate, 48000);
        // This first output begins with the guard's silence, which would fail the sign checks, so
        // only the later blocks are tested. 8192 is 0.25 of full scale.
        convert(conversion, stereo_block);  // the first block starts from a silent guard
        for (int block = 1; block < 4; ++block) {
            const std::vector<float> converted = convert(conversion, stereo_block);
            ASSERT_FALSE(converted.empty()) << game_rate;
            ASSERT_EQ(converted.size() % 2, 0u) << game_rate;
            for (std::size_t i = 0; i < converted.size(); i += 2) {
                ASSERT_GT(converted[i], 0.1f) << game_rate << " Hz, block " << block << ", frame " << i / 2;
                ASSERT_LT(converted[i + 1], -0.1f) << game_rate << " Hz, block " << block << ", frame " << i / 2;
            }
        }
    }
}

TEST(AudioConversion, ARateThatSdlRefusesIsAnError) {
    varkon::AudioConversion conversion;
    testing::internal::CaptureStdout();
    // A rate of 0 makes SDL refuse the converter, so set_rates throws. The message goes to stdout,
    // and rfind at position 0 checks that it starts with the expected prefix.
    EXPECT_THROW(conversion.set_rates(0, 48000), std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error creating SDL audio converter: ", 0), 0u);
}

TEST(QueuedGameFrames, CountsWhatLiesBeyondOneSixtiethOfASecond) {
    // Sizes are bytes of float stereo, 8 per frame. 6400 bytes is 800 frames, a sixtieth of a
    // second at 48 kHz, so nothing lies beyond it, while 6408 bytes is one frame more. At 32 kHz
    // the margin is 32000 / 60, truncated to 533.
    EXPECT_EQ(varkon::queued_game_frames(0, 48000, 48000), 0u);
    EXPECT_EQ(varkon::queued_game_frames(6400, 48000, 48000), 0u);
    EXPECT_EQ(varkon::queued_game_frames(6408, 48000, 48000), 1u);
    EXPECT_EQ(varkon::queued_game_frames(48000 * 8, 48000, 48000), 48000u - 800u);
    // At 32 kHz, a second of device audio is 32000 game frames; the margin is 533 frames.
    EXPECT_EQ(varkon::queued_game_frames(48000 * 8, 32000, 48000), 32000u - 533u);
}

}  // namespace
