#pragma once
// The sound device and the runtime's audio callbacks: the game's samples are converted to
// 32-bit float stereo at the device's rate and queued on the device.

#include <cstdint>

namespace varkon {

inline constexpr std::uint32_t audio_output_rate = 48000;

// Starts SDL's audio part and opens the default playback device at `rate` Hz, float
// stereo, 256-frame buffers, queued samples (SDL converts for a device that differs),
// and starts playback. No device: the error is shown and the process ends with status 1.
void open_audio_device(std::uint32_t rate);

// The runtime's audio callbacks.
void submit_audio_samples(const std::int16_t* samples, std::uint64_t sample_count);
std::uint32_t queued_audio_frames();
void set_audio_sample_rate(std::uint32_t rate);

// The open device (0 before open_audio_device).
std::uint32_t audio_device_id();

}  // namespace varkon
