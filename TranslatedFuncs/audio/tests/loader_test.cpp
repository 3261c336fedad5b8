// The sample loaders: wave tables and resets, raw 16-bit and ADPCM pulls with their
// alignment, loops inside a chunk and silence past the end of a wave.

#include <gtest/gtest.h>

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
namespace lf = load_filter;

// Tests the sample loader by calling its pull function directly and comparing the command list it
// writes. SetUp fakes the loader's DMA callbacks and the codebook copy, then builds the loader
// with alLoadNew over a small heap. The dma_new fake stores dma_state through its first argument
// and hands back dma_request. The dma_request fake logs (address, bytes, state) and returns the
// physical address, which shows up in the load commands. Each test describes a wave table and its
// loop in memory, installs it with AL_FILTER_SET_WAVETABLE, and then pulls chunks, each of which
// continues from the loader state that the one before it left.
constexpr std::uint32_t loader_heap = 0x80100000;
constexpr std::uint32_t loader = 0x802E0000;
constexpr std::uint32_t table = 0x80400000;
constexpr std::uint32_t loop_record = 0x80400020;
constexpr std::uint32_t book = 0x80400060;
constexpr std::uint32_t samples_at = 0x80401000;
constexpr std::uint32_t commands_at = 0x80500000;
// The halfword for the output offset: pull() writes it in, and the handler's update to it is read
// back after the call.
constexpr std::uint32_t out_offset = 0x802E0100;

constexpr std::uint32_t physical(std::uint32_t addr) { return addr & physical_mask; }

// One logged callback call. Codebook copies are logged with state 0.
struct DmaCall {
    std::uint32_t addr, bytes, state;
    bool operator==(const DmaCall&) const = default;
};

class LoaderTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        fake_at(dma_new, [](std::uint8_t* rdram, MipsContext* ctx) {
            vexo::store_u32(rdram, vexo::arg_u32(ctx, 0), dma_state);
            vexo::return_s32(ctx, static_cast<std::int32_t>(dma_request));
        });
        fake_at(dma_request, [this](std::uint8_t*, MipsContext* ctx) {
            dma_calls.push_back({vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)});
            vexo::return_s32(ctx, static_cast<std::int32_t>(physical(vexo::arg_u32(ctx, 0))));
        });
        // The fake's fixed return value is what the 0x0B codebook command carries as its w1.
        fake(game::audio_codebook_copy, [this](std::uint8_t*, MipsContext* ctx) {
            codebook_calls.push_back({vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), 0});
            vexo::return_s32(ctx, 0x00123450);
        });
        call(game::alHeapInit, {loader_heap, 0x80110000, 0x1000});
        // alLoadNew is given dma_new and the heap, as SetUp sets them up.
        call(game::alLoadNew, {loader, dma_new, loader_heap});
    }

    void wave(std::uint8_t type, std::uint32_t base, std::uint32_t length, bool looped) {
        put_u32(table + wave_table::base, base);
        put_u32(table + wave_table::len, length);
        put_u8(table + wave_table::type, type);
        put_u32(table + wave_table::loop, looped ? loop_record : 0);
        put_u32(table + wave_table::book, book);
        put_u32(book + adpcm_book::order, 2);
        // Order 2 and 4 predictors give a book of 16 x 2 x 4 = 128 bytes, the bookSize checked
        // below and the size of the codebook copy.
        put_u32(book + adpcm_book::npredictors, 4);
    }

    void loop(std::int32_t start, std::int32_t end, std::int32_t count) {
        put_u32(loop_record + wave_loop::start, static_cast<std::uint32_t>(start));
        put_u32(loop_record + wave_loop::end, static_cast<std::uint32_t>(end));
        // A count of -1 is kept as it is across loop passes.
        put_u32(loop_record + wave_loop::count, static_cast<std::uint32_t>(count));
    }

    void param(std::uint32_t id, std::uint32_t word) { call_at(fn::alLoadParam, {loader, id, word}); }

    std::vector<Command> pull(std::int32_t count, std::uint16_t out = 0x140) {
        put_u16(out_offset, out);
        // Calls whichever pull function the wave table installed, reading it from the loader's
        // handler word. v0 marks the end of the list that was written.
        call_at(u32_at(loader + filter::handler), {loader, out_offset, count, 0, commands_at});
        return commands(commands_at, v0());
    }

    std::uint32_t state() const { return physical(u32_at(loader + lf::state)); }
    std::uint32_t lstate() const { return physical(u32_at(loader + lf::lstate)); }

    std::vector<DmaCall> dma_calls;
    std::vector<DmaCall> codebook_calls;
};

TEST_F(LoaderTest, AWaveTableChoosesThePullFunctionAndTheLoop) {
    // A pattern in the loop record's state shows, when it reappears in lstate, that it was copied
    // there.
    for (std::uint32_t i = 0; i < 32; i += 4) put_u32(loop_record + wave_loop::state + i, 0xA0B0C0D0 + i);
    loop(16, 48, 3);
    struct Case {
        std::uint8_t type;
        bool looped;
        std::uint32_t handler;
        std::int32_t start, end, count;
    };
    // Type 0 installs the ADPCM pull and type 1 the raw 16-bit pull, and both copy the loop only
    // when the wave has one. Type 2 installs acodec_pull and leaves the loop fields zero, even
    // with a loop present.
    const Case cases[] = {
        {0, true, fn::alAdpcmPull, 16, 48, 3},
        {0, false, fn::alAdpcmPull, 0, 0, 0},
        {1, true, fn::alRaw16Pull, 16, 48, 3},
        {2, true, fn::acodec_pull, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // sample is set to 99 first, so its reset to 0 can be seen.
        put_u32(loader + lf::sample, 99);
        wave(c.type, samples_at, 900, c.looped);
        param(AL_FILTER_SET_WAVETABLE, table);
        EXPECT_EQ(u32_at(loader + lf::table), table);
        EXPECT_EQ(u32_at(loader + lf::memin), samples_at);
        EXPECT_EQ(s32_at(loader + lf::sample), 0);
        EXPECT_EQ(u32_at(loader + filter::handler), c.handler);
        EXPECT_EQ(s32_at(loader + lf::loop_start), c.start);
        EXPECT_EQ(s32_at(loader + lf::loop_end), c.end);
        EXPECT_EQ(s32_at(loader + lf::loop_count), c.count);
    }
    EXPECT_EQ(s32_at(loader + lf::bookSize), 16 * 2 * 4);
    for (std::uint32_t i = 0; i < 32; i += 4) EXPECT_EQ(u32_at(u32_at(loader + lf::lstate) + i), 0xA0B0C0D0 + i);

    put_u32(loader + filter::handler, 0x12345678);
    wave(9, samples_at + 8, 900, true);
    param(AL_FILTER_SET_WAVETABLE, table);
    // An unknown type 9 leaves the handler as it was but still sets memin.
    EXPECT_EQ(u32_at(loader + filter::handler), 0x12345678u);
    EXPECT_EQ(u32_at(loader + lf::memin), samples_at + 8);
}

TEST_F(LoaderTest, AResetRewindsToTheStartAndRestoresTheLoopCount) {
    loop(16, 48, 3);
    wave(1, samples_at, 900, true);
    param(AL_FILTER_SET_WAVETABLE, table);
    pull(100);
    // 100 samples wrap twice at 48: 48 samples, then 32 more to 80, then 20 more. Each wrap costs
    // one count, so 3 drops to 1.
    ASSERT_EQ(s32_at(loader + lf::loop_count), 1);
    put_u32(loader + lf::lastsam, 5);
    // lastsam and first are disturbed first, so the reset can be seen putting them back.
    put_u32(loader + lf::first, 0);
    param(AL_FILTER_RESET, 0);
    EXPECT_EQ(s32_at(loader + lf::loop_count), 3);
    EXPECT_EQ(s32_at(loader + lf::sample), 0);
    EXPECT_EQ(s32_at(loader + lf::lastsam), 0);
    EXPECT_EQ(u32_at(loader + lf::first), 1u);
    EXPECT_EQ(u32_at(loader + lf::memin), samples_at);
}

TEST_F(LoaderTest, ARawWaveLoadsWhatRemainsAndClearsThePastTheEnd) {
    wave(1, samples_at + 2, 100, false);
    param(AL_FILTER_SET_WAVETABLE, table);
    const std::uint32_t addr = physical(samples_at);

    // 40 samples are 80 bytes. Starting 2 bytes past the aligned address, 82 bytes round up to 88.
    // The output offset moves 2 bytes past the slack, to 0x142.
    EXPECT_EQ(pull(40), (std::vector<Command>{{0x08000140, 88}, {0x04000000, addr}}));
    EXPECT_EQ(u16_at(out_offset), 0x142u);
    EXPECT_EQ(s32_at(loader + lf::sample), 40);

    // 20 bytes remain: loaded, the other 60 cleared behind them.
    EXPECT_EQ(pull(40), (std::vector<Command>{{0x08000140, 24}, {0x04000000, addr + 80}, {0x02000156, 60}}));
    EXPECT_EQ(s32_at(loader + lf::sample), 80);

    // Nothing remains: only silence, and the position stays.
    EXPECT_EQ(pull(40), (std::vector<Command>{{0x02000140, 80}}));
    EXPECT_EQ(s32_at(loader + lf::sample), 80);
    EXPECT_EQ(u32_at(loader + lf::memin), samples_at + 2 + 240);
    // Only two DMA requests are made, and the pull that found nothing left made none.
    EXPECT_EQ(dma_calls, (std::vector<DmaCall>{{samples_at + 2, 80, dma_state}, {samples_at + 82, 20, dma_state}}));
}

TEST_F(LoaderTest, ARawLoopInsideTheChunkLoadsEachPassBehindThePrevious) {
    loop(10, 30, -1);
    wave(1, samples_at, 900, true);
    param(AL_FILTER_SET_WAVETABLE, table);
    const std::uint32_t addr = physical(samples_at);
    // Pass 1 covers samples 0-30, 60 bytes rounded up to 64. Pass 2 starts at byte 20, which is 4
    // bytes past addr + 16. Its 40 bytes plus 4 round up to 48, loaded at 0x180 with the data at
    // 0x184. The 0x0A command then moves those 40 bytes to 0x17C, right behind the 60 bytes of
    // pass 1.
    EXPECT_EQ(pull(50), (std::vector<Command>{
                            {0x08000140, 64},
                            {0x04000000, addr},
                            // Pass 2 from the loop start: 4 bytes of RDRAM slack, DMEM aligned up by 4.
                            {0x08000180, 48},
                            {0x04000000, addr + 16},
                            {0x0A000184, 0x017C0028},
                        }));
    EXPECT_EQ(s32_at(loader + lf::sample), 30);
    EXPECT_EQ(u32_at(loader + lf::memin), samples_at + 60);
    // A count of -1 stays -1 after looping.
    EXPECT_EQ(s32_at(loader + lf::loop_count), -1);
}

TEST_F(LoaderTest, AnAdpcmLoopInsideTheChunkDecodesEachPassAlignedAndJoinsIt) {
    loop(16, 48, -1);
    wave(0, samples_at, 900, true);
    param(AL_FILTER_SET_WAVETABLE, table);
    const std::uint32_t addr = physical(samples_at);
    const std::vector<Command> expected = {
        {0x0B000080, 0x00123450},
        // Up to the loop end: 3 frames, decoder initialised.
        {0x08000000, 32},
        {0x04000000, addr},
        {0x08000000, 0x01400060},
        {0x01010000, state()},
        // Pass 1 from the frame after the loop start, at the next 32-byte position.
        {0x08000000, 16},
        {0x04000000, addr + 16},
        {0x0F000000, lstate()},
        {0x08000002, 0x01E00020},
        {0x01020000, state()},
        {0x0A0001E0, 0x01C00040},
        // Pass 2: the remaining 20 samples.
        {0x08000000, 16},
        {0x04000000, addr + 16},
        {0x0F000000, lstate()},
        {0x08000002, 0x02000008},
        {0x01020000, state()},
        {0x0A000200, 0x02000028},
    };
    EXPECT_EQ(pull(100), expected);
    // The codebook is copied once, 128 bytes from book + 8.
    EXPECT_EQ(codebook_calls, (std::vector<DmaCall>{{book + 8, 128, 0}}));
    EXPECT_EQ(u16_at(out_offset), 0x160u);
    EXPECT_EQ(s32_at(loader + lf::lastsam), 4);
    EXPECT_EQ(s32_at(loader + lf::sample), 36);
    EXPECT_EQ(u32_at(loader + lf::memin), samples_at + 27);
    // first is cleared once the decoder has been initialised.
    EXPECT_EQ(u32_at(loader + lf::first), 0u);
}

TEST_F(LoaderTest, AnUnloopedAdpcmWaveDecodesWhatRemainsAndThenOnlyClears) {
    // Each frame is 9 bytes and 16 samples, so 45 bytes hold 80 samples.
    wave(0, samples_at, 45, false);  // 5 frames, 80 samples
    param(AL_FILTER_SET_WAVETABLE, table);
    const std::uint32_t addr = physical(samples_at);
    EXPECT_EQ(pull(100), (std::vector<Command>{
                             {0x0B000080, 0x00123450},
                             {0x08000000, 48},
                             {0x04000000, addr},
                             {0x08000000, 0x014000A0},
                             {0x01010000, state()},
                             {0x02000200, 64},
                         }));
    EXPECT_EQ(s32_at(loader + lf::lastsam), 0);
    EXPECT_EQ(s32_at(loader + lf::sample), 100);

    // Past the end, a pull writes only the codebook load and a clear, and the position stays at
    // 100.
    EXPECT_EQ(pull(100), (std::vector<Command>{{0x0B000080, 0x00123450}, {0x02000140, 224}}));
    EXPECT_EQ(s32_at(loader + lf::sample), 100);
    // A pull of zero samples writes no commands at all.
    EXPECT_TRUE(pull(0).empty());
}

TEST_F(LoaderTest, PartOfAFrameAlreadyDeliveredIsSkippedInTheNextChunk) {
    wave(0, samples_at, 900, false);
    param(AL_FILTER_SET_WAVETABLE, table);
    // 24 samples need two frames of 16, and 8 samples of the second are left over.
    pull(24);  // two frames decoded, 8 samples of the second delivered
    ASSERT_EQ(s32_at(loader + lf::lastsam), 8);
    const std::vector<Command> list = pull(24);
    // 8 samples left in the frame: 16 more need one new frame of 9 bytes.
    EXPECT_EQ(list[1], (Command{0x08000000, 16}));
    EXPECT_EQ(list[2], (Command{0x04000000, physical(samples_at + 16)}));
    EXPECT_EQ(list[3], (Command{0x08000002, 0x01400020}));
    EXPECT_EQ(list[4], (Command{0x01000000, state()}));
    EXPECT_EQ(u16_at(out_offset), 0x140u + 16);
    // The 8 left-over samples plus one new frame make 24, so the chunk ends on a frame boundary
    // and lastsam returns to 0.
    EXPECT_EQ(s32_at(loader + lf::lastsam), 0);
}

}  // namespace
}  // namespace audio_test
