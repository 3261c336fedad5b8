// The small helpers: the random spread of a packed pair, profiling records, the texture
// descriptor copy and the empty routines.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// Tests small game helpers against fixed RAM addresses: a random spread built from a packed pair
// of float halves, profiling records that sample once per frame and smooth with weights from RAM,
// a texture descriptor copy that rearranges fields, and empty routines. Each test puts inputs into
// RAM, calls the routine through GameTest and reads back the results.
constexpr std::uint32_t rand_state = 0x80138650;
constexpr std::uint32_t spread_scale = 0x800FAA88;
constexpr std::uint32_t frame_counter = 0x80104E68;
constexpr std::uint32_t rec = 0x80200000;

// fx_rand_spread takes two floats packed as their top 16 bits, the base in the upper half and the
// range in the lower; 2.5f gives 0x4020.
std::uint32_t upper_half(float f) { return std::bit_cast<std::uint32_t>(f) >> 16; }

using HelpersTest = testkit::GameTest;

TEST_F(HelpersTest, SpreadAddsAScaledRandomFractionToTheBase) {
    // The scale turns the 16-bit random value into a fraction below 1.
    put_f32(spread_scale, 1.0f / 32768.0f);
    put_u32(rand_state, 0x1234);
    // The lower half is 0, a zero range, so the base comes back unchanged and no random number is
    // drawn.
    call(game::fx_rand_spread, {static_cast<std::int64_t>(upper_half(2.5f) << 16)});
    EXPECT_EQ(f0(), 2.5f);
    EXPECT_EQ(u32_at(rand_state), 0x1234u);  // no draw

    put_u32(rand_state, 0);
    // The base is -1.0f and the range 4.0f, so the result is -1 + 22580 * 4 / 32768, about 1.756.
    call(game::fx_rand_spread, {static_cast<std::int64_t>((upper_half(-1.0f) << 16) | upper_half(4.0f))});
    // The next state is 0x58348C2D: r = 0x5834.
    EXPECT_EQ(f0(), -1.0f + (22580.0f * 4.0f) * (1.0f / 32768.0f));
    EXPECT_EQ(u32_at(rand_state), 0x58348C2Du);
}

// prof_init sets the frame stamp at 0x10 to 0xFFFFFFFF and clears the fields at 0x14 and 0x18.
TEST_F(HelpersTest, FrameSampleStampsOncePerFrame) {
    put_f32(0x800FAA78, 0.5f);
    put_f32(0x800FAA7C, 0.25f);
    put_u32(rec + 0x14, 0xAAAA);
    put_u32(rec + 0x18, 0xBBBB);
    call(game::prof_init, {rec});
    EXPECT_EQ(u32_at(rec + 0x10), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(rec + 0x14), 0u);
    EXPECT_EQ(u32_at(rec + 0x18), 0u);

    put_u32(frame_counter, 12);
    put_u32(rec + 0x0C, 46875);  // 1000 microseconds
    put_f32(rec + 0x1C, 100.0f);
    call(game::prof_frame_sample, {rec});
    EXPECT_EQ(u32_at(rec + 0x10), 12u);
    EXPECT_EQ(f32_at(rec + 0x14), 1000.0f);
    // The average at 0x1C mixes the old value and the new sample with the weights at 0x800FAA78
    // and 0x800FAA7C: 50 + 250 = 300.
    EXPECT_EQ(f32_at(rec + 0x1C), 0.5f * 100.0f + 1000.0f * 0.25f);
    EXPECT_EQ(u32_at(rec + 0x0C), 0u);

    put_u32(rec + 0x0C, 93750);
    // The stamp already equals frame 12, so the second sample and the tick counter are left as
    // they were.
    call(game::prof_frame_sample, {rec});  // same frame: nothing changes
    EXPECT_EQ(f32_at(rec + 0x14), 1000.0f);
    EXPECT_EQ(u32_at(rec + 0x0C), 93750u);
}

// prof_sample_add uses its own weights at 0x800FAA70 and 0x800FAA74 and rolls the record over when
// its stamp differs from the frame counter.
TEST_F(HelpersTest, SampleAddAccumulatesAndRollsOverOnANewFrame) {
    put_f32(0x800FAA70, 0.75f);
    put_f32(0x800FAA74, 0.125f);
    put_u32(frame_counter, 0);
    call(game::prof_init, {rec});
    put_f32(rec + 0x24, 80.0f);
    put_f32(rec + 0x28, 40.0f);
    put_u32(rec + 0x18, 6);
    put_u32(rec + 0x04, 0xFFFFFFF0);  // the low words wrap
    put_u32(rec + 0x0C, 0xFFFFFFF0 + 469);
    call(game::prof_sample_add, {rec});  // stamp -1 is not frame 0: roll over first
    // Rolling over stores the weighted mix 30 + 10 = 40 at 0x28, moves the previous total 80 to
    // 0x20 and the previous count 6 to 0x14, then stamps frame 0.
    EXPECT_EQ(f32_at(rec + 0x28), 0.75f * 40.0f + 0.125f * 80.0f);
    EXPECT_EQ(f32_at(rec + 0x20), 80.0f);
    EXPECT_EQ(u32_at(rec + 0x14), 6u);
    EXPECT_EQ(u32_at(rec + 0x10), 0u);
    // The tick difference is taken modulo 2^32, so the wrap still yields 469, and the exact 10.0f
    // shows the quotient 10.005 is truncated before conversion.
    EXPECT_EQ(f32_at(rec + 0x24), 10.0f);  // 469 * 64 / 3000 = 10
    EXPECT_EQ(u32_at(rec + 0x18), 1u);

    // The same 469 ticks add another 10 to the running total and count one more sample.
    call(game::prof_sample_add, {rec});  // frame 0 == stamp 0: accumulate
    EXPECT_EQ(f32_at(rec + 0x24), 20.0f);
    EXPECT_EQ(u32_at(rec + 0x18), 2u);
    EXPECT_EQ(f32_at(rec + 0x20), 80.0f);
}

// With word 0 at 0xFFFFFFFF the copy moves word 1 to the front and zeroes dst + 8; otherwise it
// passes word 0 to tex_helper_a.
TEST_F(HelpersTest, DescriptorCopyRearrangesTheFields) {
    constexpr std::uint32_t src = 0x80200100;
    constexpr std::uint32_t dst = 0x80200200;
    put_u32(src + 0x00, 0xFFFFFFFF);
    put_u32(src + 0x04, 0x00001240);  // bit 0x40 set
    put_u16(src + 0x08, 0x0031);
    put_u8(src + 0x0A, 0x7E);
    put_u32(src + 0x0C, 0x11223344);
    put_u32(src + 0x10, 0x55667788);
    put_u16(src + 0x14, 0x99AA);
    put_u16(src + 0x16, 0xBBCC);
    // dst + 8 is preset so the zeroing done on this path is visible.
    put_u32(dst + 0x08, 0xDEADBEEF);
    call(game::tex_desc_copy, {dst, src});
    EXPECT_EQ(u32_at(dst), 0x1240u);
    EXPECT_EQ(u16_at(dst + 4), 0x63u);  // 2 * 0x31 + 1
    EXPECT_EQ(u8_at(dst + 6), 0x7Eu);
    EXPECT_EQ(u32_at(dst + 0x08), 0u);
    EXPECT_EQ(u32_at(dst + 0x10), 0x11223344u);
    EXPECT_EQ(u32_at(dst + 0x14), 0x55667788u);
    EXPECT_EQ(u16_at(dst + 0x18), 0x99AAu);
    EXPECT_EQ(u16_at(dst + 0x1A), 0xBBCCu);

    std::uint32_t helper_out = 0;
    std::uint32_t helper_index = 0;
    // The helper is faked to record the output address and index it is given.
    fake(game::tex_helper_a, [&](std::uint8_t*, MipsContext* ctx) {
        helper_out = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0]);
        helper_index = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a1]);
    });
    put_u32(src + 0x00, 5);
    put_u32(src + 0x04, 0);
    call(game::tex_desc_copy, {dst, src});
    EXPECT_EQ(helper_out, dst + 8);
    EXPECT_EQ(helper_index, 5u);
    // Bit 0x40 of word 1 is now clear, so the halfword is 2 * 0x31 with no added 1.
    EXPECT_EQ(u16_at(dst + 4), 0x62u);
}

// util_return_zero must overwrite v0, while the three stubs must leave the preset 5 in place.
TEST_F(HelpersTest, EmptyRoutinesLeaveEverythingAndTheConstantIsZero) {
    ctx.gpr[vexo::reg::v0] = 5;
    call(game::util_return_zero);
    EXPECT_EQ(v0(), 0u);
    for (MipsFunction f : {game::util_stub_a, game::util_stub_b, game::util_stub_c}) {
        ctx.gpr[vexo::reg::v0] = 5;
        call(f);
        EXPECT_EQ(v0(), 5u);
    }
}

}  // namespace
