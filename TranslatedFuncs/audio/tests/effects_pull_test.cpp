// The effects unit's chunk: the exact command list of a section, the order of the section
// steps with exchanged work buffers, the delay line's split transfers, the swept output
// tap, the oscillator and the low-pass stage.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "audio_test.hpp"
#include "effects_fixture.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace audio_test {
namespace {

using namespace game::al;

constexpr std::uint32_t effects_pull_heap = 0x80100000;
constexpr std::uint32_t effects_pull_unit = 0x802E0020;
constexpr std::uint32_t effects_pull_config = 0x802E0100;
constexpr std::uint32_t effects_pull_table = 0x802E0200;
constexpr std::uint32_t source = 0x802E0400;
// Address where the fake pull is installed with fake_at; SetUp points the source's handler field
// at it.
constexpr std::uint32_t source_pull = 0x00FFE000;
constexpr std::uint32_t out_offset = 0x802E0500;
constexpr std::uint32_t commands_at = 0x80500000;
// Tags the fake pull's command; its low bits carry the sample count, so a pull of 160 yields
// source_marker | 160.
constexpr std::uint32_t source_marker = 0xEE000000;

// Commands carry physical addresses, so expected DRAM operands are built from virtual ones with
// physical_mask.
constexpr std::uint32_t phys(std::uint32_t addr) { return addr & physical_mask; }

class EffectsPullTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        write_effect_data(rdram);
        // alFxNew in build takes its allocations from this heap: 0x10000 bytes from 0x80200000.
        call(game::alHeapInit, {effects_pull_heap, 0x80200000, 0x10000});
        put_u32(effects_pull_config + syn_config::outputRate, 32000);
        put_u32(effects_pull_config + syn_config::params, effects_pull_table);
        // The custom type makes alFxNew read its sections from the table at effects_pull_table,
        // which build writes first.
        put_u8(effects_pull_config + syn_config::fxType, fx_table::custom_type);
        put_u32(source + filter::handler, source_pull);
        // The auxiliary bus stand-in writes one marker holding the count and sample offset.
        fake_at(source_pull, [](std::uint8_t* rdram, MipsContext* ctx) {
            // The command pointer is the first stack argument; register arguments 2 and 3 are the
            // count and the sample offset. Returning command + 8 tells the caller where its next
            // command goes.
            const std::uint32_t command = vexo::stack_arg_u32(rdram, ctx, 0);
            vexo::store_u32(rdram, command, source_marker | vexo::arg_u32(ctx, 2));
            vexo::store_u32(rdram, command + 4, vexo::arg_u32(ctx, 3));
            vexo::return_s32(ctx, static_cast<std::int32_t>(command + 8));
        });
    }

    // The table must be in place before alFxNew reads it, and the source can only be set on the
    // unit that alFxNew has built.
    void build(std::uint32_t length, const std::vector<FxSection>& sections) {
        write_effect_table(rdram, effects_pull_table, length, sections);
        call(game::alFxNew, {effects_pull_unit, effects_pull_config, effects_pull_heap});
        call_at(fn::alFxParam, {effects_pull_unit, AL_FILTER_SET_SOURCE, source});
    }

    std::vector<Command> pull(std::int32_t count) {
        // alFxPull reads the output's DMEM offset through this pointer; 0x6C0 shows up in the mix
        // commands, as in the final 0x06C00140.
        put_u16(out_offset, 0x6C0);
        call_at(fn::alFxPull, {effects_pull_unit, out_offset, count, 7, commands_at});
        // The list runs from commands_at up to the end pointer the pull returns in v0.
        return commands(commands_at, v0());
    }

    // Start of the delay line; right after build the write position sits here.
    std::uint32_t base() const { return u32_at(effects_pull_unit + fx::base); }
    // Section records lie delay::size bytes apart in the array the unit points at.
    std::uint32_t section(std::uint32_t i) const { return u32_at(effects_pull_unit + fx::delay) + i * delay::size; }
};

// One plain section on a 1000-sample line, write position at the base: the input tap lies
// before the base and its transfers cross the line's end, the output tap does not.
TEST_F(EffectsPullTest, PlainSectionWritesTheExactCommandList) {
    // A 1000-sample line is 2000 bytes. The input tap, 100 samples back, lies at b - 200, which
    // wraps to b + 1800: 200 bytes to the end, then 120 from the base. The output tap, 300 back,
    // lies at b - 600 = b + 1400, and its 320 bytes end at b + 1720, inside the line.
    build(1000, {{.input = 100, .output = 300, .fbcoef = 0x0800, .ffcoef = -0x2000, .gain = 0x4000}});
    const std::uint32_t b = base();
    const std::vector<Command> expected{
        {source_marker | 160, 7},
        {0x08000000, 320},
        {0x0C00DA83, 0x06C006C0},
        {0x0C005A82, 0x080006C0},
        {0x08000000, 0x06C00140},  // the mono input into the line
        {0x06000000, phys(b)},
        {0x02000800, 320},
        {0x08000000, 200},  // input tap: 200 bytes before the end, 120 from the base
        {0x04000000, phys(b + 1800)},
        {0x080000C8, 120},
        {0x04000000, phys(b)},
        {0x08000000, 320},
        {0x08000140, 320},  // output tap
        {0x04000000, phys(b + 1400)},
        {0x08000000, 320},
        {0x0C00E000, 0x00000140},  // feed-forward
        {0x08000000, 0x01400140},
        {0x06000000, phys(b + 1400)},
        {0x0C000800, 0x01400000},  // feedback, saved back split at the end
        {0x08000000, 0x000000C8},
        {0x06000000, phys(b + 1800)},
        {0x08000000, 0x00C80078},
        {0x06000000, phys(b)},
        {0x08000000, 320},
        {0x08000000, 0x01400140},  // the output tap again
        {0x06000000, phys(b + 1400)},
        {0x0C004000, 0x01400800},  // the section's share of the output
        {0x0A000800, 0x06C00140},
    };
    EXPECT_EQ(pull(160), expected);
    // The write position moves on by 160 samples, which is 320 bytes.
    EXPECT_EQ(u32_at(effects_pull_unit + fx::input), b + 320);
}

TEST_F(EffectsPullTest, WritePositionWrapsOnlyWhenItPassesTheLinesEnd) {
    // A 200-sample line is 400 bytes. The write position runs to b + 320, then to b + 400 after 40
    // more samples, then to b + 416 after 8 more, which wraps to b + 16.
    build(200, {});
    const std::uint32_t b = base();
    pull(160);
    EXPECT_EQ(u32_at(effects_pull_unit + fx::input), b + 320);
    pull(40);
    EXPECT_EQ(u32_at(effects_pull_unit + fx::input), b + 400);  // exactly at the end: kept
    pull(8);
    EXPECT_EQ(u32_at(effects_pull_unit + fx::input), b + 16);
}

// Transfers of the section steps replaced by markers: kind, DMEM offset, line position (or
// section, or low-pass record).
constexpr std::uint32_t save_mark = 0xE1000000, load_mark = 0xE2000000, output_mark = 0xE3000000,
                        filter_mark = 0xE4000000;

class EffectsStepsTest : public EffectsPullTest {
protected:
    // Each transfer helper becomes a fake that writes one tagged command, so the expected list
    // shows the order of the section steps without the delay line's split transfers.
    void SetUp() override {
        EffectsPullTest::SetUp();
        // kind tags the command, and dmem_arg and what_arg pick which register arguments to
        // record. stack_command says whether the command pointer is the first stack argument or
        // register argument 3; _filterBuffer takes its record, offset, count and pointer all in
        // registers.
        auto marker = [](std::uint32_t kind, unsigned dmem_arg, unsigned what_arg, bool stack_command) {
            return [=](std::uint8_t* rdram, MipsContext* ctx) {
                const std::uint32_t command =
                    stack_command ? vexo::stack_arg_u32(rdram, ctx, 0) : vexo::arg_u32(ctx, 3);
                vexo::store_u32(rdram, command, kind | vexo::arg_u32(ctx, dmem_arg));
                vexo::store_u32(rdram, command + 4, vexo::arg_u32(ctx, what_arg));
                vexo::return_s32(ctx, static_cast<std::int32_t>(command + 8));
            };
        };
        fake(game::_saveBuffer, marker(save_mark, 2, 1, true));
        fake(game::_loadBuffer, marker(load_mark, 2, 1, true));
        fake(game::_loadOutputBuffer, marker(output_mark, 2, 1, true));
        fake(game::_filterBuffer, marker(filter_mark, 1, 0, false));
    }
};

TEST_F(EffectsStepsTest, SectionsMixFilterAndSaveInOrderAndExchangeBuffersOnAMatchingTap) {
    // Taps are in samples before the write position, two bytes each. Section 0's taps lie at in -
    // 200 and in - 600, section 1's at in + 600 and in - 1000, and section 2's at in - 1000 and in
    // - 40.
    build(1000, {{.input = 100, .output = 300, .ffcoef = 0x1000, .gain = 0x2000, .cutoff = 0x1000},
                 // Its input tap is minus the previous output tap: the work buffers exchange.
                 {.input = -300, .output = 500, .fbcoef = 0x0800, .rate = 1, .depth = 1},
                 // Its input tap equals the previous output tap: loaded as usual.
                 {.input = 500, .output = 20, .ffcoef = 0x0100, .gain = 0x0300}});
    // Right after build, the write position equals the line's base.
    const std::uint32_t in = base();
    // Section 0's low-pass record pointer, which the filter marker carries as its operand.
    const std::uint32_t lp0 = u32_at(section(0) + delay::lp);
    const std::vector<Command> expected{
        {source_marker | 160, 7},
        {0x08000000, 320},
        {0x0C00DA83, 0x06C006C0},
        {0x0C005A82, 0x080006C0},
        {save_mark | 0x6C0, in},
        {0x02000800, 320},
        // Section 0: filtered, so the feed-forward result is saved once, after the filter.
        {load_mark | 0x000, in - 200},
        {output_mark | 0x140, section(0)},
        {0x0C001000, 0x00000140},
        {filter_mark | 0x140, lp0},
        {save_mark | 0x140, in - 600},
        {0x0C002000, 0x01400800},
        // Section 1: buffers exchanged, no load; swept, so its output is not saved.
        {output_mark | 0x000, section(1)},
        {0x0C000800, 0x00000140},
        {save_mark | 0x140, in + 600},
        // Section 2.
        {load_mark | 0x140, in - 1000},
        {output_mark | 0x000, section(2)},
        {0x0C000100, 0x01400000},
        {save_mark | 0x000, in - 40},
        {save_mark | 0x000, in - 40},
        {0x0C000300, 0x00000800},
        {0x0A000800, 0x06C00140},
    };
    EXPECT_EQ(pull(160), expected);
}

class DelayLineTest : public EffectsPullTest {
protected:
    void SetUp() override {
        EffectsPullTest::SetUp();
        // A 1000-sample line with no sections: 2000 bytes from the base.
        build(1000, {});
    }
    std::vector<Command> transfer(MipsFunction function, std::uint32_t position, std::uint32_t dmem_offset,
                                  std::int32_t count) {
        call(function, {effects_pull_unit, position, dmem_offset, count, commands_at});
        return commands(commands_at, v0());
    }
};

TEST_F(DelayLineTest, SaveAndLoadSplitAtTheEndAndMoveUpFromBeforeTheBase) {
    const std::uint32_t b = base();
    struct Case {
        const char* what;
        std::uint32_t position;
        std::vector<Command> save, load;
    };
    // Each case moves 40 samples, 0x50 bytes, through DMEM 0x280. At b + 1960 only 0x28 bytes fit
    // before the end at b + 2000, so the rest goes to the base; at b + 1920 the transfer ends
    // exactly at the end and stays whole. A position before the base moves up by the line's
    // length: b - 100 becomes b + 1900, and b - 20 becomes b + 1980, which splits into 0x14 and
    // 0x3C bytes.
    const std::vector<Case> cases{
        {"inside", b + 100,
         {{0x08000000, 0x02800050}, {0x06000000, phys(b + 100)}},
         {{0x08000280, 0x50}, {0x04000000, phys(b + 100)}, {0x08000000, 0x50}}},
        {"ends at the end", b + 1920,
         {{0x08000000, 0x02800050}, {0x06000000, phys(b + 1920)}},
         {{0x08000280, 0x50}, {0x04000000, phys(b + 1920)}, {0x08000000, 0x50}}},
        {"crosses the end", b + 1960,
         {{0x08000000, 0x02800028}, {0x06000000, phys(b + 1960)}, {0x08000000, 0x02A80028},
          {0x06000000, phys(b)}, {0x08000000, 0x50}},
         {{0x08000280, 0x28}, {0x04000000, phys(b + 1960)}, {0x080002A8, 0x28}, {0x04000000, phys(b)},
          {0x08000000, 0x50}}},
        {"before the base", b - 100,
         {{0x08000000, 0x02800050}, {0x06000000, phys(b + 1900)}},
         {{0x08000280, 0x50}, {0x04000000, phys(b + 1900)}, {0x08000000, 0x50}}},
        {"before the base and across the end", b - 20,
         {{0x08000000, 0x02800014}, {0x06000000, phys(b + 1980)}, {0x08000000, 0x0294003C},
          {0x06000000, phys(b)}, {0x08000000, 0x50}},
         {{0x08000280, 0x14}, {0x04000000, phys(b + 1980)}, {0x08000294, 0x3C}, {0x04000000, phys(b)},
          {0x08000000, 0x50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(transfer(game::_saveBuffer, c.position, 0x280, 40), c.save);
        EXPECT_EQ(transfer(game::_loadBuffer, c.position, 0x280, 40), c.load);
    }
}

// A swept section: the oscillator (faked) moves the tap by 50 samples over a 200-sample tap
// distance, m = 0.25, so the read speed is 1 - 8192/32768 = 0.75.
class SweptOutputTest : public EffectsPullTest {
protected:
    void SetUp() override {
        EffectsPullTest::SetUp();
        // Rate and depth give the section a resampler, which makes it swept; its taps are 200
        // samples apart.
        build(1000, {{.input = 100, .output = 300, .rate = 1, .depth = 1}});
        // A write position 1000 bytes into the line puts the unswept output tap at b + 400.
        put_u32(effects_pull_unit + fx::input, base() + 1000);
        // rsdelta starts at -3, which moves the tap 3 samples further back.
        put_u32(section(0) + delay::rsdelta, static_cast<std::uint32_t>(-3));
        rs = u32_at(section(0) + delay::rs);
        put_f32(rs + resampler::delta, 0.5f);
        // The fake oscillator records the section and count it is given and returns modulation in
        // f0.
        fake(game::_doModFunc, [this](std::uint8_t*, MipsContext* ctx) {
            mod_calls.push_back({vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)});
            vexo::set_fpr_f32(ctx, 0, modulation);
        });
    }

    std::vector<Command> load_output(std::uint32_t dmem_offset, std::int32_t count) {
        call(game::_loadOutputBuffer, {effects_pull_unit, section(0), dmem_offset, count, commands_at});
        return commands(commands_at, v0());
    }

    // rs is section 0's resampler record; modulation is what the fake oscillator returns.
    std::uint32_t rs = 0;
    float modulation = 50.0f;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mod_calls;
};

TEST_F(SweptOutputTest, ReadsAroundTheDeviatedTapThroughTheResampler) {
    const std::uint32_t b = base();
    // 0.5 + 0.75 x 160 = 120.5: 120 samples read, 0.5 carried. The tap lies at
    // input - 2 x (300 + 3) = b + 394, 2 bytes past an 8-byte boundary: one extra sample.
    const std::vector<Command> expected{
        {0x08000280, 242},
        {0x04000000, phys(b + 392)},
        {0x08000000, 242},
        {0x08000282, 0x00400140},
        {0x05016000, phys(u32_at(rs + resampler::state))},
    };
    // The 121 samples are read into DMEM 0x280, and the resample command starts at 0x282, skipping
    // the 2 bytes of slack.
    EXPECT_EQ(load_output(0x040, 160), expected);
    EXPECT_EQ(mod_calls, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{section(0), 160}}));
    // The carried 0.5 is written back, and the resampler's first flag is cleared.
    EXPECT_EQ(f32_at(rs + resampler::delta), 0.5f);
    EXPECT_EQ(u32_at(rs + resampler::first), 0u);
    // rsdelta gains the 120 samples read and loses the 160 produced: -3 + 120 - 160 = -43.
    EXPECT_EQ(s32_at(section(0) + delay::rsdelta), -3 + 120 - 160);

    // A negative sweep is truncated toward zero: -8192.5 steps count as -8192.
    modulation = -50.0031f;
    // With rsdelta and the carry at zero, a read speed of 1.25 reads 200 samples for the 160
    // produced.
    put_u32(section(0) + delay::rsdelta, 0);
    put_f32(rs + resampler::delta, 0.0f);
    const std::vector<Command> faster = load_output(0x040, 160);
    ASSERT_EQ(faster.size(), 5u);
    EXPECT_EQ(faster[4], (Command{0x0500A000, phys(u32_at(rs + resampler::state))}));  // 1.25 x 32768
    EXPECT_EQ(s32_at(section(0) + delay::rsdelta), 200 - 160);
}

TEST_F(SweptOutputTest, UnsweptSectionLoadsItsOutputTap) {
    // Without a resampler, the output tap at b + 400 is loaded whole, 320 bytes into DMEM 0x040,
    // and the oscillator is not called.
    put_u32(section(0) + delay::rs, 0);
    const std::uint32_t b = base();
    const std::vector<Command> expected{{0x08000040, 320}, {0x04000000, phys(b + 400)}, {0x08000000, 320}};
    EXPECT_EQ(load_output(0x040, 160), expected);
    EXPECT_TRUE(mod_calls.empty());
}

TEST_F(EffectsPullTest, OscillatorIsASawtoothFoldedIntoATriangle) {
    // A free address used as a section record holding only the oscillator fields.
    constexpr std::uint32_t d = 0x802E0600;
    struct Case {
        float rsval, rsinc;
        std::int32_t count;
        float after, result;
    };
    // 0.75 + 160/512 = 1.0625 wraps to -0.9375: (0.9375 - 0.5) x 64 = 28.
    for (const Case c : {Case{0.75f, 1.0f / 512, 160, -0.9375f, 28.0f}, Case{-0.5f, 1.0f / 512, 64, -0.375f, -8.0f},
                         Case{0.5f, 1.0f / 512, 256, 1.0f, 32.0f}}) {
        // In the other two cases, -0.5 + 64/512 = -0.375 gives (0.375 - 0.5) x 64 = -8. And 0.5 +
        // 256/512 = 1.0 stays at 1.0, unwrapped, giving (1.0 - 0.5) x 64 = 32.
        SCOPED_TRACE(c.rsval);
        put_f32(d + delay::rsval, c.rsval);
        put_f32(d + delay::rsinc, c.rsinc);
        put_f32(d + delay::rsgain, 64.0f);
        call(game::_doModFunc, {d, c.count});
        EXPECT_EQ(f32_at(d + delay::rsval), c.after);
        EXPECT_EQ(f0(), c.result);
    }
}

TEST_F(EffectsPullTest, LowPassStageLoadsItsCoefficientsAndFiltersInPlace) {
    // A free address used as a low-pass record; its coefficients lie at lp + 8, and fstate points
    // at its filter state.
    constexpr std::uint32_t lp = 0x802E0700;
    put_u16(lp + low_pass::fgain, 0xC000);
    put_u32(lp + low_pass::fstate, 0x802E0780);
    put_u32(lp + low_pass::first, 1);
    call(game::_filterBuffer, {lp, 0x140, 160, commands_at});
    // The buffer command sets input and output to 0x140 for 320 bytes, so the filter works in
    // place.
    const std::vector<Command> expected{
        {0x08000140, 0x01400140}, {0x0B000020, phys(lp + 8)}, {0x0E01C000, phys(0x802E0780)}};
    EXPECT_EQ(commands(commands_at, v0()), expected);
    // The first flag is consumed, so the second call's filter command differs only in that bit:
    // 0x0E00C000 against 0x0E01C000.
    EXPECT_EQ(u32_at(lp + low_pass::first), 0u);
    call(game::_filterBuffer, {lp, 0x140, 160, commands_at});
    EXPECT_EQ(commands(commands_at, v0())[2], (Command{0x0E00C000, phys(0x802E0780)}));
}

}  // namespace
}  // namespace audio_test
