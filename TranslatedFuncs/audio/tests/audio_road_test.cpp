// One ADPCM voice along the whole audio road: the synthesizer builds each frame's command
// list, the audio microcode runs it as a task over the microcode data in DMEM, and the
// samples it leaves in the output buffer are those a model of the chain predicts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "adpcm_encoder.hpp"
#include "audio_fixture.hpp"
#include "encoded_wave.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "reference_audio.hpp"
#include "synth_fixture.hpp"
#include "testkit/game_test.hpp"
#include "ucode/aspmain.hpp"
#include "vexo/memory.hpp"
#include "voice_reference.hpp"

namespace audio_road {
namespace {

using audio_test::SynthFixture;
using audio_test::test_gain;
using game::al::Command;

constexpr std::int32_t frame_samples = 368;  // chunks of 160, 160 and 48 samples
constexpr std::int32_t frames_played = 3;
// 25/32 of an input sample per output: every chunk takes a whole number of input samples,
// so no fraction is carried from chunk to chunk.
constexpr float pitch_ratio = 25.0f / 32.0f;
constexpr std::uint32_t pitch = 0x6400;
constexpr std::int16_t main_bus_gain = 0x7FFF;
constexpr double sweep_amplitude = 12000.0;

std::vector<Predictor> sine_book() {
    const std::int32_t one = 65536 / audio_test::microcode_data().c[4];
    return {predictor_for(2.0 * std::cos(2.0 * std::numbers::pi / 40.0), -1.0, one),
            predictor_for(2.0 * std::cos(2.0 * std::numbers::pi / 14.0), -1.0, one)};
}

AdpcmCoding coding(const std::vector<Predictor>& book) {
    const audio_test::MicrocodeData& data = audio_test::microcode_data();
    return {data.c[4], data.c[5], book};
}

std::vector<std::int16_t> decode(const std::vector<Predictor>& book, std::span<const std::uint8_t> frames) {
    std::vector<std::int16_t> flat;
    for (const Predictor& p : book) flat.insert(flat.end(), p.begin(), p.end());
    const audio_test::MicrocodeData& data = audio_test::microcode_data();
    return reference::adpcm_decode({data.c[4], data.c[5], flat}, frames, 0, 0);
}

double rms_difference(std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::pow(static_cast<double>(a[i] - b[i]), 2);
    return std::sqrt(sum / static_cast<double>(a.size()));
}

std::int32_t peak(std::span<const std::int16_t> samples) {
    std::int32_t most = 0;
    for (std::int16_t s : samples) most = std::max(most, std::abs(std::int32_t{s}));
    return most;
}

void expect_same_samples(const std::vector<std::int16_t>& played, const std::vector<std::int16_t>& expected) {
    ASSERT_EQ(played.size(), expected.size());
    std::size_t differences = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (played[i] != expected[i] && differences++ == 0) first = i;
    }
    EXPECT_EQ(differences, 0u) << "first at sample " << first / 2 << (first % 2 == 0 ? " left" : " right")
                               << ": played " << played[first] << ", expected " << expected[first];
}

// The envelope values the first frame's A_SETVOL commands carry.
struct SetVolumes {
    Command left_start{}, right_start{}, left_rate{}, right_rate{}, gains{};
};

SetVolumes set_volumes(const std::vector<Command>& list) {
    SetVolumes found;
    for (const Command& c : list) {
        if (c.w0 >> 24 != 0x09) continue;
        switch ((c.w0 >> 16) & 0xFF) {
            case 0x06:
                found.left_start = c;
                break;
            case 0x04:
                found.right_start = c;
                break;
            case 0x02:
                found.left_rate = c;
                break;
            case 0x00:
                found.right_rate = c;
                break;
            case 0x08:
                found.gains = c;
                break;
        }
    }
    return found;
}

constexpr std::uint32_t physical(std::uint32_t addr) { return addr & game::al::physical_mask; }

std::int16_t low_half(std::uint32_t word) { return static_cast<std::int16_t>(word & 0xFFFF); }

class AudioRoadTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        synth = std::make_unique<SynthFixture>(rdram, &ctx);
    }
    void TearDown() override {
        synth.reset();
        GameTest::TearDown();
    }

    // Builds one frame's list and runs it as an audio task on DMEM loaded afresh with the
    // microcode data, as the task runner does; returns the frame's stereo samples. The
    // game hands the synthesizer the output buffer's physical address: the microcode
    // would read a KSEG0 address's top byte as a segment number.
    std::vector<std::int16_t> play_frame(std::vector<Command>& list) {
        call(game::alAudioFrame, {audio_test::command_buffer, audio_test::command_count,
                                  physical(audio_test::output_buffer), frame_samples});
        const std::uint32_t end = v0();
        list = audio_test::read_commands(rdram, audio_test::command_buffer, end);
        std::vector<std::int16_t> samples(2 * frame_samples);
        // Whatever the task does not write shows up as this marker.
        for (std::uint32_t i = 0; i < samples.size(); ++i)
            vexo::store_u16(rdram, audio_test::output_buffer + 2 * i, 0x5A5A);
        audio_test::install_microcode_data();
        EXPECT_EQ(ucode::run_audio_task(rdram, physical(audio_test::command_buffer), end - audio_test::command_buffer),
                  ucode::exit_list_done);
        for (std::uint32_t i = 0; i < samples.size(); ++i) {
            samples[i] = vexo::load_s16(rdram, audio_test::output_buffer + 2 * i);
        }
        return samples;
    }

    // Plays the voice for every frame; `first_list` receives the first frame's commands.
    std::vector<std::int16_t> play(std::vector<Command>& first_list) {
        std::vector<std::int16_t> played;
        std::vector<Command> list;
        for (std::int32_t f = 0; f < frames_played; ++f) {
            const std::vector<std::int16_t> frame = play_frame(list);
            if (f == 0) first_list = list;
            played.insert(played.end(), frame.begin(), frame.end());
        }
        return played;
    }

    // The chain the start parameters call for, its values checked against the first
    // frame's commands; the ramp rates are the synthesizer's and are taken from them.
    VoiceChain chain_for(const audio_test::VoiceStart& start, const std::vector<Command>& list) {
        const std::int32_t volume = (start.volume * start.volume) >> 15;
        const auto left_target = static_cast<std::int16_t>((volume * test_gain(start.pan)) >> 15);
        const auto right_target = static_cast<std::int16_t>((volume * test_gain(127 - start.pan)) >> 15);
        const std::int16_t left_start = start.ramp_us != 0 ? 1 : left_target;
        const std::int16_t right_start = start.ramp_us != 0 ? 1 : right_target;
        const auto dry = static_cast<std::int16_t>(test_gain(start.fx_mix));
        const auto wet = static_cast<std::int16_t>(test_gain(127 - start.fx_mix));

        const SetVolumes set = set_volumes(list);
        EXPECT_EQ(low_half(set.left_start.w0), left_start);
        EXPECT_EQ(low_half(set.right_start.w0), right_start);
        EXPECT_EQ(low_half(set.left_rate.w0), left_target);
        EXPECT_EQ(low_half(set.right_rate.w0), right_target);
        EXPECT_EQ(low_half(set.gains.w0), dry);
        EXPECT_EQ(low_half(set.gains.w1), wet);
        const bool resamples_at_pitch = std::any_of(
            list.begin(), list.end(), [](const Command& c) { return c.w0 >> 24 == 0x05 && (c.w0 & 0xFFFF) == pitch; });
        EXPECT_TRUE(resamples_at_pitch);

        return {pitch,
                {left_start, left_target, static_cast<std::int32_t>(set.left_rate.w1)},
                {right_start, right_target, static_cast<std::int32_t>(set.right_rate.w1)},
                dry,
                wet,
                main_bus_gain};
    }

    std::uint32_t add_wave(const std::vector<Predictor>& book, const std::vector<std::uint8_t>& frames,
                           const AdpcmLoop* loop = nullptr) {
        const std::uint32_t table = audio_test::wave_area;
        write_adpcm_wave(rdram, table, {book, frames, loop, 5});
        return table;
    }

    std::unique_ptr<SynthFixture> synth;
};

TEST_F(AudioRoadTest, AnEncodedSweepRampsUpAndPlaysAsTheChainPredictsSampleForSample) {
    const std::vector<Predictor> book = sine_book();
    const std::vector<std::int16_t> sweep = sine_sweep(1280, 48.0, 10.0, sweep_amplitude);
    const std::vector<std::uint8_t> frames = adpcm_encode(coding(book), sweep);
    const std::vector<std::int16_t> decoded = decode(book, frames);
    ASSERT_EQ(decoded.size(), sweep.size());
    // The frames are a faithful coding of the sweep, not arbitrary bytes.
    EXPECT_LT(rms_difference(decoded, sweep), 0.01 * sweep_amplitude);

    synth->build(1);
    const audio_test::VoiceStart start{
        .pitch = pitch_ratio, .volume = 0x5A00, .pan = 40, .fx_mix = 24, .ramp_us = 20000};
    synth->start_voice(0, add_wave(book, frames), start);

    std::vector<Command> first_list;
    const std::vector<std::int16_t> played = play(first_list);
    const VoiceChain chain = chain_for(start, first_list);
    EXPECT_GT(chain.left.rate, 0x10000) << "an attack from volume 1 rises";
    EXPECT_GT(chain.right.rate, 0x10000);

    const std::vector<std::int16_t> expected = voice_output(decoded, chain, played.size() / 2);
    EXPECT_GT(peak(expected), 1000);
    expect_same_samples(played, expected);
}

TEST_F(AudioRoadTest, AVoiceThatOutlivesItsWavePlaysItToTheEndAndThenSilence) {
    const std::vector<Predictor> book = sine_book();
    const std::vector<std::int16_t> sweep = sine_sweep(20 * 16, 12.0, 36.0, sweep_amplitude);
    const std::vector<std::uint8_t> frames = adpcm_encode(coding(book), sweep);
    const std::vector<std::int16_t> decoded = decode(book, frames);

    synth->build(1);
    const audio_test::VoiceStart start{.pitch = pitch_ratio, .volume = 0x7000, .pan = 100, .fx_mix = 90, .ramp_us = 0};
    synth->start_voice(0, add_wave(book, frames), start);

    std::vector<Command> first_list;
    const std::vector<std::int16_t> played = play(first_list);
    const VoiceChain chain = chain_for(start, first_list);

    const std::vector<std::int16_t> expected = voice_output(decoded, chain, played.size() / 2);
    const std::span<const std::int16_t> last_frame(expected.end() - 2 * frame_samples, expected.end());
    ASSERT_EQ(peak(last_frame), 0) << "the wave must end before the last frame";
    EXPECT_GT(peak(expected), 1000);
    expect_same_samples(played, expected);
}

TEST_F(AudioRoadTest, AWaveLoopedWithinEveryChunkRepeatsSeamlessly) {
    const std::vector<Predictor> book = sine_book();
    const std::vector<std::int16_t> sweep = sine_sweep(6 * 16, 16.0, 24.0, sweep_amplitude);
    const std::vector<std::uint8_t> frames = adpcm_encode(coding(book), sweep);
    const std::vector<std::int16_t> decoded = decode(book, frames);
    // Restarting at the first frame: the decoder resumes at the second frame from the
    // first frame's samples, so every pass decodes exactly as the first did.
    AdpcmLoop loop{0, static_cast<std::int32_t>(decoded.size()), -1, {}};
    std::copy_n(decoded.begin(), 16, loop.state.begin());

    synth->build(1);
    const audio_test::VoiceStart start{.pitch = pitch_ratio, .volume = 0x6000, .pan = 64, .fx_mix = 0, .ramp_us = 5000};
    synth->start_voice(0, add_wave(book, frames, &loop), start);

    std::vector<Command> first_list;
    const std::vector<std::int16_t> played = play(first_list);
    const VoiceChain chain = chain_for(start, first_list);
    const auto commands_with_opcode = [&](std::uint32_t opcode) {
        return std::count_if(first_list.begin(), first_list.end(),
                             [&](const Command& c) { return c.w0 >> 24 == opcode; });
    };
    ASSERT_GT(commands_with_opcode(0x0F), 0) << "A_SETLOOP: the loop restarts";
    ASSERT_GT(commands_with_opcode(0x0A), 0) << "A_DMEMMOVE: passes joined within a chunk";

    std::vector<std::int16_t> repeated;
    while (repeated.size() < played.size()) repeated.insert(repeated.end(), decoded.begin(), decoded.end());
    const std::vector<std::int16_t> expected = voice_output(repeated, chain, played.size() / 2);
    EXPECT_GT(peak(expected), 1000);
    expect_same_samples(played, expected);
}

}  // namespace
}  // namespace audio_road
