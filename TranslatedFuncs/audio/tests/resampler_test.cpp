// The resampler: parameters, unity-pitch copies and the quantised pitch with the
// fractional input position carried between chunks.

#include <gtest/gtest.h>

#include <bit>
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
namespace rs = resampler;

// Heap and record locations for the resampler, apart from the players' addresses.
constexpr std::uint32_t resampler_heap = 0x80100000;
constexpr std::uint32_t resampler_record = 0x802E0000;
constexpr std::uint32_t source_filter = 0x802E0100;
// Addresses where fake_at installs the source's pull and parameter fakes; the source filter record
// points its handler and setParam here.
constexpr std::uint32_t source_pull = 0x00FFE000;
constexpr std::uint32_t source_param = 0x00FFE010;
constexpr std::uint32_t resampler_commands_at = 0x80500000;
constexpr std::uint32_t resampler_out_offset = 0x802E0200;
// Tags the fake's first word, so its words can be told apart from the resampler's own commands in
// a list.
constexpr std::uint32_t marker = 0xEE000000;

// One parameter request that the resampler passed on to its source.
struct ParamCall {
    std::uint32_t id, word;
    bool operator==(const ParamCall&) const = default;
};

// The source pull writes a marker with the count and input offset it got, and moves the
// offset 3 bytes on, as a loader does for alignment slack.
class ResamplerTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        write_library_data(rdram);
        call(game::alHeapInit, {resampler_heap, 0x80110000, 0x1000});
        // The resampler record is created from the small heap, and its source link is set up
        // afterwards.
        call(game::alResampleNew, {resampler_record, resampler_heap});
        put_u32(resampler_record + filter::source, source_filter);
        put_u32(source_filter + filter::handler, source_pull);
        put_u32(source_filter + filter::setParam, source_param);
        fake_at(source_pull, [](std::uint8_t* rdram, MipsContext* ctx) {
            // The command pointer comes from the first stack argument, the input-offset pointer
            // from register argument 1 and the count from argument 2.
            const std::uint32_t command = vexo::stack_arg_u32(rdram, ctx, 0);
            const std::uint32_t inp = vexo::arg_u32(ctx, 1);
            vexo::store_u32(rdram, command, marker | vexo::arg_u32(ctx, 2));
            vexo::store_u32(rdram, command + 4, vexo::load_u16(rdram, inp));
            vexo::store_u16(rdram, inp, static_cast<std::uint16_t>(vexo::load_u16(rdram, inp) + 3));
            // Returns the address just past its two words, so the resampler's own commands follow
            // them.
            vexo::return_s32(ctx, static_cast<std::int32_t>(command + 8));
        });
        fake_at(source_param, [this](std::uint8_t*, MipsContext* ctx) {
            source_params.push_back({vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)});
            vexo::return_s32(ctx, 0);
        });
    }

    void param(std::uint32_t id, std::uint32_t word) { call_at(fn::alResampleParam, {resampler_record, id, word}); }

    std::vector<Command> pull(std::int32_t count, std::uint16_t out = 0x20) {
        put_u16(resampler_out_offset, out);
        // v0 holds the end of the command list, so decoding stops at the last command written.
        call_at(fn::alResamplePull, {resampler_record, resampler_out_offset, count, 0, resampler_commands_at});
        return commands(resampler_commands_at, v0());
    }

    // Masked the same way as the state address a command word carries, so the two compare equal.
    std::uint32_t state() const { return u32_at(resampler_record + rs::state) & physical_mask; }

    std::vector<ParamCall> source_params;
};

TEST_F(ResamplerTest, ParametersSetPitchAndStateAndForwardTheRest) {
    param(AL_FILTER_SET_PITCH, std::bit_cast<std::uint32_t>(1.5f));
    EXPECT_EQ(f32_at(resampler_record + rs::ratio), 1.5f);
    param(AL_FILTER_SET_UNITY_PITCH, 0);
    EXPECT_EQ(u32_at(resampler_record + rs::upitch), 1u);
    param(AL_FILTER_START, 5);
    EXPECT_EQ(u32_at(resampler_record + rs::motion), 1u);
    put_f32(resampler_record + rs::delta, 0.5f);
    put_u32(resampler_record + rs::first, 0);
    param(AL_FILTER_RESET, 5);
    EXPECT_EQ(f32_at(resampler_record + rs::delta), 0.0f);
    EXPECT_EQ(u32_at(resampler_record + rs::first), 1u);
    EXPECT_EQ(u32_at(resampler_record + rs::motion), 0u);
    EXPECT_EQ(u32_at(resampler_record + rs::upitch), 0u);
    param(AL_FILTER_SET_WAVETABLE, 0x80400000);
    param(0, 0x1234);
    param(17, 2);
    // Only five requests reach the source: the earlier two with word 0, and the last three with
    // their words unchanged.
    EXPECT_EQ(source_params, (std::vector<ParamCall>{{9, 0}, {4, 0}, {5, 0x80400000}, {0, 0x1234}, {17, 2}}));
}

TEST_F(ResamplerTest, UnityPitchMovesTheLoadersSamplesIntoPlace) {
    param(AL_FILTER_SET_UNITY_PITCH, 0);
    // Asked for 100 samples at 0x140, the source moved the offset to 0x143, where the move reads
    // from; 0xC8 is 200 bytes, 100 two-byte samples to out offset 0x20. A count of 0 makes no
    // commands.
    EXPECT_EQ(pull(100), (std::vector<Command>{{marker | 100, 0x140}, {0x0A000143, 0x002000C8}}));
    EXPECT_TRUE(pull(0).empty());
}

TEST_F(ResamplerTest, ThePitchIsQuantisedAndTheFractionCarriedToTheNextChunk) {
    // 0.7 becomes 22937 / 32768; 160 samples need 111.9995 input samples.
    param(AL_FILTER_SET_PITCH, std::bit_cast<std::uint32_t>(0.7f));
    // 0.7 x 32768 = 22937.6, truncated to 22937, which is 0x5999 in the pitch command's low half.
    const float ratio = 22937.0f / 32768.0f;
    // 0x140 is 320 bytes, 160 output samples; the whole part of 111.9995 input samples, 111, is
    // pulled.
    EXPECT_EQ(pull(160), (std::vector<Command>{{marker | 111, 0x140}, {0x08000143, 0x00200140}, {0x05015999, state()}}));
    EXPECT_EQ(f32_at(resampler_record + rs::ratio), ratio);
    const float carried = ratio * 160.0f - 111.0f;
    EXPECT_EQ(f32_at(resampler_record + rs::delta), carried);
    EXPECT_EQ(u32_at(resampler_record + rs::first), 0u);

    // The next chunk starts from the carried 0.9995: 0.9995 + 111.9995 = 112.999, so 112 samples
    // are pulled and 0.999 is carried on.
    const float position = carried + ratio * 160.0f;
    const auto in_count = static_cast<std::uint32_t>(position);
    EXPECT_EQ(in_count, 112u);
    EXPECT_EQ(pull(160).front(), (Command{marker | in_count, 0x140}));
    EXPECT_EQ(f32_at(resampler_record + rs::delta), position - 112.0f);
}

TEST_F(ResamplerTest, ARatioAboveTheLargestIsHeldThere) {
    param(AL_FILTER_SET_PITCH, std::bit_cast<std::uint32_t>(3.0f));
    const std::vector<Command> list = pull(160);
    // 1.99996 x 32768 = 65534.69: pitch 0xFFFE, 319.99 input samples.
    EXPECT_EQ(list[0], (Command{marker | 319, 0x140}));
    // The command carries the held pitch 0xFFFE, not the 3.0 requested.
    EXPECT_EQ(list[2].w0, 0x0501FFFEu);
    EXPECT_EQ(f32_at(resampler_record + rs::ratio), 65534.0f / 32768.0f);
}

}  // namespace
}  // namespace audio_test
