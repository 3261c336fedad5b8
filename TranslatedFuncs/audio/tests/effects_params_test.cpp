// The effects unit's parameters: the source message and the live section parameters.

#include <gtest/gtest.h>

#include <cstdint>

#include "audio_test.hpp"
#include "effects_fixture.hpp"
#include "game/functions.hpp"
#include "records.hpp"

namespace audio_test {
namespace {

using namespace game::al;

constexpr std::uint32_t effects_params_heap = 0x80100000;
constexpr std::uint32_t effects_params_unit = 0x802E0020;
constexpr std::uint32_t effects_params_config = 0x802E0100;
constexpr std::uint32_t table = 0x802E0200;
constexpr std::uint32_t syn = 0x802E1000;
// Word that holds the value handed to the parameter handler by address.
constexpr std::uint32_t value_at = 0x802E0400;

class EffectsParamsTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        write_effect_data(rdram);
        call(game::alHeapInit, {effects_params_heap, 0x80200000, 0x10000});
        put_u32(effects_params_config + syn_config::outputRate, 32000);
        put_u32(effects_params_config + syn_config::params, table);
        put_u8(effects_params_config + syn_config::fxType, fx_table::custom_type);
        put_u32(globals_address, syn);
        // The synthesizer record reached through globals_address has output rate 16000, unlike the
        // config's 32000, so the rate test shows which rate the handler uses.
        put_u32(syn + synth::outputRate, 16000);
        // Section 0 has no sweep and no filter. Section 1 has a sweep and cutoff 0x1000, so it has
        // a low-pass record.
        write_effect_table(rdram, table, 64,
                           {{.input = 8, .output = 16, .fbcoef = 1, .ffcoef = 2, .gain = 3},
                            {.input = 100, .output = 300, .fbcoef = 4, .ffcoef = 5, .gain = 6, .rate = 1, .depth = 1,
                             .cutoff = 0x1000}});
        call(game::alFxNew, {effects_params_unit, effects_params_config, effects_params_heap});
    }

    // Ids are 2 + 8 x section + field, with fields in the order input, output, fbcoef, ffcoef,
    // gain, rate, depth and cutoff as the tests use them. Every call is expected to return 0.
    void set(std::int32_t id, std::int32_t value) {
        put_u32(value_at, static_cast<std::uint32_t>(value));
        call_at(u32_at(effects_params_unit + fx::paramHdl), {effects_params_unit, id, value_at});
        EXPECT_EQ(v0(), 0u);
    }
    std::uint32_t section(std::uint32_t i) const { return u32_at(effects_params_unit + fx::delay) + i * delay::size; }
};

TEST_F(EffectsParamsTest, SourceIsTheOnlyMessageOfTheFilterParam) {
    call_at(fn::alFxParam, {effects_params_unit, AL_FILTER_SET_SOURCE, 0x80123450});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(effects_params_unit + filter::source), 0x80123450u);
    // ADD_SOURCE leaves the source as it was set.
    call_at(fn::alFxParam, {effects_params_unit, AL_FILTER_ADD_SOURCE, 0x80999990});
    EXPECT_EQ(u32_at(effects_params_unit + filter::source), 0x80123450u);
}

TEST_F(EffectsParamsTest, TapsDropTheirLowThreeBitsAndGainsKeepTheirLow16Bits) {
    const std::uint32_t d = section(1);
    set(2 + 8 + 0, 803);
    // 803 loses its low three bits and becomes 800.
    EXPECT_EQ(u32_at(d + delay::input), 800u);
    set(2 + 8 + 1, -5);
    // -5 is ...11111011 in two's complement, and clearing the low three bits gives -8.
    EXPECT_EQ(s32_at(d + delay::output), -8);
    set(2 + 8 + 2, 0x12345);
    EXPECT_EQ(u16_at(d + delay::fbcoef), 0x2345);
    set(2 + 8 + 3, -2);
    EXPECT_EQ(s16_at(d + delay::ffcoef), -2);
    set(2 + 8 + 4, 0x7000);
    EXPECT_EQ(s16_at(d + delay::gain), 0x7000);
    // Section 0 is untouched.
    EXPECT_EQ(u32_at(section(0) + delay::input), 8u);
    EXPECT_EQ(s16_at(section(0) + delay::gain), 3);
}

TEST_F(EffectsParamsTest, RateUsesTheSynthesizersOutputRateAndDepthTheTapDistance) {
    const std::uint32_t d = section(1);
    set(2 + 8 + 5, 5);
    EXPECT_EQ(f32_at(d + delay::rsinc), 1.25f / 16000.0f);  // 5 x 0.125 x 2 / 16000
    set(2 + 8 + 6, 3);
    EXPECT_EQ(f32_at(d + delay::rsgain), 300.0f);  // 200 x 0.5 x 3
    set(2 + 8 + 0, 400);
    set(2 + 8 + 6, 3);
    // The input moves to 400, past the output at 300. Depth is sent again so that the distance 300
    // - 400 = -100, read as unsigned 4294967196, enters rsgain.
    EXPECT_EQ(f32_at(d + delay::rsgain), static_cast<float>(4294967196.0) * 0.5f * 3.0f);
}

TEST_F(EffectsParamsTest, CutoffRecomputesAnExistingFilterOnly) {
    const std::uint32_t lp = u32_at(section(1) + delay::lp);
    set(2 + 8 + 7, 0x2000);
    EXPECT_EQ(s16_at(lp + low_pass::fc), 0x2000);
    // fgain = 0x4000 - 0x2000 / 2.
    EXPECT_EQ(s16_at(lp + low_pass::fgain), 0x3000);
    EXPECT_EQ(s16_at(lp + low_pass::fccoef + 2 * 9), 1024);  // init_lpfilter's factors: 0.5^2 x 4096
    EXPECT_EQ(u32_at(section(0) + delay::lp), 0u);
    set(2 + 7, 0x2000);
    // Section 0's cutoff id finds no filter there and creates none.
    EXPECT_EQ(u32_at(section(0) + delay::lp), 0u);
}

// Ids below 2 and ids past the unit's sections change nothing (an unchecked section index
// would write behind the section array).
TEST_F(EffectsParamsTest, IdsOutsideTheSectionsChangeNothing) {
    const std::uint32_t heap_cur = u32_at(effects_params_heap + heap::cur);
    std::vector<std::uint32_t> before;
    // Snapshot of every word from 64 bytes before the section array up to the heap's current end.
    for (std::uint32_t a = u32_at(effects_params_unit + fx::delay) - 64; a < heap_cur; a += 4) before.push_back(u32_at(a));
    // -6 and -14 name sections -1 and -2, 2 + 16 names section 2 of only two, and 2 + 8 x 40 lies
    // far past both.
    for (std::int32_t id : {0, 1, -6, -14, 2 + 16, 2 + 16 + 7, 2 + 8 * 40}) {
        SCOPED_TRACE(id);
        set(id, 0x7777);
    }
    std::size_t i = 0;
    for (std::uint32_t a = u32_at(effects_params_unit + fx::delay) - 64; a < heap_cur; a += 4) EXPECT_EQ(u32_at(a), before[i++]) << a;
}

}  // namespace
}  // namespace audio_test
