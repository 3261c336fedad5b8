/*
 * Keeps the single SDL playback device and the converter that the runtime's audio callbacks share.
 * open_audio_device opens a queue-fed float stereo device and sets the converter's rates. Each
 * submitted block is scaled by the main volume, converted, thinned by the catch-up shift taken
 * from the current queue, and queued. set_audio_sample_rate rebuilds the converter against the
 * device rate last opened.
 */
#include "audio_device.hpp"

#include <cstdio>
#include <string>

#include <SDL.h>

#include "audio_catch_up.hpp"
#include "audio_conversion.hpp"
#include "audio_throttle.hpp"
#include "ostrel/errors.hpp"
#include "vexoui/config/general.hpp"

namespace varkon {

namespace {

constexpr Uint16 device_buffer_frames = 256;

// Stays 0 until open_audio_device succeeds; that function treats a returned 0 as failure.
SDL_AudioDeviceID device = 0;
std::uint32_t output_rate = audio_output_rate;
// Both rates start at 48000 Hz, so set_rates sees equal rates until the game calls
// set_audio_sample_rate.
std::uint32_t game_rate = audio_output_rate;
AudioConversion conversion;

}  // namespace

void open_audio_device(std::uint32_t rate) {
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = device_buffer_frames;
    // With no callback, samples are pushed with SDL_QueueAudio instead.
    wanted.callback = nullptr;
    SDL_AudioSpec obtained{};
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        const std::string error = SDL_GetError();
        ostrel::show_error(
            "No audio device could be found. Please make sure an audio device is available.\nError opening audio "
            "device: " +
            error);
        std::fprintf(stderr, "SDL error opening audio device: %s\n", error.c_str());
        ostrel::fatal_exit("src/main/main", 70, "exit_error", 1);
    }
    // A pause_on value of 0 starts playback.
    SDL_PauseAudioDevice(device, 0);
    // The requested rate is stored rather than obtained.freq, because with no allowed changes SDL
    // converts to the wanted format.
    output_rate = rate;
    conversion.set_rates(game_rate, output_rate);
}

void submit_audio_samples(const std::int16_t* samples, std::uint64_t sample_count) {
    const float volume = static_cast<float>(vexoui::config::get_main_volume() / 100.0);
    std::span<float> block = conversion.convert(samples, sample_count, volume);
    // The shift is taken from the queue before this block is added to it.
    const unsigned shift = audio_catch_up_shift(SDL_GetQueuedAudioSize(device), output_rate);
    const std::size_t bytes = apply_audio_catch_up(block.data(), block.size_bytes(), shift);
    SDL_QueueAudio(device, block.data(), static_cast<Uint32>(bytes));
    take_pending_audio_buffers();
}

std::uint32_t queued_audio_frames() {
    return queued_game_frames(SDL_GetQueuedAudioSize(device), game_rate, output_rate);
}

void set_audio_sample_rate(std::uint32_t rate) {
    game_rate = rate;
    set_audio_throttle_rate(rate);
    conversion.set_rates(game_rate, output_rate);
}

std::uint32_t audio_device_id() { return device; }

}  // namespace varkon
