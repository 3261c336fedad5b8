// The game's audio road from end to end on the runtime: the sound start-up reads its
// directory item through the resource cache and maps a synthetic cartridge's bank file and
// sound definition block, a music key asked for as the game asks starts a one-note piece
// through the music control, the audio thread builds its frames, the synthesizer's
// command lists run as audio tasks through the scheduler and the audio microcode, the
// sample data arrives by cartridge DMA, and the audio interface hands the buffers to the
// port's audio callbacks, where the samples are checked against a rendering of the same
// note computed here from the same data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <semaphore>
#include <thread>
#include <vector>

#include "../../audio/records.hpp"
#include "../../audio/sequence_records.hpp"
#include "../../audio/sound_player_records.hpp"
#include "../../audio/tests/adpcm_encoder.hpp"
#include "../../audio/tests/synth_fixture.hpp"
#include "../../audio/tests/voice_reference.hpp"
#include "../../core/tests/core_services.hpp"
#include "../../ucode/tests/audio_fixture.hpp"
#include "../../ucode/tests/reference_audio.hpp"
#include "../audio_driver_records.hpp"
#include "audio_throttle.hpp"
#include "ostrel/callbacks.hpp"
#include "ostrel/messages.hpp"
#include "ostrel/records/task.hpp"
#include "ostrel/tasks.hpp"
#include "ostrel/threads.hpp"
#include "rom_mapping.hpp"
#include "testkit/sound_cartridge.hpp"
#include "ucode/aspmain.hpp"
#include "vexo/rom.hpp"
#include "vexo/rsp.hpp"

namespace sound_e2e {

using namespace testkit::sound;
namespace {

namespace drv = game::audio_driver;
using audio_road::Predictor;

constexpr std::uint32_t frame_samples = 368;  // 22050 Hz over 60 fields, rounded up to 16
constexpr std::int32_t music_key = 7;
constexpr std::uint8_t note_key = 60;
constexpr std::uint8_t velocity = 127;
// Below the cartridge DMA thread: a sample read the synthesizer asks for is copied before
// the frame's task is handed on.
constexpr std::int32_t audio_priority = 16;
constexpr std::int32_t scheduler_priority = 30;
constexpr std::uint32_t scheduler = 0x80139020;
constexpr std::uint32_t scheduler_stack_top = 0x8011F7E0;
constexpr std::uint32_t audio_heap = 0x80500000;
constexpr std::uint32_t audio_heap_size = 0x200000;
constexpr std::uint32_t microcode_data = 0x80114400;
constexpr std::uint32_t effect_params = 0x80102E94;
constexpr std::int32_t frames_wanted_after_note = 4;
constexpr std::int32_t frames_at_most = 120;

// Cartridge data the road reads: music levels of 1.0 on the player's full scale.
constexpr float level_scale = 0.01f;  // per step of the option bytes
constexpr std::uint8_t music_option = 100;
constexpr double level_per_base = 0.01;  // music volume: base level x this x music level
constexpr float player_volume_scale = 32767.0f;
constexpr float tremolo_start = 127.0f;

// The pan and effect-send gains of the synthesizer: linear, with silence at 127, so that
// a voice without effect mix sends nothing to the effect bus.
std::int32_t gain(std::int32_t index) { return 0x7FFF * (127 - index) / 127; }

constexpr std::uint32_t cached(std::uint32_t addr) { return 0x80000000 | (addr & game::al::physical_mask); }

// The task record's command list and its length in bytes, where the runner puts them.
constexpr std::uint32_t dmem_task_list = 0xFF0;
constexpr std::uint32_t dmem_task_list_size = 0xFF4;
constexpr std::uint32_t no_block = 0;

// What the port's side of the road saw: every buffer the audio interface submitted and
// every command list the audio tasks ran. Written by the audio and the task threads.
struct RoadLog {
    std::mutex mutex;
    std::uint8_t* rdram = nullptr;
    std::uint32_t notify_queue = 0;
    std::vector<std::int16_t> pcm;
    std::int32_t buffers = 0;
    std::vector<std::vector<game::al::Command>> lists;
};

RoadLog& road_log() {
    static auto* const log = new RoadLog();
    return *log;
}

// The samples lie as the console's memory holds them: halfword i at byte (2 i) xor 2.
void submit_samples(const std::int16_t* samples, std::uint64_t count) {
    RoadLog& log = road_log();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
    {
        std::lock_guard lock(log.mutex);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::int16_t s;
            std::memcpy(&s, bytes + ((2 * i) ^ 2), 2);
            log.pcm.push_back(s);
        }
        ++log.buffers;
    }
    ostrel::send_message(log.rdram, log.notify_queue, 0, no_block);
}

std::uint32_t nothing_queued() { return 0; }

// The audio microcode, with each command list noted before it runs.
std::int32_t noted_audio_task(std::uint8_t* rdram, std::uint32_t ucode) {
    std::uint32_t list = 0;
    std::uint32_t length = 0;
    std::memcpy(&list, vexo::rsp::dmem + dmem_task_list, 4);
    std::memcpy(&length, vexo::rsp::dmem + dmem_task_list_size, 4);
    RoadLog& log = road_log();
    {
        std::lock_guard lock(log.mutex);
        log.lists.push_back(audio_test::read_commands(log.rdram, cached(list), cached(list) + length));
    }
    return ucode::aspMain_run(rdram, ucode);
}

vexo::rsp::UcodeFunction audio_microcode(const ostrel::OSTask* task) {
    return task->type == ostrel::task_type_audio ? noted_audio_task : nullptr;
}

std::vector<Predictor> sine_book() {
    const std::int32_t one = 65536 / audio_test::microcode_data().c[4];
    return {audio_road::predictor_for(2.0 * std::cos(2.0 * std::numbers::pi / 40.0), -1.0, one),
            audio_road::predictor_for(2.0 * std::cos(2.0 * std::numbers::pi / 14.0), -1.0, one)};
}

std::vector<std::int16_t> decode(const std::vector<Predictor>& book, std::span<const std::uint8_t> frames) {
    std::vector<std::int16_t> flat;
    for (const Predictor& p : book) flat.insert(flat.end(), p.begin(), p.end());
    const audio_test::MicrocodeData& data = audio_test::microcode_data();
    return reference::adpcm_decode({data.c[4], data.c[5], flat}, frames, 0, 0);
}

std::size_t first_sound(std::span<const std::int16_t> stereo) {
    const auto it = std::find_if(stereo.begin(), stereo.end(), [](std::int16_t s) { return s != 0; });
    return static_cast<std::size_t>(it - stereo.begin()) / 2;
}

std::int32_t peak(std::span<const std::int16_t> samples) {
    std::int32_t most = 0;
    for (std::int16_t s : samples) most = std::max(most, std::abs(std::int32_t{s}));
    return most;
}

class AudioEndToEndTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (HasFatalFailure()) return;
        fake(game::xfer_start_threads, [](std::uint8_t*, MipsContext*) {});

        book_ = sine_book();
        const audio_test::MicrocodeData& data = audio_test::microcode_data();
        const std::vector<std::int16_t> sweep = audio_road::sine_sweep(1280, 48.0, 10.0, 12000.0);
        frames_ = audio_road::adpcm_encode({data.c[4], data.c[5], book_}, sweep);
        sequence_ = one_note_sequence(note_key, velocity, 0x60, 96);
        instrument_ = {.volume = 120, .pan = 70, .sound_volume = 110, .sound_pan = 50, .key_base = note_key,
                       .envelope = {.attack_us = 20000, .decay_us = 50000, .release_us = 20000,
                                    .attack_volume = 127, .decay_volume = 100},
                       .book = book_, .frames = frames_};
        piece_ = {.key = music_key, .base_level = 100, .fade_time = 0x3F80 /* 1.0 */, .sequence = sequence_};
        vexo::set_rom_contents(make_sound_cartridge(varkon::rom_map_base, instrument_, piece_));
        varkon::set_rom_map_base(varkon::rom_map_base);

        write_cartridge_data();
        start_port_side();
    }

    // The constants and tables of the cartridge's initialised data that the road reads.
    void write_cartridge_data() {
        audio_test::write_library_data(rdram);
        for (std::int32_t i = 0; i < 128; ++i) {
            put_u16(game::al::data::gain_table + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(gain(i)));
        }
        put_f32(game::al::seq_data::tremolo_start, tremolo_start);
        put_f32(game::al::seq_data::vibrato_start, 1.0f);
        put_f32(game::al::seq_data::bend_init, 1.0f);
        put_f32(game::al::seq_data::bend_reset, 1.0f);
        put_f32(game::al::seq_data::cents_unit, 1.0f);
        put_f32(game::al::seq_data::cent_up, 1.00057779f);
        put_f32(game::al::seq_data::cent_down, 0.99942254f);
        put_f32(game::al::seq_data::cseq_qn, 1.0f);
        put_f32(game::al::sndp_data::initial_pitch, 1.0f);
        put_f32(game::al::sndp_data::min_pitch, 0.125f);
        put_f64(game::al::sndp_data::division_limit, 2147483647.0);

        // The game's custom effect, made neutral so that the rendering needs no effect
        // stage: the note's effect send is gain[127], which is 0, and the effect's one
        // section has an output gain of 0 as well.
        const std::uint32_t params[] = {1, 0x200, 0, 0x100, 0, 0, 0, 0, 0, 0};
        for (std::uint32_t i = 0; i < std::size(params); ++i) put_u32(effect_params + 4 * i, params[i]);

        put_u32(drv::heap_base, audio_heap);
        put_u32(drv::heap_length, audio_heap_size);
        put_u32(0x80104F40, audio_priority);
        put_f32(0x800F9658, 1.0f / 60.0f);  // an audio frame lasts a sixtieth of a second
        // The levels: set at the start-up, then every frame from the options and the music
        // fader.
        put_f32(0x800F9670, level_scale);
        put_f32(0x800F9684, level_scale);
        put_f32(0x801660EC, 1.0f);
        put_f32(0x800F9674, 1.0f);  // pitch multiplier
        for (std::uint32_t option = 0x801659B0; option <= 0x801659B3; ++option) put_u8(option, music_option);
        // Music: the default fade and duck values, and the same volume at the start and in play.
        put_f32(0x800F9878, 1.0f);
        put_f32(0x800F987C, 1.0f);
        put_f32(0x800F9830, 1.0f);
        put_f64(0x800F9838, level_per_base);
        put_f32(0x800F9840, player_volume_scale);
        put_f64(0x800F9858, level_per_base);
        put_f32(0x800F9868, player_volume_scale);

        // The microcode data the audio tasks load.
        audio_test::install_microcode_data();
        std::memcpy(vexo::host_ptr(rdram, microcode_data), vexo::rsp::dmem, vexo::rsp::dmem_data_size);
    }

    // What the port provides: the RSP task runner with the audio microcode, the SP task
    // thread and the audio device.
    void start_port_side() {
        RoadLog& log = road_log();
        log.rdram = rdram;
        vexo::rsp::set_ucode_lookup({audio_microcode});
        ostrel::set_rsp_callbacks({vexo::rsp::init, vexo::rsp::run_task});
        ostrel::rsp_init();
        ostrel::set_audio_callbacks({submit_samples, nothing_queued, nullptr});
        std::binary_semaphore ready{0};
        task_thread_ = std::thread(ostrel::task_thread_func, rdram, std::ref(ready));
        ready.acquire();
    }

    // The SP task thread ends before the process does: it waits on the runtime's task
    // queue, which the process's exit destroys.
    void TearDown() override {
        if (task_thread_.joinable()) {
            ostrel::end_task_thread();
            task_thread_.join();
        }
        CoreTest::TearDown();
    }

    // The game's start-up of services, scheduler and sound, the music key asked for, then
    // audio-interface events, each after a buffer was played, until the note has sounded
    // for a few frames. The key is asked for once the start-up's first round of frames is
    // over, so the note starts in the same frame whatever the host's timing; and the
    // scenario ends with no audio task in flight.
    void play() {
        run_main([this](MipsContext* c) {
            road_log().notify_queue = make_queue(64);
            call_on(c, game::start_service_threads, {});
            call_on(c, game::sched_create, {scheduler, scheduler_stack_top, scheduler_priority, 0, 1});
            call_on(c, game::audio_init_caller, {});
            wait_for_round_end();
            call_on(c, game::snd_req_music_set, {music_key});
            for (std::int32_t played = 0; played < frames_at_most; ++played) {
                if (frames_since_sound() >= frames_wanted_after_note) break;
                varkon::take_pending_audio_buffers();
                call_on(c, game::osSendMesg, {drv::frame_queue, drv::ai_event_message, no_block});
                receive(road_log().notify_queue);
            }
            wait_for_round_end();
        });
    }

    // Until the audio thread waits for the next audio-interface event: its round of frames
    // is over and none of its tasks is running.
    void wait_for_round_end() {
        while (ostrel::thread_queue_peek(rdram, drv::frame_queue + ostrel::os_mesg_queue::mtqueue) != drv::thread) {
            receive(road_log().notify_queue);
        }
    }

    std::int32_t frames_since_sound() {
        std::lock_guard lock(road_log().mutex);
        const std::vector<std::int16_t>& pcm = road_log().pcm;
        const std::size_t first = first_sound(pcm);
        return static_cast<std::int32_t>(pcm.size() / 2 - std::min(first, pcm.size() / 2)) /
               static_cast<std::int32_t>(frame_samples);
    }

    // The voice's volume as the sequence player computes it from the note, the sound, the
    // instrument (its channel volume) and the music volume the music control sets.
    std::int32_t note_volume() const {
        const float music_level = static_cast<float>(music_option) * level_scale;
        const auto level =
            static_cast<float>(static_cast<double>(piece_.base_level) * (level_per_base * static_cast<double>(music_level)));
        const auto player_volume = static_cast<std::int16_t>(level * player_volume_scale);
        const std::uint32_t t1 =
            (static_cast<std::uint32_t>(tremolo_start) * velocity * instrument_.envelope.attack_volume) >> 6;
        const std::int32_t t2 = (instrument_.sound_volume * player_volume * instrument_.volume) >> 14;
        return static_cast<std::int16_t>((t1 * static_cast<std::uint32_t>(t2)) >> 15);
    }

    std::thread task_thread_;
    std::vector<Predictor> book_;
    std::vector<std::uint8_t> frames_;
    std::vector<std::uint8_t> sequence_;
    MusicInstrument instrument_{};
    MusicPiece piece_{};
};

// The envelope the first A_SETVOL commands of the note carry: targets and 16.16 rates.
struct NoteEnvelope {
    std::int16_t left_target = 0, right_target = 0;
    std::int32_t left_rate = 0, right_rate = 0;
    std::int16_t left_start = 0, right_start = 0;
    bool found = false;
};

NoteEnvelope first_note_envelope(const std::vector<std::vector<game::al::Command>>& lists) {
    NoteEnvelope e;
    for (const auto& list : lists) {
        for (const game::al::Command& c : list) {
            if (c.w0 >> 24 != audio_test::A_SETVOL) continue;
            const auto low = static_cast<std::int16_t>(c.w0 & 0xFFFF);
            switch ((c.w0 >> 16) & 0xFF) {
                case audio_test::A_VOL | audio_test::A_LEFT: e.left_start = low; break;
                case audio_test::A_VOL: e.right_start = low; break;
                case audio_test::A_LEFT:
                    e.left_target = low;
                    e.left_rate = static_cast<std::int32_t>(c.w1);
                    break;
                case 0:
                    e.right_target = low;
                    e.right_rate = static_cast<std::int32_t>(c.w1);
                    e.found = true;
                    break;
                default: break;
            }
        }
        if (e.found) return e;
    }
    return e;
}

TEST_F(AudioEndToEndTest, AMusicNotePlaysThroughTheWholeRoadAsTheRenderingOfItsDataPredicts) {
    play();
    std::vector<std::int16_t> played;
    std::vector<std::vector<game::al::Command>> lists;
    std::int32_t buffers = 0;
    {
        std::lock_guard lock(road_log().mutex);
        played = road_log().pcm;
        lists = road_log().lists;
        buffers = road_log().buffers;
    }
    ASSERT_GT(buffers, 0) << "no buffer reached the audio callback";
    EXPECT_EQ(played.size(), 2 * frame_samples * static_cast<std::size_t>(buffers)) << "every buffer holds one frame";
    ASSERT_GT(peak(played), 1000) << "the note must be heard";

    // The chain the data calls for. The envelope's ramp rates are the synthesizer's own
    // arithmetic; they are taken from its commands, its targets checked against the data.
    const std::int32_t volume = note_volume();
    const std::int32_t mixed = (volume * volume) >> 15;
    const std::int32_t pan = std::clamp(instrument_.pan - 64 + instrument_.sound_pan, 0, 127);
    const NoteEnvelope set = first_note_envelope(lists);
    ASSERT_TRUE(set.found) << "no command list set the note's volume";
    EXPECT_EQ(set.left_start, 1) << "an attack starts from volume 1";
    EXPECT_EQ(set.right_start, 1);
    EXPECT_EQ(set.left_target, static_cast<std::int16_t>((mixed * gain(pan)) >> 15));
    EXPECT_EQ(set.right_target, static_cast<std::int16_t>((mixed * gain(127 - pan)) >> 15));
    const audio_road::VoiceChain chain{0x8000,  // the key is the key map's base: unity pitch
                                       {1, set.left_target, set.left_rate},
                                       {1, set.right_target, set.right_rate},
                                       static_cast<std::int16_t>(gain(0)),
                                       static_cast<std::int16_t>(gain(127)),
                                       0x7FFF};

    // The attack lasts 20 ms (441 samples); the comparison stays inside it.
    constexpr std::size_t compared = 400;
    const std::vector<std::int16_t> expected = audio_road::voice_output(decode(book_, frames_), chain, compared);
    const std::size_t start = first_sound(played);
    const std::size_t lead = first_sound(expected);
    ASSERT_GE(start, lead);
    const std::size_t at = start - lead;
    ASSERT_LE(2 * (at + compared), played.size()) << "too few samples after the note's start";
    EXPECT_EQ(at % 8, 0u) << "a voice starts at a whole group of 8 samples";

    // No tolerance: the rendering takes every fixed-point step as the microcode does (the
    // decoder's, the resampler's and the envelope mixer's roundings and saturations), so a
    // rounding that differs anywhere on the road shows as a difference here.
    std::size_t differences = 0;
    std::size_t first_difference = 0;
    for (std::size_t i = 0; i < 2 * compared; ++i) {
        if (played[2 * at + i] != expected[i] && differences++ == 0) first_difference = i;
    }
    EXPECT_EQ(differences, 0u) << "first at sample " << first_difference / 2 << ": played "
                               << played[2 * at + first_difference] << ", expected " << expected[first_difference];
}

}  // namespace
}  // namespace sound_e2e
