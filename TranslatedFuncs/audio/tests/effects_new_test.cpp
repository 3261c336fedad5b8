// Building the effects unit: the parameter table's selection, the heap layout, the
// sections with their sweeps and low-pass filters, and the unit's place between the buses.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio_test.hpp"
#include "effects_fixture.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "synth_fixture.hpp"

namespace audio_test {
namespace {

using namespace game::al;

// Fixed emulated addresses for the heap record, the memory it hands out, the unit, the synthesizer
// config and the custom parameter table.
constexpr std::uint32_t heap = 0x80100000;
constexpr std::uint32_t heap_start = 0x80200000;
constexpr std::uint32_t unit = 0x802E0020;
constexpr std::uint32_t config = 0x802E0100;
constexpr std::uint32_t custom_table = 0x802E0200;

class EffectsNewTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        write_effect_data(rdram);
        call(game::alHeapInit, {heap, heap_start, 0x40000});
        // The first 0x1000 heap bytes get a pattern, so tests can tell which bytes alFxNew clears
        // and where its allocations end.
        for (std::uint32_t i = 0; i < 0x1000; i += 4) put_u32(heap_start + i, 0xA5A5A5A5);
        // The config has a 32000 output rate and the custom effect type, whose table is at
        // custom_table.
        put_u32(config + syn_config::outputRate, 32000);
        put_u32(config + syn_config::params, custom_table);
        put_u8(config + syn_config::fxType, fx_table::custom_type);
    }

    // Writes the custom table and then builds the unit from it.
    void build(std::uint32_t length, const std::vector<FxSection>& sections) {
        write_effect_table(rdram, custom_table, length, sections);
        call(game::alFxNew, {unit, config, heap});
    }

    // Sections sit one after another in the array at fx::delay.
    std::uint32_t section(std::uint32_t i) const { return u32_at(unit + fx::delay) + i * delay::size; }
    // Reads the low-pass record's 16-bit coefficients from fccoef on, as signed values.
    std::vector<std::int16_t> coefficients(std::uint32_t lp) const {
        std::vector<std::int16_t> result;
        for (std::uint32_t i = 0; i < low_pass::coefficients; ++i) result.push_back(s16_at(lp + low_pass::fccoef + 2 * i));
        return result;
    }
};

TEST_F(EffectsNewTest, HeadSectionsAndDelayLineComeFromTheTableInHeapOrder) {
    // Section 0 has no rate, depth or cutoff. Section 1 has all three, so only section 1 gets a
    // resampler and a low-pass filter.
    build(100, {{.input = 8, .output = 40, .fbcoef = 0x12345, .ffcoef = -0x2000, .gain = 0x1800},
                {.input = 100, .output = 300, .gain = 0x100, .rate = 3, .depth = 3, .cutoff = 0x2000}});

    EXPECT_EQ(u32_at(unit + filter::handler), fn::alFxPull);
    EXPECT_EQ(u32_at(unit + filter::setParam), fn::alFxParam);
    EXPECT_EQ(u32_at(unit + filter::type), fx_type);
    EXPECT_EQ(u32_at(unit + filter::source), 0u);
    EXPECT_EQ(u32_at(unit + fx::paramHdl), fn::alFxParamHdl);
    EXPECT_EQ(u8_at(unit + fx::section_count), 2);
    EXPECT_EQ(u32_at(unit + fx::length), 100u);

    // Sections (80 bytes), delay line (200 bytes), then the second section's resampler (52),
    // its state (32), its low-pass record (48) and state (8), each rounded up to 16 bytes.
    const std::uint32_t delays = heap_start;
    const std::uint32_t line = delays + 80;
    // Each block is rounded up to 16 bytes: the 200-byte line takes 208 and the 52-byte resampler
    // takes 64.
    const std::uint32_t rs = line + 208;
    const std::uint32_t lp = rs + 64 + 32;
    EXPECT_EQ(u32_at(unit + fx::delay), delays);
    EXPECT_EQ(u32_at(unit + fx::base), line);
    EXPECT_EQ(u32_at(unit + fx::input), line);
    // The line's 100 samples are zeroed, while the pattern right behind it is kept.
    for (std::uint32_t i = 0; i < 100; ++i) ASSERT_EQ(u16_at(line + 2 * i), 0) << i;
    EXPECT_EQ(u16_at(line + 200), 0xA5A5);

    const std::uint32_t d0 = section(0);
    EXPECT_EQ(u32_at(d0 + delay::input), 8u);
    EXPECT_EQ(u32_at(d0 + delay::output), 40u);
    // fbcoef keeps the low 16 bits of 0x12345.
    EXPECT_EQ(u16_at(d0 + delay::fbcoef), 0x2345);
    EXPECT_EQ(s16_at(d0 + delay::ffcoef), -0x2000);
    EXPECT_EQ(s16_at(d0 + delay::gain), 0x1800);
    EXPECT_EQ(u32_at(d0 + delay::rs), 0u);
    EXPECT_EQ(u32_at(d0 + delay::lp), 0u);

    const std::uint32_t d1 = section(1);
    EXPECT_EQ(u32_at(d1 + delay::rs), rs);
    EXPECT_EQ(f32_at(d1 + delay::rsinc), 3.0f / 32000.0f);  // 3 x 0.5 x 2 / 32000
    EXPECT_EQ(f32_at(d1 + delay::rsgain), 150.0f);          // 0.25 x 200 x 3
    EXPECT_EQ(f32_at(d1 + delay::rsval), 1.0f);
    EXPECT_EQ(s32_at(d1 + delay::rsdelta), 0);
    // The resampler's state follows it directly in the heap.
    EXPECT_EQ(u32_at(rs + resampler::state), rs + 64);
    EXPECT_EQ(f32_at(rs + resampler::delta), 0.0f);
    EXPECT_EQ(u32_at(rs + resampler::first), 1u);

    EXPECT_EQ(u32_at(d1 + delay::lp), lp);
    EXPECT_EQ(u32_at(lp + low_pass::fstate), lp + 48);
    // fgain = 0x4000 - fc / 2, here 0x4000 - 0x1000 = 0x3000.
    EXPECT_EQ(s16_at(lp + low_pass::fc), 0x2000);
    EXPECT_EQ(s16_at(lp + low_pass::fgain), 0x3000);
    EXPECT_EQ(u32_at(lp + low_pass::first), 1u);
    // q = 4096, f = q / 16384 = 0.25; coefficient i = f^(i - 7) x 16384.
    EXPECT_EQ(coefficients(lp),
              (std::vector<std::int16_t>{0, 0, 0, 0, 0, 0, 0, 0, 4096, 1024, 256, 64, 16, 4, 1, 0}));
    // The heap ends behind the low-pass state, whose 8 bytes are rounded up to 16.
    EXPECT_EQ(u32_at(heap + heap::cur), lp + 48 + 16);
}

TEST_F(EffectsNewTest, SweepDepthOfATapPairInReverseOrderUsesTheUnsignedDistance) {
    build(16, {{.input = 300, .output = 100, .rate = 1, .depth = 3}});
    // With input 300 and output 100, output minus input is -200. It is taken as unsigned
    // 4294967096 before the float conversion, then multiplied by 0.25 and by the depth of 3.
    EXPECT_EQ(f32_at(section(0) + delay::rsgain), static_cast<float>(4294967096.0) * 0.25f * 3.0f);
}

TEST_F(EffectsNewTest, TableFollowsTheEffectTypeWithTheNeutralTableForUnknownTypes) {
    struct Case {
        std::uint8_t type;
        std::uint32_t table;
    };
    const std::vector<Case> cases{{1, fx_table::for_type_1}, {2, fx_table::for_type_2}, {3, fx_table::for_type_3},
                                  {4, fx_table::for_type_4}, {5, fx_table::for_type_5}, {6, custom_table},
                                  {0, fx_table::neutral},    {7, fx_table::neutral},    {255, fx_table::neutral}};
    // Each table gets a distinct line length, 16 + 16 x its case index, so the unit's length shows
    // which table alFxNew read. Types 0, 7 and 255 all fall to the neutral table.
    for (std::size_t i = 0; i < cases.size(); ++i) write_effect_table(rdram, cases[i].table, 16 + 16 * static_cast<std::uint32_t>(i), {});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(static_cast<int>(cases[i].type));
        put_u8(config + syn_config::fxType, cases[i].type);
        call(game::alFxNew, {unit, config, heap});
        EXPECT_EQ(u32_at(unit + fx::length), u32_at(cases[i].table + 4));
    }
}

TEST_F(EffectsNewTest, OnlyTheLowByteOfTheSectionCountCounts) {
    write_effect_table(rdram, custom_table, 16, {FxSection{.input = 1, .output = 2}});
    // A section count word of 0x101 builds a single section.
    put_u32(custom_table, 0x101);
    call(game::alFxNew, {unit, config, heap});
    EXPECT_EQ(u8_at(unit + fx::section_count), 1);
    EXPECT_EQ(u32_at(section(0) + delay::output), 2u);
}

TEST_F(EffectsNewTest, ALineOf65536SamplesOrMoreIsClearedWhole) {
    // 0x30000 bytes of pattern cover the whole 140000-byte line, so every sample must be cleared
    // by alFxNew.
    for (std::uint32_t i = 0; i < 0x30000; i += 4) put_u32(heap_start + i, 0xA5A5A5A5);
    build(70000, {});
    const std::uint32_t line = u32_at(unit + fx::base);
    for (std::uint32_t i = 0; i < 70000; ++i) ASSERT_EQ(u16_at(line + 2 * i), 0) << i;
}

TEST_F(EffectsNewTest, InitLpfilterUsesItsOwnFactorsAndAnArithmeticHalving) {
    constexpr std::uint32_t lp = 0x802E0300;
    put_u16(lp + low_pass::fc, 0x2000);
    // fc 0x2000 gives fgain 0x3000 as in alFxNew, but the coefficients use init_lpfilter's
    // factors.
    call(game::init_lpfilter, {lp});
    EXPECT_EQ(s16_at(lp + low_pass::fgain), 0x3000);
    EXPECT_EQ(u32_at(lp + low_pass::first), 1u);
    // f = 4096 / 8192 = 0.5; coefficient i = f^(i - 7) x 4096.
    EXPECT_EQ(coefficients(lp),
              (std::vector<std::int16_t>{0, 0, 0, 0, 0, 0, 0, 0, 4096, 1024, 512, 256, 128, 64, 32, 16}));

    put_u16(lp + low_pass::fc, static_cast<std::uint16_t>(-6));
    call(game::init_lpfilter, {lp});
    // fc -6 halves arithmetically to -3, so fgain = 0x4000 + 3. Coefficient 8 is -6 / 8192 x 4096
    // = -3.
    EXPECT_EQ(s16_at(lp + low_pass::fgain), 0x4003);
    EXPECT_EQ(s16_at(lp + low_pass::fccoef + 16), -3);
}

// The unit through alInit: it takes the auxiliary bus as its source and is the main bus's
// only source, and its chunk sits between the auxiliary bus and the main bus's mix.
TEST_F(EffectsNewTest, AlInitWithAnEffectPutsTheUnitBetweenTheBuses) {
    SynthFixture synth(rdram, &ctx);
    // The custom table has one section with no rate or cutoff, so the unit has neither a resampler
    // nor a filter.
    write_effect_table(rdram, custom_table, 1000, {{.input = 100, .output = 300, .ffcoef = 0x1000, .gain = 0x2000}});
    put_u32(config_record + syn_config::params, custom_table);
    synth.build(2, 64, fx_table::custom_type);

    const std::uint32_t aux = u32_at(synth_record + synth::auxBus);
    const std::uint32_t main = u32_at(synth_record + synth::mainBus);
    const std::uint32_t fx_unit = aux + bus::fx;
    EXPECT_EQ(u32_at(fx_unit + filter::source), aux);
    EXPECT_EQ(u32_at(main + bus::sourceCount), 1u);
    EXPECT_EQ(u32_at(u32_at(main + bus::sources)), fx_unit);

    synth.start_voice(0, synth.add_adpcm_wave(40));
    const std::vector<Command> list = synth.frame(160);
    // Returns the first index of an exact command in the frame's list, or -1, which makes the
    // order checks below fail.
    auto index_of = [&](Command wanted) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == wanted) return static_cast<std::ptrdiff_t>(i);
        }
        return std::ptrdiff_t{-1};
    };
    // The four command words are matched as they stand. The test requires aux_clear before fold,
    // fold before copy, and copy before into_main.
    const std::ptrdiff_t fold = index_of({0x0C00DA83, 0x06C006C0});
    const std::ptrdiff_t copy = index_of({0x0A000800, 0x06C00140});
    const std::ptrdiff_t into_main = index_of({0x0C007FFF, 0x06C00440});
    const std::ptrdiff_t aux_clear = index_of({0x020006C0, 320});
    ASSERT_GE(aux_clear, 0);
    EXPECT_LT(aux_clear, fold);
    EXPECT_LT(fold, copy);
    EXPECT_LT(copy, into_main);
}

TEST_F(EffectsNewTest, AlSynAllocFXBuildsTheUnitOfTheGivenAuxiliaryBus) {
    constexpr std::uint32_t syn = 0x802E1000;
    constexpr std::uint32_t aux_buses = 0x802E2000;
    constexpr std::uint32_t main_bus = 0x802E3000;
    constexpr std::uint32_t main_sources = 0x802E3100;
    write_effect_table(rdram, custom_table, 16, {});
    put_u32(syn + synth::auxBus, aux_buses);
    put_u32(syn + synth::mainBus, main_bus);
    // alMainBusNew first gives the main bus a 4-slot source array at main_sources.
    call(game::alMainBusNew, {main_bus, main_sources, 4});

    // For auxiliary bus 1, the unit sits in the second auxiliary bus record, aux_size bytes past
    // the first, at that record's fx offset. Its address is returned in v0.
    call(game::alSynAllocFX, {syn, 1, config, heap});
    const std::uint32_t expected = aux_buses + bus::aux_size + bus::fx;
    EXPECT_EQ(v0(), expected);
    EXPECT_EQ(u32_at(expected + fx::paramHdl), fn::alFxParamHdl);
    EXPECT_EQ(u32_at(expected + filter::source), aux_buses + bus::aux_size);
    EXPECT_EQ(u32_at(main_bus + bus::sourceCount), 1u);
    EXPECT_EQ(u32_at(main_sources), expected);
}

}  // namespace
}  // namespace audio_test
