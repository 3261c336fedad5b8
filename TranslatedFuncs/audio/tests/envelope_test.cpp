// The envelope mixer: its parameters, how parameter records cut a chunk, the volume
// ramps, and the rate and volume estimates behind them.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "audio_test.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "synth_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace audio_test {
namespace {

using namespace game::al;
namespace em = env_mixer;

// A stand-in source filter: its pull writes one marker command holding the count and the
// input offset it was given; its setParam records the messages.
constexpr std::uint32_t source_filter = 0x802E0000;
// Address where the fake pull is installed; the source filter's handler field points at it.
constexpr std::uint32_t envelope_source_pull = 0x00FFE000;
constexpr std::uint32_t source_param = 0x00FFE010;
constexpr std::uint32_t envelope_commands_at = 0x80500000;
constexpr std::uint32_t envelope_out_offset = 0x802E0100;
// Tags the fake pull's command; its low bits carry the sample count.
constexpr std::uint32_t marker = 0xEE000000;

// One message the fake setParam received: its id and its word.
struct ParamCall {
    std::uint32_t id, word;
    bool operator==(const ParamCall&) const = default;
};

class EnvelopeTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        synth = std::make_unique<SynthFixture>(rdram, &ctx);
        synth->build(1, 16);
        // The mixer's address is the first entry of the aux bus's sources array. pv is the
        // physical voice record that holds the mixer at pvoice::envmixer.
        mixer = u32_at(u32_at(u32_at(synth_record + synth::auxBus) + bus::sources));
        pv = mixer - pvoice::envmixer;
        put_u32(mixer + filter::source, source_filter);
        put_u32(source_filter + filter::handler, envelope_source_pull);
        put_u32(source_filter + filter::setParam, source_param);
        // Besides the count, the fake records the DMEM offset read through its output-offset
        // pointer, so a later piece of a chunk shows where its input starts, such as 0x60 after a
        // 48-sample piece.
        fake_at(envelope_source_pull, [this](std::uint8_t* rdram, MipsContext* ctx) {
            const std::uint32_t command = vexo::stack_arg_u32(rdram, ctx, 0);
            const auto inp = vexo::load_u16(rdram, vexo::arg_u32(ctx, 1));
            vexo::store_u32(rdram, command, marker | vexo::arg_u32(ctx, 2));
            vexo::store_u32(rdram, command + 4, inp);
            vexo::return_s32(ctx, static_cast<std::int32_t>(command + 8));
        });
        fake_at(source_param, [this](std::uint8_t*, MipsContext* ctx) {
            source_params.push_back({vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)});
            vexo::return_s32(ctx, 0);
        });
    }
    void TearDown() override {
        synth.reset();
        AudioTest::TearDown();
    }

    void param(std::uint32_t id, std::uint32_t word) { call_at(fn::alEnvmixerParam, {mixer, id, word}); }

    // Takes a record from __allocParam, fills it in and queues it with AL_FILTER_ADD_UPDATE. delta
    // is the sample time at which a pull applies it, measured against that pull's sample offset.
    std::uint32_t record(std::int32_t delta, std::int16_t type, std::uint32_t data = 0, std::uint32_t moredata = 0) {
        call(game::__allocParam);
        const std::uint32_t r = v0();
        put_u32(r + param::delta, static_cast<std::uint32_t>(delta));
        put_u16(r + param::type, static_cast<std::uint16_t>(type));
        put_u16(r + param::unity, 0);
        put_u32(r + param::data, data);
        put_u32(r + param::moredata, moredata);
        param(AL_FILTER_ADD_UPDATE, r);
        return r;
    }

    std::vector<Command> pull(std::int32_t count, std::int32_t sample_offset) {
        // alEnvmixerPull reads the output offset through this pointer; each pull resets it to 0.
        put_u16(envelope_out_offset, 0);
        call_at(fn::alEnvmixerPull, {mixer, envelope_out_offset, count, sample_offset, envelope_commands_at});
        return commands(envelope_commands_at, v0());
    }

    void play(std::int16_t volume, std::int16_t pan) {
        // motion 1 marks the mixer as playing; a mixer left at 0 writes no commands.
        put_u32(mixer + em::motion, 1);
        put_u16(mixer + em::volume, static_cast<std::uint16_t>(volume));
        put_u16(mixer + em::pan, static_cast<std::uint16_t>(pan));
    }

    // Physical address of the mixer's state, which is the operand of the final mix command.
    std::uint32_t state() const { return u32_at(mixer + em::state) & physical_mask; }

    std::unique_ptr<SynthFixture> synth;
    std::uint32_t mixer = 0;
    std::uint32_t pv = 0;
    std::vector<ParamCall> source_params;
};

TEST_F(EnvelopeTest, UpdatesQueueInOrderAndOtherMessagesReachTheSource) {
    // Records append at the tail, so ctrlList keeps them in the order they were queued.
    const std::uint32_t r1 = record(10, AL_FILTER_SET_PAN);
    const std::uint32_t r2 = record(20, AL_FILTER_SET_PAN);
    EXPECT_EQ(u32_at(mixer + em::ctrlList), r1);
    EXPECT_EQ(u32_at(r1 + param::next), r2);
    EXPECT_EQ(u32_at(mixer + em::ctrlTail), r2);

    // START sets motion; RESET clears motion, sets first and sets volume to 1. Both are also
    // forwarded, as ids 9 and 4 with their words, and the other ids pass through unchanged.
    param(AL_FILTER_START, 7);
    EXPECT_EQ(u32_at(mixer + em::motion), 1u);
    put_u32(mixer + em::first, 0);
    param(AL_FILTER_RESET, 3);
    EXPECT_EQ(u32_at(mixer + em::motion), 0u);
    EXPECT_EQ(u32_at(mixer + em::first), 1u);
    EXPECT_EQ(s16_at(mixer + em::volume), 1);
    param(AL_FILTER_SET_WAVETABLE, 0x80400000);
    param(10, 5);
    EXPECT_EQ(source_params, (std::vector<ParamCall>{{9, 7}, {4, 3}, {5, 0x80400000}, {10, 5}}));

    param(AL_FILTER_SET_SOURCE, 0);
    param(AL_FILTER_START, 0);  // no source: nothing forwarded
    EXPECT_EQ(source_params.size(), 4u);
}

TEST_F(EnvelopeTest, AStoppedMixerWritesNothingButStillTakesItsRecords) {
    // The record's time, 1000, falls within the chunk starting at sample 1000, so it is applied
    // and dequeued even though the stopped mixer writes nothing.
    record(1000, AL_FILTER_SET_PAN, 64);
    EXPECT_TRUE(pull(160, 1000).empty());
    EXPECT_EQ(u32_at(mixer + em::ctrlList), 0u);
    EXPECT_EQ(s16_at(mixer + em::pan), 64);
}

TEST_F(EnvelopeTest, APlayingMixerRampsFromItsCurrentVolumeAndThenContinues) {
    // Pan 10 gives the left side test_gain(10) and the right side test_gain(127 - 10); each target
    // is volume x gain >> 15.
    play(0x4000, 10);
    put_u16(mixer + em::cvolL, 0x100);
    put_u16(mixer + em::cvolR, 0x1000);
    put_u32(mixer + em::segEnd, 0);
    put_u16(mixer + em::dryamt, 0x1234);
    put_u16(mixer + em::wetamt, 0x0567);
    const std::uint32_t left = (0x4000 * test_gain(10)) >> 15;
    const std::uint32_t right = (0x4000 * test_gain(117)) >> 15;
    const std::vector<Command> first = {
        {marker | 160, 0},
        {0x08000000, 0x04400140},
        {0x08080580, 0x06C00800},
        {0x09060100, 0},
        {0x09041000, 0},
        // A ramp of 0 samples reaches its target at once, up or down.
        {0x09020000 | left, 0x7FFFFFFF},
        {0x09000000 | right, 0},
        {0x09081234, 0x0567},
        {0x03090000, state()},
    };
    EXPECT_EQ(pull(160, 0), first);
    EXPECT_EQ(s32_at(mixer + em::delta), 0);  // held at the segment's end

    // On the next chunk the mixer sends no volume or amount setup, and its mix command carries
    // 0x03080000 instead of 0x03090000.
    EXPECT_EQ(pull(160, 160), (std::vector<Command>{{marker | 160, 0},
                                                    {0x08000000, 0x04400140},
                                                    {0x08080580, 0x06C00800},
                                                    {0x03080000, state()}}));
}

TEST_F(EnvelopeTest, RecordsCutTheChunkAtTheirTimesAndLaterOnesWait) {
    play(0x4000, 0);
    put_u32(mixer + em::first, 0);
    put_u32(mixer + em::segEnd, 1000);
    // The record at 1048 cuts the chunk starting at 1000 after 48 samples, 0x60 bytes. The record
    // at 1200 lies past 1000 + 160, so it stays queued.
    record(1048, AL_FILTER_SET_PAN, 127);
    const std::uint32_t later = record(1200, AL_FILTER_SET_PAN, 5);
    const std::vector<Command> list = pull(160, 1000);

    ASSERT_GE(list.size(), 8u);
    EXPECT_EQ(list[0], (Command{marker | 48, 0}));
    EXPECT_EQ(list[1], (Command{0x08000000, 0x04400060}));
    EXPECT_EQ(list[2], (Command{0x08080580, 0x06C00800}));
    EXPECT_EQ(list[3], (Command{0x03080000, state()}));
    // The rest of the chunk: input behind the first piece, bus offsets 48 samples on.
    EXPECT_EQ(list[4], (Command{marker | 112, 0x60}));
    EXPECT_EQ(list[5], (Command{0x08000060, 0x04A000E0}));
    EXPECT_EQ(list[6], (Command{0x080805E0, 0x07200860}));
    EXPECT_EQ(list.back(), (Command{0x03090000, state()}));
    // The second piece sends its 3 buffer commands, then, since the pan changed, 5 volume and
    // amount setups and the mix.
    EXPECT_EQ(list.size(), 4u + 3 + 6);
    EXPECT_EQ(s16_at(mixer + em::pan), 127);
    EXPECT_EQ(u32_at(mixer + em::ctrlList), later);
    EXPECT_EQ(u32_at(mixer + em::ctrlTail), later);
    // delta counts the samples played in the segment: 48 + 112 = 160.
    EXPECT_EQ(s32_at(mixer + em::delta), 160);
}

TEST_F(EnvelopeTest, AVolumeRecordSquaresTheValueAndStartsANewSegment) {
    play(0x2000, 0);
    put_u32(mixer + em::segEnd, 0);
    // The volume word is squared, 0x7FFF x 0x7FFF >> 15 = 0x7FFE, and moredata, 64, becomes the
    // new segment's end.
    record(0, AL_FILTER_SET_VOLUME, 0x7FFF, 64);
    pull(16, 0);
    EXPECT_EQ(s16_at(mixer + em::volume), 0x7FFE);
    EXPECT_EQ(s32_at(mixer + em::segEnd), 64);
    EXPECT_EQ(s32_at(mixer + em::delta), 16);
    // The segment had ended: the current volumes were set to the old targets.
    EXPECT_EQ(s16_at(mixer + em::cvolL), (0x2000 * test_gain(0)) >> 15);
    EXPECT_EQ(s16_at(mixer + em::cvolR), (0x2000 * test_gain(127)) >> 15);
}

TEST_F(EnvelopeTest, AChangeDuringARampEstimatesTheVolumeReachedAndNeverLeavesZero) {
    play(0x4000, 0);
    put_u32(mixer + em::first, 0);
    put_u32(mixer + em::delta, 0);
    put_u32(mixer + em::segEnd, 160);
    put_u16(mixer + em::cvolL, 0x300);
    put_u16(mixer + em::cvolR, 0x200);
    // Rates have an integer part and a part in 1/65536: the left rate is 1 + 0x8000/65536 = 1.5,
    // the right is 0x1000/65536.
    put_u16(mixer + em::lratm, 1);
    put_u16(mixer + em::lratl, 0x8000);
    put_u16(mixer + em::rratm, 0);
    put_u16(mixer + em::rratl, 0x1000);
    struct GetVol {
        float volume;
        std::uint32_t samples, integer, fraction;
        bool operator==(const GetVol&) const = default;
    };
    std::vector<GetVol> seen;
    fake(game::_getVol, [&](std::uint8_t*, MipsContext* ctx) {
        seen.push_back({vexo::fpr_f32(ctx, 12), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)});
        vexo::set_fpr_f32(ctx, 0, seen.size() == 1 ? 1234.9f : 0.5f);
    });
    // The record at 64 falls inside the 160-sample ramp, so _getVol is asked for each side's
    // volume after 64 samples, starting from 768 and 512.
    record(64, AL_FILTER_SET_FXAMT, 20);
    pull(160, 0);
    EXPECT_EQ(seen, (std::vector<GetVol>{{768.0f, 64, 1, 0x8000}, {512.0f, 64, 0, 0x1000}}));
    // The result 1234.9 is truncated to 1234, and 0.5 is raised to 1 rather than dropping to 0.
    EXPECT_EQ(s16_at(mixer + em::cvolL), 1234);
    EXPECT_EQ(s16_at(mixer + em::cvolR), 1);
    // An amount of 20 gives dry test_gain(20) and wet test_gain(127 - 20).
    EXPECT_EQ(s16_at(mixer + em::dryamt), test_gain(20));
    EXPECT_EQ(s16_at(mixer + em::wetamt), test_gain(107));
}

TEST_F(EnvelopeTest, ACombinedStartSetsEverythingAndStartsFromSilenceOnlyWithAnAttack) {
    struct Case {
        std::int32_t attack;
        std::uint8_t pan;
        std::int16_t left, right;
    };
    // The record's volume is squared, as with a volume record.
    const std::int16_t volume = (0x6000 * 0x6000) >> 15;
    // Without an attack, the current volumes jump straight to the targets, and left and right swap
    // with the pan. With a 96-sample attack they start at 1, and segEnd becomes 96.
    const Case cases[] = {
        {0, 0, static_cast<std::int16_t>((volume * test_gain(0)) >> 15), static_cast<std::int16_t>((volume * test_gain(127)) >> 15)},
        {0, 127, static_cast<std::int16_t>((volume * test_gain(127)) >> 15), static_cast<std::int16_t>((volume * test_gain(0)) >> 15)},
        {96, 40, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attack);
        source_params.clear();
        const std::uint32_t r = record(0, AL_FILTER_START_VOICE_ALT);
        put_u16(r + param::unity, 1);
        put_f32(r + param::alt_pitch, 0.5f);
        put_u16(r + param::alt_volume, 0x6000);
        put_u8(r + param::alt_pan, c.pan);
        put_u8(r + param::alt_fxMix, 30);
        put_u32(r + param::alt_samples, static_cast<std::uint32_t>(c.attack));
        put_u32(r + param::alt_wave, 0x80400000);
        put_u32(mixer + em::motion, 0);
        // A pull of zero samples still applies the record at time 0.
        pull(0, 0);
        // The record is forwarded as id 8, then id 5 with the wave, id 9, and id 7 with the
        // pitch's float bits.
        EXPECT_EQ(source_params, (std::vector<ParamCall>{{8, 0}, {5, 0x80400000}, {9, 0}, {7, std::bit_cast<std::uint32_t>(0.5f)}}));
        EXPECT_EQ(u32_at(mixer + em::motion), 1u);
        EXPECT_EQ(u32_at(mixer + em::first), 1u);
        EXPECT_EQ(s32_at(mixer + em::segEnd), c.attack);
        EXPECT_EQ(s16_at(mixer + em::volume), volume);
        EXPECT_EQ(s16_at(mixer + em::pan), c.pan);
        EXPECT_EQ(s16_at(mixer + em::dryamt), test_gain(30));
        EXPECT_EQ(s16_at(mixer + em::wetamt), test_gain(97));
        EXPECT_EQ(s16_at(mixer + em::cvolL), c.left);
        EXPECT_EQ(s16_at(mixer + em::cvolR), c.right);
    }
}

TEST_F(EnvelopeTest, AStopPlaysUpToItsTimeAndSilencesTheRest) {
    play(0x4000, 0);
    put_u32(mixer + em::first, 0);
    record(32, AL_FILTER_STOP_VOICE);
    const std::vector<Command> list = pull(160, 0);
    // Only the first 32 samples, 0x40 bytes, are pulled and mixed; the rest of the chunk writes
    // nothing.
    EXPECT_EQ(list, (std::vector<Command>{{marker | 32, 0}, {0x08000000, 0x04400040}, {0x08080580, 0x06C00800}, {0x03080000, state()}}));
    EXPECT_EQ(u32_at(mixer + em::motion), 0u);
    EXPECT_EQ(source_params, (std::vector<ParamCall>{{4, 0}}));
}

TEST_F(EnvelopeTest, AFreeRecordReleasesThePhysicalVoiceWithoutPullingSamples) {
    // Allocating the voice ties pv to it; setting offset to 512 lets the test see the free reset
    // it to 0.
    call(game::alSynAllocVoice, {synth_record, synth->voice(0), voice_config_record});
    put_u32(pv + pvoice::offset, 512);
    play(0x4000, 0);
    put_u32(mixer + em::first, 0);
    record(16, AL_FILTER_FREE_VOICE, pv);
    const std::vector<Command> list = pull(160, 0);
    EXPECT_EQ(s32_at(pv + pvoice::offset), 0);
    EXPECT_EQ(u32_at(synth_record + synth::pLameList), pv);
    // The first 16 samples are skipped: the voice was silent for them.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], (Command{marker | 144, 0}));
    // The input starts 16 samples, 0x20 bytes, later: 0x460 = 0x440 + 0x20, for 144 samples, which
    // is 0x120 bytes.
    EXPECT_EQ(list[1], (Command{0x08000000, 0x04600120}));
}

using RateTest = AudioTest;

TEST_F(RateTest, AZeroLengthRampJumpsStraightToItsTarget) {
    write_library_data(rdram);
    const std::uint32_t fraction = 0x80100000;
    struct Case {
        double volume, target;
        std::uint32_t integer;
        std::uint16_t fraction;
    };
    // The fifth argument is the ramp length and the sixth points at the fraction. With 0 samples
    // the rate is 0x7FFF.FFFF when the target is at or above the volume, and 0 when it is below.
    for (const Case c : {Case{100, 200, 0x7FFF, 0xFFFF}, Case{200, 200, 0x7FFF, 0xFFFF}, Case{200, 100, 0, 0}}) {
        set_d12(c.volume);
        set_d14(c.target);
        call(game::_getRate, {0, 0, 0, 0, 0, fraction});
        EXPECT_EQ(v0(), c.integer);
        EXPECT_EQ(u16_at(fraction), c.fraction);
    }
}

TEST_F(RateTest, TheRateIsTheFactorPer8SamplesThatReachesTheTarget) {
    write_library_data(rdram);
    const std::uint32_t fraction = 0x80100000;
    struct Case {
        double volume, target;
        std::int32_t samples;
    };
    const Case cases[] = {{1000, 2000, 80}, {1000, 8000, 64}, {4000, 1000, 160}, {0, 0x2000, 448}, {500, 0, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        set_d12(c.volume);
        set_d14(c.target);
        call(game::_getRate, {0, 0, 0, 0, c.samples, fraction});
        // v0 holds the signed integer part, and the stored fraction adds its value over 65536.
        const double rate = static_cast<std::int16_t>(v0()) + u16_at(fraction) / 65536.0;
        // The floor of one on both volumes, a piecewise log2 and a linear exponential
        // make it an estimate: within 5 % of the exact factor.
        const double exact = std::pow(std::max(c.target, 1.0) / std::max(c.volume, 1.0), 8.0 / c.samples);
        EXPECT_NEAR(rate, exact, exact * 0.05);
    }
}

TEST_F(RateTest, GetVolAppliesTheRateOncePerWhole8Samples) {
    write_library_data(rdram);
    struct Case {
        float volume;
        std::int32_t samples, integer, fraction;
        float expected;
    };
    // The volume is multiplied by the rate once per whole 8 samples: 10 x 1.5 = 15, and 64 x 0.5^5
    // = 2.
    const Case cases[] = {
        {100.0f, 24, 2, 0, 800.0f},       // 3 steps of x2
        {100.0f, 31, 2, 0, 800.0f},       // partial steps do not count
        {100.0f, 7, 2, 0, 100.0f},        // no whole step
        {64.0f, 40, 0, 0x8000, 2.0f},     // 5 steps of x0.5
        {10.0f, 8, 1, 0x8000, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        set_f12(c.volume);
        call(game::_getVol, {0, c.samples, c.integer, c.fraction});
        EXPECT_EQ(f0(), c.expected);
    }
}

TEST_F(RateTest, TheUnreferencedSplitGivesMantissaAndExponent) {
    write_library_data(rdram);
    const std::uint32_t exponent = 0x80100000;
    struct Case {
        double value, mantissa;
        std::int32_t exponent;
    };
    // The mantissa's magnitude lies in [0.5, 1) and the exponent is written through the pointer: 8
    // = 0.5 x 2^4, -3 = -0.75 x 2^2, and 0 gives 0 and 0.
    for (const Case c : {Case{8.0, 0.5, 4}, Case{0.375, 0.75, -1}, Case{-3.0, -0.75, 2}, Case{0.0, 0.0, 0}}) {
        SCOPED_TRACE(c.value);
        set_d12(c.value);
        call(game::func_002E8630, {0, 0, exponent});
        EXPECT_EQ(d0(), c.mantissa);
        EXPECT_EQ(s32_at(exponent), c.exponent);
    }
}

}  // namespace
}  // namespace audio_test
