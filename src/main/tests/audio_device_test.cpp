// The sound device under SDL's dummy driver. Each case pauses the device so that what is
// queued stays queued while the case looks at it.
#include <cstdlib>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "audio_device.hpp"
#include "vexoui/config/general.hpp"

namespace {

class AudioDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        vexoui::config::create_sound_tab("Sound");
        varkon::open_audio_device(varkon::audio_output_rate);
        device_ = varkon::audio_device_id();
        ASSERT_NE(device_, 0u);
        SDL_PauseAudioDevice(device_, 1);
        SDL_ClearQueuedAudio(device_);
    }

    void queue_silence(std::uint32_t frames) {
        const std::vector<float> silence(frames * 2, 0.0f);
        SDL_QueueAudio(device_, silence.data(), static_cast<Uint32>(silence.size() * sizeof(float)));
    }

    SDL_AudioDeviceID device_ = 0;
};

TEST_F(AudioDevice, SubmittedSamplesAreQueuedAsFloatStereo) {
    const std::vector<std::int16_t> samples(800, 1000);
    varkon::submit_audio_samples(samples.data(), samples.size());
    // At the device's rate nothing is resampled; four values wait for the next block.
    EXPECT_EQ(SDL_GetQueuedAudioSize(device_), 800u * sizeof(float));
}

TEST_F(AudioDevice, ALongQueueDropsFramesOfTheNewBlock) {
    struct Case {
        std::uint32_t queued_ms;
        std::uint32_t kept_bytes;
    };
    // 1600 values: 6400 bytes, halved once per 100 ms queued.
    const Case cases[] = {{50, 6400}, {150, 3200}, {250, 1600}};
    const std::vector<std::int16_t> samples(1600, 1000);
    for (const Case& c : cases) {
        SDL_ClearQueuedAudio(device_);
        queue_silence(48 * c.queued_ms);
        const std::uint32_t before = SDL_GetQueuedAudioSize(device_);
        varkon::submit_audio_samples(samples.data(), samples.size());
        EXPECT_EQ(SDL_GetQueuedAudioSize(device_) - before, c.kept_bytes) << c.queued_ms << " ms";
    }
}

TEST_F(AudioDevice, QueuedFramesAreCountedAtTheGamesRate) {
    EXPECT_EQ(varkon::queued_audio_frames(), 0u);
    queue_silence(48000);
    EXPECT_EQ(varkon::queued_audio_frames(), 48000u - 800u);
    varkon::set_audio_sample_rate(32000);
    EXPECT_EQ(varkon::queued_audio_frames(), 32000u - 533u);
}

}  // namespace
