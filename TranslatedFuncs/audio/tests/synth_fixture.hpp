#pragma once
// A synthetic synthesizer for tests and benchmarks: the library's data written into RDRAM,
// an audio heap and configuration, fakes for the game's sample fetch functions (identity
// fetches from RDRAM), an idle player, ADPCM waves and voices started on them.

#include <cstdint>
#include <vector>

#include "commands.hpp"
#include "testkit/fakes.hpp"
#include "vexo/mips_context.hpp"

namespace audio_test {

// Values for the library's data (time factors, pitch constants, the gain table, the ramp
// constants), chosen as the library means them: 1e-6 s per microsecond, 0x8000 = unity
// pitch, ramp rates as 16.16 factors per 8 samples.
void write_library_data(std::uint8_t* rdram);

// gain[i] of the table write_library_data writes.
std::int32_t test_gain(std::int32_t index);

// Game addresses the fixture uses.
inline constexpr std::uint32_t synth_record = 0x80300000;
inline constexpr std::uint32_t config_record = 0x802F0000;
inline constexpr std::uint32_t heap_record = 0x802F0040;
inline constexpr std::uint32_t player_record = 0x802F0080;
inline constexpr std::uint32_t voice_config_record = 0x802F00C0;
inline constexpr std::uint32_t voice_records = 0x802F0100;  // ALVoice i at + 28 i
inline constexpr std::uint32_t heap_block = 0x80310000;
inline constexpr std::uint32_t heap_length = 0x80000;
inline constexpr std::uint32_t wave_area = 0x80400000;
inline constexpr std::uint32_t command_buffer = 0x80500000;
inline constexpr std::uint32_t command_count = 0x804FFFF0;
inline constexpr std::uint32_t output_buffer = 0x80600000;
inline constexpr std::uint32_t player_handler = 0x00FFFF00;
inline constexpr std::uint32_t dma_new = 0x00244220;
inline constexpr std::uint32_t dma_request = 0x0024409C;
inline constexpr std::uint32_t dma_state = 0x8012EBA0;
inline constexpr std::int32_t output_rate = 32000;
// What the idle player returns: it wants its next call a second later.
inline constexpr std::int32_t player_period_us = 1000000;

struct VoiceStart {
    float pitch = 0.75f;
    std::int16_t volume = 0x4000;
    std::uint8_t pan = 32;
    std::uint8_t fx_mix = 16;
    std::int32_t ramp_us = 0;
};

class SynthFixture {
public:
    SynthFixture(std::uint8_t* rdram, MipsContext* ctx);

    // Writes the library's data, initialises the heap and calls alInit with `voices`
    // physical voices, `max_updates` parameter records and the effect `fx_type` (0: none;
    // the effect's data and table must be in RDRAM first); registers the idle player.
    void build(std::int32_t voices, std::int32_t max_updates = 64, std::uint8_t fx_type = 0);

    // An unlooped ADPCM wave of `frames` 9-byte frames (order 2, one predictor), its bytes
    // starting `misalign` bytes past an 8-byte boundary; returns the wave table.
    std::uint32_t add_adpcm_wave(std::int32_t frames, std::uint32_t misalign = 0);

    // Binds ALVoice i to a physical voice and starts it on the wave.
    void start_voice(std::int32_t index, std::uint32_t wave, const VoiceStart& start = {});

    // Runs alAudioFrame for `samples` stereo samples; returns the commands written.
    std::vector<game::al::Command> frame(std::int32_t samples);

    std::uint32_t voice(std::int32_t index) const { return voice_records + 28 * static_cast<std::uint32_t>(index); }

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    testkit::FakeSet fakes_;
    std::uint32_t next_wave_ = wave_area;
};

// The commands between two addresses of a list.
std::vector<game::al::Command> read_commands(const std::uint8_t* rdram, std::uint32_t start, std::uint32_t end);

}  // namespace audio_test
