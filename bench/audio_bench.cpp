// One audio frame of 16 ADPCM voices along the whole audio road: the synthesizer building
// the frame's command list (translated game code) and the audio microcode running it as
// one task, without and with the effects unit; the game's own audio frame around them
// (frame-start DMA bookkeeping, the sound lock, the task handed to the scheduler and
// awaited, the buffer queued to the audio interface); beside them a plain loop doing the
// same decoding, resampling, enveloping and mixing on host arrays (the limit).
// The frame is the game's: 368 stereo samples at 22050 Hz, three chunks of 160, 160, 48.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "adpcm_encoder.hpp"
#include "audio_fixture.hpp"
#include "calls.hpp"
#include "effects_fixture.hpp"
#include "fastest_round.hpp"
#include "testkit/fakes.hpp"
#include "encoded_wave.hpp"
#include "game/functions.hpp"
#include "game/tables.hpp"
#include "platform/memory.hpp"
#include "ostrel/messages.hpp"
#include "records.hpp"
#include "reference_audio.hpp"
#include "synth_fixture.hpp"
#include "ucode/aspmain.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"
#include "vexo/rsp.hpp"
#include "vexo/runtime.hpp"

namespace {

using namespace game::al;
using audio_road::Predictor;

constexpr std::int32_t voices = 16;
constexpr std::int32_t frame_samples = 368;
constexpr std::int32_t output_rate = 22050;
constexpr double frame_seconds = double{frame_samples} / output_rate;
constexpr std::int32_t wave_samples = 2048;
constexpr std::uint32_t stack_pointer = 0x80FF0000;
constexpr std::uint32_t effect_table = 0x802F0400;

constexpr std::uint32_t physical(std::uint32_t addr) { return addr & physical_mask; }

// The sound: one looped ADPCM sweep that every voice plays at its own pitch and volume.
struct Sound {
    std::vector<Predictor> book;
    std::vector<std::uint8_t> frames;
    audio_road::AdpcmLoop loop;
};

const Sound& sound() {
    static const Sound made = [] {
        const audio_test::MicrocodeData& data = audio_test::microcode_data();
        const std::int32_t one = 65536 / data.c[4];
        Sound s;
        s.book = {audio_road::predictor_for(2.0 * std::cos(2.0 * std::numbers::pi / 40.0), -1.0, one),
                  audio_road::predictor_for(2.0 * std::cos(2.0 * std::numbers::pi / 14.0), -1.0, one)};
        const std::vector<std::int16_t> sweep = audio_road::sine_sweep(wave_samples, 48.0, 10.0, 12000.0);
        s.frames = audio_road::adpcm_encode({data.c[4], data.c[5], s.book}, sweep);
        std::vector<std::int16_t> flat;
        for (const Predictor& p : s.book) flat.insert(flat.end(), p.begin(), p.end());
        const std::vector<std::int16_t> decoded = reference::adpcm_decode({data.c[4], data.c[5], flat}, s.frames, 0, 0);
        s.loop = {0, wave_samples, -1, {}};
        std::copy_n(decoded.begin(), 16, s.loop.state.begin());
        return s;
    }();
    return made;
}

struct VoiceSetting {
    float pitch;
    std::int16_t volume;
    std::uint8_t pan;
    std::uint8_t fx_mix;
};

VoiceSetting setting(std::int32_t voice) {
    return {0.5f + 0.0625f * static_cast<float>(voice), static_cast<std::int16_t>(0x3000 + 0x200 * voice),
            static_cast<std::uint8_t>(8 * voice), static_cast<std::uint8_t>(16 + 4 * voice)};
}

// The function map of a game start: both code sections mapped at their game addresses.
void start_game_sections(std::uint8_t* rdram) {
    const std::span<vexo::SectionRecord> sections = game::sections();
    static constexpr std::int32_t overlay_indices[] = {-1};
    vexo::overlays::register_sections({sections.data(), sections.size(), game::total_section_slots},
                                      {overlay_indices, 1});
    vexo::overlays::init_overlays();
    for (const vexo::SectionRecord& section : sections) {
        vexo::commit_mapped_memory(rdram, section.vram, section.size);
        vexo::overlays::load_overlays(section.rom_offset, section.vram, section.size);
    }
}

// A room: three sections over a delay line of 8192 samples, the second low-passed, the
// third low-passed and slowly swept.
void write_room(std::uint8_t* rdram) {
    audio_test::write_effect_data(rdram);
    audio_test::write_effect_table(rdram, effect_table, 0x2000,
                                   {
                                       {0, 0x220, 9830, -9830, 0x1800, 0, 0, 0},
                                       {0x240, 0x600, 11000, -11000, 0x1400, 0, 0, 0x3000},
                                       {0x620, 0xA00, 4096, -4096, 0x1000, 1, 1, 0x2000},
                                   });
}

// The audio road: a fresh RDRAM image with the game's function map, the synthesizer with
// 16 voices playing, and the microcode data the runner loads into DMEM for every task.
class AudioRoad {
public:
    explicit AudioRoad(bool effects) : rdram_(fresh_rdram()) {
        start_game_sections(rdram_);
        vexo::reset_context(ctx_);
        vexo::set_fpu_64bit_mode(&ctx_);
        ctx_.gpr[vexo::reg::sp] = vexo::sign_extend(stack_pointer);
        synth_ = std::make_unique<audio_test::SynthFixture>(rdram_, &ctx_);
        build(effects);
        const Sound& s = sound();
        const std::uint32_t wave = audio_test::wave_area;
        audio_road::write_adpcm_wave(rdram_, wave, {s.book, s.frames, &s.loop, 0});
        for (std::int32_t v = 0; v < voices; ++v) {
            const VoiceSetting set = setting(v);
            synth_->start_voice(v, wave, {set.pitch, set.volume, set.pan, set.fx_mix, 10000});
        }
        audio_test::install_microcode_data();
        std::memcpy(microcode_data_.data(), vexo::rsp::dmem, microcode_data_.size());
    }

    AudioRoad(const AudioRoad&) = delete;
    AudioRoad& operator=(const AudioRoad&) = delete;

    // The synthesizer's list for the next frame, for the output buffer's physical address
    // as the game passes it; returns the list's length in bytes.
    std::uint32_t build_list() {
        const std::uint32_t end =
            call(rdram_, &ctx_, game::alAudioFrame,
                 {audio_test::command_buffer, audio_test::command_count, physical(audio_test::output_buffer),
                  static_cast<std::uint32_t>(frame_samples)});
        return end - audio_test::command_buffer;
    }

    // The task: the runner loads the microcode data into DMEM, the microcode runs the list.
    std::int32_t run_task(std::uint32_t list_bytes) {
        std::memcpy(vexo::rsp::dmem, microcode_data_.data(), microcode_data_.size());
        return ucode::run_audio_task(rdram_, physical(audio_test::command_buffer), list_bytes);
    }

    std::int16_t output_sample(std::uint32_t index) const {
        return vexo::load_s16(rdram_, audio_test::output_buffer + 2 * index);
    }

    std::uint8_t* rdram() const { return rdram_; }
    MipsContext* context() { return &ctx_; }

private:
    static std::uint8_t* fresh_rdram() {
        static std::uint8_t* const rdram = vexo::reserve_rdram();
        platform::discard(rdram, vexo::rdram_committed_size);
        return rdram;
    }

    void build(bool effects) {
        audio_test::write_library_data(rdram_);
        write_room(rdram_);
        call(rdram_, &ctx_, game::alHeapInit,
             {audio_test::heap_record, audio_test::heap_block, audio_test::heap_length});
        const std::uint32_t config = audio_test::config_record;
        vexo::store_u32(rdram_, config + syn_config::maxPVoices, voices);
        vexo::store_u32(rdram_, config + syn_config::maxUpdates, 64);
        vexo::store_u32(rdram_, config + syn_config::dmaproc, audio_test::dma_new);
        vexo::store_u32(rdram_, config + syn_config::heap, audio_test::heap_record);
        vexo::store_u32(rdram_, config + syn_config::outputRate, output_rate);
        vexo::store_u8(rdram_, config + syn_config::fxType, effects ? fx_table::custom_type : 0);
        vexo::store_u32(rdram_, config + syn_config::params, effect_table);
        call(rdram_, &ctx_, game::alInit, {audio_test::synth_record, config});
        vexo::store_u32(rdram_, audio_test::player_record + player::handler, audio_test::player_handler);
        call(rdram_, &ctx_, game::alSynAddPlayer, {audio_test::synth_record, audio_test::player_record});
    }

    std::uint8_t* rdram_;
    MipsContext ctx_{};
    std::unique_ptr<audio_test::SynthFixture> synth_;
    std::array<std::uint8_t, vexo::rsp::dmem_data_size> microcode_data_{};
};

// The real-time factor: the frame's duration over its cost (shown as a rate).
void report(benchmark::State& state) {
    state.counters["realtime_factor"] =
        benchmark::Counter(frame_seconds, benchmark::Counter::kIsIterationInvariantRate);
}

// Builds the list and runs the task, frame after frame.
void BM_AudioFrame(benchmark::State& state) {
    AudioRoad road(state.range(0) != 0);
    std::uint32_t bytes = 0;
    for (auto _ : state) {
        bytes = road.build_list();
        if (road.run_task(bytes) != ucode::exit_list_done) return state.SkipWithError("the audio task failed");
        benchmark::DoNotOptimize(road.output_sample(0));
    }
    report(state);
    state.counters["commands"] = static_cast<double>(bytes / 8);
    std::int32_t peak = 0;
    for (std::uint32_t i = 0; i < 2 * frame_samples; ++i)
        peak = std::max(peak, std::abs(std::int32_t{road.output_sample(i)}));
    state.counters["output_peak"] = peak;
}

// The synthesizer alone: one frame's list.
void BM_AudioFrameListOnly(benchmark::State& state) {
    AudioRoad road(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(road.build_list());
    report(state);
}

// The microcode alone: the same frame's list run again and again.
void BM_AudioFrameTaskOnly(benchmark::State& state) {
    AudioRoad road(state.range(0) != 0);
    const std::uint32_t bytes = road.build_list();
    for (auto _ : state) {
        if (road.run_task(bytes) != ucode::exit_list_done) return state.SkipWithError("the audio task failed");
        benchmark::DoNotOptimize(road.output_sample(0));
    }
    report(state);
}

// The game's audio frame (audio_frame) on the road: its frame record, command lists and
// the sound lock set up as the audio start-up leaves them. The scheduler's submission runs
// the task at once and answers on the frame's reply queue; the server's per-frame update
// and the audio interface are left out (the interface counts the bytes it is given).
class GameFrame {
public:
    explicit GameFrame(AudioRoad& road) : road_(road) {
        std::uint8_t* const rdram = road.rdram();
        MipsContext* const ctx = road.context();
        vexo::store_u32(rdram, record + 0x00, audio_test::output_buffer);
        vexo::store_u32(rdram, frame_samples_word, frame_samples);
        vexo::store_u32(rdram, command_lists, audio_test::command_buffer);
        vexo::store_u32(rdram, command_lists + 4, audio_test::command_buffer);
        vexo::store_u32(rdram, command_index, 0);
        vexo::store_u32(rdram, dma_count, 0);
        call(rdram, ctx, game::lock_init, {sound_lock});
        call(rdram, ctx, game::osCreateMesgQueue, {reply_queue, reply_slots, 10});
        vexo::store_u32(rdram, record + 0x58, reply_queue);
        vexo::store_u32(rdram, record + 0x5C, record);
        fakes_.replace(game::sched_submit_task, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t task = vexo::arg_u32(c, 1);
            const std::uint32_t list = vexo::load_u32(r, task + 0x40);
            const std::uint32_t bytes = vexo::load_u32(r, task + 0x44);
            task_failed_ |= road_.run_task(bytes) != ucode::exit_list_done || list != audio_test::command_buffer;
            ostrel::send_message(r, vexo::load_u32(r, task + 0x50), vexo::load_u32(r, task + 0x54), 0);
        });
        fakes_.replace(game::snd_req_update, [](std::uint8_t*, MipsContext*) {});
        fakes_.replace(game::osAiSetNextBuffer, [this](std::uint8_t*, MipsContext* c) { queued_bytes_ += vexo::arg_u32(c, 1); });
    }

    // One frame; false when the task failed or nothing was queued.
    bool run() {
        const std::uint64_t before = queued_bytes_;
        call(road_.rdram(), road_.context(), game::audio_frame, {record, 0});
        return !task_failed_ && queued_bytes_ - before == 4u * frame_samples;
    }

private:
    static constexpr std::uint32_t record = 0x807F0000;
    static constexpr std::uint32_t frame_samples_word = 0x8012EBF0;
    static constexpr std::uint32_t command_lists = 0x8012EB40;
    static constexpr std::uint32_t command_index = 0x80102E78;
    static constexpr std::uint32_t dma_count = 0x80102E74;
    static constexpr std::uint32_t reply_queue = 0x8012EE60;
    static constexpr std::uint32_t reply_slots = 0x8012EEB0;
    static constexpr std::uint32_t sound_lock = 0x8012EFE0 + 0x110;

    AudioRoad& road_;
    testkit::FakeSet fakes_;
    bool task_failed_ = false;
    std::uint64_t queued_bytes_ = 0;
};

// The game's whole audio frame with 16 voices, as a real-time factor.
void BM_GameAudioFrame(benchmark::State& state) {
    AudioRoad road(state.range(0) != 0);
    GameFrame frame(road);
    for (auto _ : state) {
        if (!frame.run()) return state.SkipWithError("the game's audio frame gave no buffer");
        benchmark::DoNotOptimize(road.output_sample(0));
    }
    report(state);
    state.counters["goal_times_real_time_min"] = 200;
}

std::int16_t clamp16(std::int32_t value) { return static_cast<std::int16_t>(std::clamp(value, -32768, 32767)); }

std::int16_t fractional(std::int32_t a, std::int32_t b) {
    return clamp16(static_cast<std::int32_t>((std::int64_t{a} * b * 2 + 0x8000) >> 16));
}

std::int16_t mixed(std::int16_t z, std::int32_t keep, std::int16_t x, std::int32_t gain) {
    const std::int64_t sum = std::int64_t{z} * keep * 2 + 0x8000 + std::int64_t{x} * gain * 2;
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(sum >> 16, -32768, 32767));
}

std::uint32_t product(std::int32_t a, std::int32_t b) { return static_cast<std::uint32_t>(a * b); }

struct PlainDecoder {
    const std::uint8_t* frames = nullptr;
    std::size_t frame_count = 0;
    std::size_t next_frame = 0;
    std::int16_t q1 = 0, q2 = 0;
    std::int16_t pending[16]{};
    unsigned pending_at = 16;

    void decode_frame(std::int16_t* out) {
        const audio_test::MicrocodeData& data = audio_test::microcode_data();
        const std::uint8_t* frame = frames + 9 * next_frame;
        next_frame = next_frame + 1 == frame_count ? 0 : next_frame + 1;
        const Predictor& p = sound().book[frame[0] & 15];
        const unsigned scale = frame[0] >> 4;
        for (unsigned half = 0; half < 2; ++half) {
            std::int32_t e[8];
            for (unsigned j = 0; j < 8; ++j) {
                const std::uint8_t byte = frame[1 + 4 * half + j / 2];
                const std::int32_t placed = static_cast<std::int16_t>(((j % 2 == 0) ? byte >> 4 : byte & 15) << 12);
                e[j] = scale < 12 ? (placed * (0x8000 >> (11 - scale))) >> 16 : placed;
            }
            for (unsigned i = 0; i < 8; ++i) {
                // Sums wrap at 32 bits, as the decoder's do.
                std::uint32_t sum = product(p[i], q1) + product(p[8 + i], q2) + product(data.c[5], e[i]);
                for (unsigned k = 0; k < i; ++k) sum += product(p[8 + i - 1 - k], e[k]);
                out[8 * half + i] = clamp16(
                    static_cast<std::int32_t>((std::int64_t{static_cast<std::int32_t>(sum)} * data.c[4]) >> 16));
            }
            q1 = out[8 * half + 6];
            q2 = out[8 * half + 7];
        }
    }

    // The next `count` samples of the looped wave.
    void take(std::int16_t* out, std::size_t count) {
        while (count > 0) {
            if (pending_at == 16) {
                decode_frame(pending);
                pending_at = 0;
            }
            const std::size_t n = std::min<std::size_t>(count, 16 - pending_at);
            std::copy_n(pending + pending_at, n, out);
            pending_at += static_cast<unsigned>(n);
            out += n;
            count -= n;
        }
    }
};

struct PlainSide {
    std::array<std::int64_t, 8> volume{};  // 16.16
    std::int64_t target = 0;               // 16.16
    std::int64_t rate = 0;                 // 16.16, rising

    void step() {
        for (std::int64_t& v : volume) v = std::min((v * rate) >> 16, target);
    }
};

struct PlainVoice {
    PlainDecoder decoder;
    std::int16_t staged[4]{};
    std::uint32_t fraction = 0;
    std::uint32_t pitch = 0;
    PlainSide left, right;
    std::int16_t dry = 0, wet = 0;
};

// The limit: the same voices decoded, resampled, enveloped and mixed by a plain loop over
// host arrays, with the microcode's arithmetic, into the interleaved output.
class PlainMixer {
public:
    PlainMixer() {
        const Sound& s = sound();
        for (std::int32_t v = 0; v < voices; ++v) {
            const VoiceSetting set = setting(v);
            PlainVoice& voice = voices_[v];
            voice.decoder.frames = s.frames.data();
            voice.decoder.frame_count = s.frames.size() / 9;
            voice.pitch = static_cast<std::uint32_t>(set.pitch * 32768.0f);
            const std::int32_t volume = (set.volume * set.volume) >> 15;
            voice.left.target = std::int64_t{(volume * audio_test::test_gain(set.pan)) >> 15} << 16;
            voice.right.target = std::int64_t{(volume * audio_test::test_gain(127 - set.pan)) >> 15} << 16;
            voice.left.rate = voice.right.rate = 0x11000;
            voice.left.volume.fill(0x10000);
            voice.right.volume.fill(0x10000);
            voice.dry = static_cast<std::int16_t>(audio_test::test_gain(set.fx_mix));
            voice.wet = static_cast<std::int16_t>(audio_test::test_gain(127 - set.fx_mix));
        }
    }

    void frame(std::int16_t* out) {
        for (std::int32_t done = 0; done < frame_samples;) {
            const std::int32_t n = std::min(max_out_samples, frame_samples - done);
            chunk(out + 2 * done, n);
            done += n;
        }
    }

private:
    void chunk(std::int16_t* out, std::int32_t n) {
        const audio_test::MicrocodeData& data = audio_test::microcode_data();
        const std::int32_t keep = data.c[6];
        std::fill_n(dry_left_, n, 0);
        std::fill_n(dry_right_, n, 0);
        std::fill_n(wet_left_, n, 0);
        std::fill_n(wet_right_, n, 0);
        for (PlainVoice& voice : voices_) {
            // Decode the input this chunk needs behind the four staged samples.
            const std::uint64_t end = voice.fraction + std::uint64_t{2} * voice.pitch * static_cast<std::uint32_t>(n);
            const auto in_count = static_cast<std::size_t>(end >> 16);
            std::copy_n(voice.staged, 4, stream_);
            voice.decoder.take(stream_ + 4, in_count);
            // Resample.
            std::uint32_t position = voice.fraction;
            for (std::int32_t t = 0; t < n; ++t, position += 2 * voice.pitch) {
                const std::int16_t* w = stream_ + (position >> 16);
                const std::int16_t* c = data.coefficients[(position >> 10) & 63];
                const std::int16_t a = clamp16(fractional(w[0], c[0]) + fractional(w[1], c[1]));
                const std::int16_t b = clamp16(fractional(w[2], c[2]) + fractional(w[3], c[3]));
                resampled_[t] = clamp16(a + b);
            }
            std::copy_n(stream_ + (end >> 16), 4, voice.staged);
            voice.fraction = static_cast<std::uint32_t>(end & 0xFFFF);
            // Envelope and mix, one group of 8 at a time.
            for (std::int32_t g = 0; g < n; g += 8) {
                voice.left.step();
                voice.right.step();
                for (std::int32_t i = 0; i < 8; ++i) {
                    const std::int16_t x = resampled_[g + i];
                    const auto vl = static_cast<std::int16_t>(voice.left.volume[i] >> 16);
                    const auto vr = static_cast<std::int16_t>(voice.right.volume[i] >> 16);
                    dry_left_[g + i] = mixed(dry_left_[g + i], keep, x, fractional(vl, voice.dry));
                    dry_right_[g + i] = mixed(dry_right_[g + i], keep, x, fractional(vr, voice.dry));
                    wet_left_[g + i] = mixed(wet_left_[g + i], keep, x, fractional(vl, voice.wet));
                    wet_right_[g + i] = mixed(wet_right_[g + i], keep, x, fractional(vr, voice.wet));
                }
            }
        }
        // The wet share into the dry mix, interleaved into the output.
        for (std::int32_t t = 0; t < n; ++t) {
            out[2 * t] = mixed(dry_left_[t], keep, wet_left_[t], 0x7FFF);
            out[2 * t + 1] = mixed(dry_right_[t], keep, wet_right_[t], 0x7FFF);
        }
    }

    std::array<PlainVoice, voices> voices_;
    std::int16_t stream_[4 + 2 * max_out_samples + 16]{};
    std::int16_t resampled_[max_out_samples]{};
    std::int16_t dry_left_[max_out_samples]{}, dry_right_[max_out_samples]{};
    std::int16_t wet_left_[max_out_samples]{}, wet_right_[max_out_samples]{};
};

void BM_PlainLoopFrame(benchmark::State& state) {
    PlainMixer mixer;
    std::vector<std::int16_t> out(2 * frame_samples);
    for (auto _ : state) {
        mixer.frame(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report(state);
}

// A frame along the audio road (list and task) beside the plain loop, timed in alternate
// rounds and each the fastest of them. Goals: at most 1.2 times the plain loop, and 200
// times real time or better.
void BM_AudioFrameBesidePlainLoop(benchmark::State& state) {
    AudioRoad road(state.range(0) != 0);
    PlainMixer mixer;
    std::vector<std::int16_t> out(2 * frame_samples);
    double road_seconds = std::numeric_limits<double>::infinity();
    double plain_seconds = std::numeric_limits<double>::infinity();
    bool failed = false;
    for (auto _ : state) {
        for (int round = 0; round < 300; ++round) {
            road_seconds = std::min(road_seconds, fastest_round_seconds(1, [&] {
                                        failed |= road.run_task(road.build_list()) != ucode::exit_list_done;
                                    }));
            plain_seconds = std::min(plain_seconds, fastest_round_seconds(1, [&] {
                                         mixer.frame(out.data());
                                         benchmark::ClobberMemory();
                                     }));
        }
    }
    if (failed) return state.SkipWithError("the audio task failed");
    state.counters["frame_us"] = 1e6 * road_seconds;
    state.counters["plain_loop_us"] = 1e6 * plain_seconds;
    state.counters["ratio"] = road_seconds / plain_seconds;
    state.counters["goal_ratio_max"] = 1.2;
    state.counters["times_real_time"] = frame_seconds / road_seconds;
    state.counters["goal_times_real_time_min"] = 200;
}

// The machine may be shared: the fastest repetition is the cleanest figure.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

}  // namespace

BENCHMARK(BM_AudioFrame)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_GameAudioFrame)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_AudioFrameListOnly)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_AudioFrameTaskOnly)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_PlainLoopFrame)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_AudioFrameBesidePlainLoop)->ArgName("effects")->Arg(0)->Arg(1)->Iterations(3);
