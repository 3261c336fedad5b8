// Frame building: the player loop, the chunk loop, and the command list one ADPCM voice
// produces through the whole chain.

#include <gtest/gtest.h>

#include <algorithm>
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

// Builds frames with alAudioFrame and checks the command words written, each compared as a (w0,
// w1) pair. SetUp creates a SynthFixture over the test's memory and context. The fixture sets up
// the synth, starts voices on ADPCM waves and runs a frame, returning the command list.
// PlayerLoopTest adds players whose handlers are fakes at made-up addresses, and checks the order
// of calls and the sample counts seen by the player loop. The checks read the synth record's
// curSamples, paramSamples and voice lists to follow time and the release of voices.
class FrameTest : public AudioTest {
protected:
    // The base SetUp runs first, because the fixture is handed its rdram and context.
    void SetUp() override {
        AudioTest::SetUp();
        synth = std::make_unique<SynthFixture>(rdram, &ctx);
    }
    void TearDown() override {
        // The fixture is destroyed before the base teardown, in reverse order of setup.
        synth.reset();
        AudioTest::TearDown();
    }

    // Reads a pointer word and keeps only its physical bits, the form in which command words carry
    // addresses.
    std::uint32_t physical_at(std::uint32_t addr) const { return u32_at(addr) & physical_mask; }

    std::unique_ptr<SynthFixture> synth;
};

TEST_F(FrameTest, OneAdpcmVoiceWritesTheCommandsOfEveryStageInChainOrder) {
    synth->build(1);
    const std::uint32_t wave = synth->add_adpcm_wave(100, 3);
    synth->start_voice(0, wave, {.pitch = 0.75f, .volume = 0x4000, .pan = 32, .fx_mix = 16, .ramp_us = 0});
    const std::uint32_t pv = u32_at(synth->voice(0) + voice::pvoice);
    // A started voice has a physical voice attached, and the commands below name its state blocks.
    ASSERT_NE(pv, 0u);

    const std::vector<Command> list = synth->frame(160);

    // The codebook load names the book array inside the ADPCM book record, not the record itself.
    const std::uint32_t book = u32_at(wave + wave_table::book) + adpcm_book::book;
    const std::uint32_t base = u32_at(wave + wave_table::base);
    // The wave starts 3 bytes past an 8-byte boundary. The load is therefore issued 3 bytes lower,
    // and those 3 bytes are the slack noted below.
    ASSERT_EQ(base & 7, 3u);
    // volume 0x4000 squared >> 15 = 0x2000; pan 32: gain 0x5FFF left, gain[95] 0x20FF right.
    const std::uint32_t left = (0x2000 * 0x5FFF) >> 15;
    // Both gains are 0x2000 times the pan gain, shifted right by 15, that is the pan gain divided
    // by 4: left 0x5FFF gives 0x17FF and right 0x20FF gives 0x83F.
    const std::uint32_t right = (0x2000 * 0x20FF) >> 15;
    // Four clears of 320 bytes (160 samples of 2 bytes) come first, then the decode, resample and
    // envelope-mix block of the voice. The final mixing steps follow, and the save to
    // output_buffer ends the list.
    const std::vector<Command> expected = {
        {0x07000000, 0},
        {0x02000440, 320},
        {0x02000580, 320},
        {0x020006C0, 320},
        {0x02000800, 320},
        {0x0B000020, book & physical_mask},
        // 0.75 x 160 = 120 input samples: 8 frames of 9 bytes, 3 bytes of alignment slack.
        {0x08000000, 80},
        {0x04000000, (base & physical_mask) - 3},
        {0x08000003, 0x01400100},
        {0x01010000, physical_at(pv + pvoice::decoder + load_filter::state)},
        {0x08000160, 0x00000140},
        {0x05016000, physical_at(pv + pvoice::resampler + resampler::state)},
        {0x08000000, 0x04400140},
        {0x08080580, 0x06C00800},
        {0x09060000 | left, 0},
        {0x09040000 | right, 0},
        {0x09020000 | left, 0x7FFFFFFF},
        {0x09000000 | right, 0x7FFFFFFF},
        {0x09080000 | 0x6FFF, 0x10FF},
        {0x03090000, physical_at(pv + pvoice::envmixer + env_mixer::state)},
        {0x08000000, 320},
        {0x0C007FFF, 0x06C00440},
        {0x0C007FFF, 0x08000580},
        {0x08000000, 320},
        {0x0D000000, 0x04400580},
        {0x08000000, 640},
        {0x06000000, output_buffer},
    };
    EXPECT_EQ(list, expected);
    EXPECT_EQ(s32_at(command_count), static_cast<std::int32_t>(expected.size()));
    // The frame advanced synth time by its 160 samples.
    EXPECT_EQ(s32_at(synth_record + synth::curSamples), 160);
}

TEST_F(FrameTest, TheNextChunkContinuesTheVoiceWithoutInitialising) {
    synth->build(1);
    synth->start_voice(0, synth->add_adpcm_wave(100));
    synth->frame(160);
    const std::vector<Command> list = synth->frame(160);
    const auto has = [&](std::uint32_t w0) {
        return std::count_if(list.begin(), list.end(), [&](const Command& c) { return c.w0 == w0; });
    };
    // In the second frame the envelope mixer word lacks the bit that was set in the first frame
    // (0x03090000 there).
    EXPECT_EQ(has(0x03080000), 1);
    EXPECT_EQ(has(0x03090000), 0);
    EXPECT_EQ(has(0x01000000), 1);  // ADPCM without the init flag
    EXPECT_EQ(has(0x05006000), 1);  // RESAMPLE without the first flag
}

TEST_F(FrameTest, EveryFurtherVoiceInsertsItsBlockAfterThePreviousEnvelopeMixer) {
    synth->build(3);
    const std::uint32_t wave = synth->add_adpcm_wave(100);
    synth->start_voice(0, wave);
    synth->start_voice(1, wave);
    const std::vector<Command> list = synth->frame(160);
    // Two voices play, the third is stopped and writes nothing.
    std::vector<std::uint32_t> opcodes;
    // Only the opcode in the top byte of w0 is compared, so addresses and sizes don't matter here.
    for (const Command& c : list) opcodes.push_back(c.w0 >> 24);
    const std::vector<std::uint32_t> voice_block = {0x0B, 0x08, 0x04, 0x08, 0x01, 0x08, 0x05, 0x08, 0x08,
                                                    0x09, 0x09, 0x09, 0x09, 0x09, 0x03};
    // The frame header: one 0x07 command, then four clears.
    std::vector<std::uint32_t> expected = {0x07, 0x02, 0x02, 0x02, 0x02};
    expected.insert(expected.end(), voice_block.begin(), voice_block.end());
    expected.insert(expected.end(), voice_block.begin(), voice_block.end());
    // The tail after the last voice, ending with the save.
    expected.insert(expected.end(), {0x08, 0x0C, 0x0C, 0x08, 0x0D, 0x08, 0x06});
    EXPECT_EQ(opcodes, expected);
}

TEST_F(FrameTest, WithNoPlayerNothingIsWrittenAndTimeStandsStill) {
    synth->build(1);
    // With the player list empty, the frame has nothing to run.
    vexo::store_u32(rdram, synth_record + synth::head, 0);
    put_u32(command_count, 0xDEAD);
    call(game::alAudioFrame, {command_buffer, command_count, output_buffer, 184});
    EXPECT_EQ(v0(), command_buffer);
    // The command buffer pointer comes back unchanged, and the count is overwritten from 0xDEAD to
    // 0.
    EXPECT_EQ(u32_at(command_count), 0u);
    EXPECT_EQ(s32_at(synth_record + synth::curSamples), 0);
}

TEST_F(FrameTest, ALongFrameIsBuiltInChunksOfAtMost160Samples) {
    synth->build(1);
    // 184 samples are split into a chunk of 160 and one of 24.
    const std::vector<Command> list = synth->frame(184);
    std::vector<std::size_t> segments;
    std::vector<Command> saves;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].w0 == 0x07000000) segments.push_back(i);
        if (list[i].w0 == 0x06000000) saves.push_back(list[i]);
    }
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(list[segments[0] + 1], (Command{0x02000440, 320}));
    // The second chunk clears 24 samples x 2 = 48 bytes.
    EXPECT_EQ(list[segments[1] + 1], (Command{0x02000440, 48}));
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].w1, output_buffer);
    // Each chunk saves behind the previous one: 160 samples take 640 bytes of output, 4 bytes per
    // sample.
    EXPECT_EQ(saves[1].w1, output_buffer + 640);
    EXPECT_EQ(s32_at(synth_record + synth::curSamples), 184);
    EXPECT_EQ(s32_at(command_count), static_cast<std::int32_t>(list.size()));
}

// Players with their own handlers at made-up addresses, recording the order of calls.
class PlayerLoopTest : public FrameTest {
protected:
    // Player records lie 0x20 bytes apart and handler addresses 0x10 apart, each faked by
    // add_player.
    static constexpr std::uint32_t players = 0x802E0000;
    static constexpr std::uint32_t handlers = 0x00FFF000;

    std::uint32_t player(int i) const { return players + 0x20 * static_cast<std::uint32_t>(i); }

    // Player i wants its next call `period_us` after each call.
    void add_player(int i, std::int32_t period_us) {
        const std::uint32_t handler = handlers + 0x10 * static_cast<std::uint32_t>(i);
        // The fake records which player ran and the paramSamples value at that moment, checks that
        // its argument is its own player, and returns the period in microseconds.
        fake_at(handler, [this, i, period_us](std::uint8_t* rdram, MipsContext* ctx) {
            calls.push_back(i);
            param_samples.push_back(vexo::load_s32(rdram, synth_record + synth::paramSamples));
            EXPECT_EQ(vexo::arg_u32(ctx, 0), player(i));
            vexo::return_s32(ctx, period_us);
        });
        // The handler pointer must be in the record before alSynAddPlayer links the player.
        put_u32(player(i) + player::handler, handler);
        call(game::alSynAddPlayer, {synth_record, player(i)});
    }

    std::vector<int> calls;
    std::vector<std::int32_t> param_samples;
};

TEST_F(PlayerLoopTest, PlayersDueWithinTheFrameAreCalledEarliestFirstBeforeAnyCommand) {
    synth->build(1);
    // The fixture's own player is unlinked, so only the players added here run.
    put_u32(synth_record + synth::head, 0);
    add_player(0, 3000);  // 96 samples at 32 kHz
    add_player(1, 5000);  // 160 samples
    put_u32(player(0) + player::samplesLeft, 37);
    // Both players are due at sample 37 of the frame.
    put_u32(player(1) + player::samplesLeft, 37);
    synth->frame(184);
    // Equal times: the later-added player heads the list and goes first. Player 1 comes
    // back at 197 (beyond 184), player 0 at 133 and then 229.
    EXPECT_EQ(calls, (std::vector<int>{1, 0, 0}));
    // paramSamples shows each due time with its low four bits cleared: 37 becomes 32 and 133
    // becomes 128.
    EXPECT_EQ(param_samples, (std::vector<std::int32_t>{32, 32, 128}));
    EXPECT_EQ(s32_at(player(0) + player::samplesLeft), 229);
    EXPECT_EQ(s32_at(player(1) + player::samplesLeft), 197);
    // After the loop: the next due time (197) with its low four bits cleared.
    EXPECT_EQ(s32_at(synth_record + synth::paramSamples), 192);
}

TEST_F(PlayerLoopTest, APlayerDueExactlyAtTheEndOfTheFrameWaitsForTheNextFrame) {
    synth->build(1);
    put_u32(synth_record + synth::head, 0);
    add_player(0, 1000);
    put_u32(player(0) + player::samplesLeft, 160);
    synth->frame(160);
    // A player due at exactly sample 160 is not run in a frame of 160 samples.
    EXPECT_TRUE(calls.empty());
    synth->frame(160);
    EXPECT_EQ(calls.size(), 5u);  // at 160, 192, 224, 256, 288 (32 samples apart)
    // In the next frame it runs first at its due time of 160.
    EXPECT_EQ(param_samples.front(), 160);
}

TEST_F(FrameTest, TimeConversionTruncatesAndTheRoundedFormClearsTheLowBits) {
    write_library_data(rdram);
    // At 32000 Hz, one microsecond is 0.032 samples.
    put_u32(synth_record + synth::outputRate, 32000);
    struct Case {
        std::int32_t micros;
        std::int32_t no_round;
        std::int32_t rounded;
    };
    // 1 us = 0.032 samples; +0.5 then truncation.
    const Case cases[] = {{0, 0, 0}, {1000, 32, 32}, {1500, 48, 48}, {1400, 45, 32}, {-1000, -31, -32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.micros);
        call(game::_timeToSamplesNoRound, {synth_record, c.micros});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.no_round);
        call(game::_timeToSamples, {synth_record, c.micros});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.rounded);
    }
}

TEST_F(FrameTest, VoicesReleasedDuringTheFrameAreFreeAtItsEnd) {
    synth->build(2);
    synth->start_voice(0, synth->add_adpcm_wave(10));
    const std::uint32_t pv = u32_at(synth->voice(0) + voice::pvoice);
    // A freed voice waits on pLameList and is not yet on the free list.
    call(game::alSynFreeVoice, {synth_record, synth->voice(0)});
    EXPECT_EQ(u32_at(synth_record + synth::pLameList), pv);
    synth->frame(16);
    EXPECT_EQ(u32_at(synth_record + synth::pLameList), 0u);
    // The frame's end moves it onto pFreeList, leaving pLameList empty.
    EXPECT_EQ(u32_at(synth_record + synth::pFreeList), pv);
}

}  // namespace
}  // namespace audio_test
