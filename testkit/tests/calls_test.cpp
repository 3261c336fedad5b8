// Calls with the console's ABI: where arguments go, where results come from, and the
// check that a callee leaves the preserved registers alone.

#include <bit>
#include <cstdint>
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "failures.hpp"
#include "game/tables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/overlays.hpp"

namespace {

using testing::HasSubstr;
using vexo::reg::sp;

// Game functions return nothing to the host, so record_arguments leaves what it saw here for the
// test to read after the call.
struct Seen {
    MipsContext ctx;
    std::uint32_t stack_words[3];
};
Seen seen;

VEXO_GAME_FUNCTION_ATTRIBUTES void record_arguments(std::uint8_t* rdram, MipsContext* ctx) {
    seen.ctx = *ctx;
    // The stack pointer is held sign-extended, so only its low 32 bits are the address. The fifth
    // argument onward sits at sp+0x10, above the 16 bytes kept for a0 to a3.
    const auto frame = static_cast<std::uint32_t>(ctx->gpr[sp]);
    for (std::uint32_t i = 0; i < 3; ++i) seen.stack_words[i] = vexo::load_u32(rdram, frame + 0x10 + 4 * i);
}

VEXO_GAME_FUNCTION_ATTRIBUTES void return_results(std::uint8_t*, MipsContext* ctx) {
    // Results are stored the way a 64-bit MIPS register holds a 32-bit value, sign-extended.
    ctx->gpr[vexo::reg::v0] = vexo::sign_extend(0x80000001);
    ctx->gpr[vexo::reg::v1] = vexo::sign_extend(0x12345678);
}

// This leaves the high half zero under a set top bit, so reading v0 must fail.
VEXO_GAME_FUNCTION_ATTRIBUTES void return_unextended(std::uint8_t*, MipsContext* ctx) {
    ctx->gpr[vexo::reg::v0] = 0x80000000u;
}

// The callee returns with sp 0x20 lower, which the check reports as gpr 29.
VEXO_GAME_FUNCTION_ATTRIBUTES void leave_frame_open(std::uint8_t*, MipsContext* ctx) {
    ctx->gpr[sp] -= 0x20;
}

// s0 is gpr 16 and f20 is a preserved FPU register. The two changes give two failures, in that
// order.
VEXO_GAME_FUNCTION_ATTRIBUTES void clobber_s0_and_f20(std::uint8_t*, MipsContext* ctx) {
    ctx->gpr[vexo::reg::s0] = 1;
    ctx->fpr[20] = 1;
}

// The callee changes s0 but restores it from its own frame and pops that frame before returning,
// so every preserved register matches at return.
VEXO_GAME_FUNCTION_ATTRIBUTES void save_and_restore_s0(std::uint8_t* rdram, MipsContext* ctx) {
    ctx->gpr[sp] -= 0x18;
    const auto frame = static_cast<std::uint32_t>(ctx->gpr[sp]);
    vexo::store_u32(rdram, frame + 0x10, static_cast<std::uint32_t>(ctx->gpr[vexo::reg::s0]));
    ctx->gpr[vexo::reg::s0] = 99;
    ctx->gpr[vexo::reg::s0] = vexo::sign_extend(vexo::load_u32(rdram, frame + 0x10));
    ctx->gpr[sp] += 0x18;
}

using CallTest = testkit::GameTest;

TEST_F(CallTest, StartsWithAFreshContextInThe64BitFpuModeAndAStackInRdram) {
    EXPECT_EQ(ctx.fpu_64bit_mode, 1);
    EXPECT_EQ(ctx.odd_fpr_base, reinterpret_cast<std::uint8_t*>(&ctx.fpr[1]));
    EXPECT_EQ(ctx.cop0_status, 0u);
    // This is the 32-bit address 0x80FF0000 in sign-extended form.
    EXPECT_EQ(ctx.gpr[sp], 0xFFFFFFFF80FF0000u);
    for (unsigned r = 0; r < 32; ++r) {
        if (r == sp) continue;
        EXPECT_EQ(ctx.gpr[r], 0u) << "gpr " << r;
    }
    // Writing just below the stack pointer and reading it back shows the memory there can be used.
    put_u32(stack_pointer - 4, 0x11223344);  // the stack is committed
    EXPECT_EQ(u32_at(stack_pointer - 4), 0x11223344u);
}

TEST_F(CallTest, EntersEveryFunctionOfBothSectionsAtItsGameAddress) {
    std::size_t entered = 0;
    for (const vexo::SectionRecord& section : game::sections()) {
        for (std::uint64_t i = 0; i < section.function_count; ++i) {
            const vexo::FunctionRecord& record = section.functions[i];
            // Each section's table entry must be found again by its game address, which is the
            // section's vram plus the function's offset.
            ASSERT_EQ(vexo::overlays::find_function(section.vram + record.offset), record.function)
                << std::hex << section.vram + record.offset;
            ++entered;
        }
    }
    EXPECT_EQ(entered, 3464u + 815u);
    EXPECT_EQ(vexo::overlays::get_section_addresses()[0], 0x00200400u);
    EXPECT_EQ(vexo::overlays::get_section_addresses()[1], 0x00400000u);
}

TEST_F(CallTest, PutsIntegerArgumentsInA0ToA3ThenInStackWordsFrom0x10) {
    // There are seven arguments: four go in a0 to a3, and the remaining three become stack words.
    // Negative values and those with bit 31 set are sign-extended in registers, so -2 becomes
    // 0xFFFFFFFFFFFFFFFE. In a stack word, -7 is stored as 0xFFFFFFF9.
    call(record_arguments, {1, -2, 0x80001234, 0x7FFFFFFF, 5, 0xFFFFFFFF, -7});

    EXPECT_EQ(seen.ctx.gpr[vexo::reg::a0], 1u);
    EXPECT_EQ(seen.ctx.gpr[vexo::reg::a1], 0xFFFFFFFFFFFFFFFEu);
    EXPECT_EQ(seen.ctx.gpr[vexo::reg::a2], 0xFFFFFFFF80001234u);
    EXPECT_EQ(seen.ctx.gpr[vexo::reg::a3], 0x000000007FFFFFFFu);
    EXPECT_EQ(seen.stack_words[0], 5u);
    EXPECT_EQ(seen.stack_words[1], 0xFFFFFFFFu);
    EXPECT_EQ(seen.stack_words[2], 0xFFFFFFF9u);
    // The callee's view of the stack words is the big-endian word order of the console.
    EXPECT_EQ(u8_at(stack_pointer + 0x10 + 3), 5);
}

// In 64-bit FPU mode a single occupies only the low 32 bits of its 64-bit slot.
TEST_F(CallTest, PutsSingleArgumentsInTheLowHalfOfF12AndF14) {
    set_f12(1.5f);
    set_f14(-2.25f);
    call(record_arguments);
    EXPECT_EQ(static_cast<std::uint32_t>(seen.ctx.fpr[12]), std::bit_cast<std::uint32_t>(1.5f));
    EXPECT_EQ(static_cast<std::uint32_t>(seen.ctx.fpr[14]), std::bit_cast<std::uint32_t>(-2.25f));
}

TEST_F(CallTest, PutsDoubleArgumentsInTheWholeSlotsOfF12AndF14) {
    set_d12(3.141592653589793);
    set_d14(-1e300);
    call(record_arguments);
    EXPECT_EQ(seen.ctx.fpr[12], std::bit_cast<std::uint64_t>(3.141592653589793));
    EXPECT_EQ(seen.ctx.fpr[14], std::bit_cast<std::uint64_t>(-1e300));
}

TEST_F(CallTest, ReadsV0V1AndThe64BitPair) {
    call(return_results);
    EXPECT_EQ(v0(), 0x80000001u);
    EXPECT_EQ(v1(), 0x12345678u);
    // The pair puts v0 in the high word and v1 in the low word: 0x80000001 then 0x12345678.
    EXPECT_EQ(v0_v1(), 0x8000000112345678u);
}

// f0 and d0 read the same slot, one at single width and one at double width.
TEST_F(CallTest, ReadsF0AsSingleAndAsDouble) {
    vexo::set_fpr_f32(&ctx, 0, 2.5f);
    EXPECT_EQ(f0(), 2.5f);
    vexo::set_fpr_f64(&ctx, 0, -0.125);
    EXPECT_EQ(d0(), -0.125);
}

TEST_F(CallTest, FailsOnAnIntegerResultThatIsNotSignExtended) {
    call(return_unextended);
    // The failure is raised when the result is read, not when the call is made, so only the read
    // is captured.
    const auto failures = testkit::failures_of([&] { v0(); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("sign-extended"));
}

TEST_F(CallTest, FailsWhenTheCalleeLeavesSpMoved) {
    const auto failures = testkit::failures_of([&] { call(leave_frame_open); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("gpr 29"));
}

TEST_F(CallTest, FailsWhenTheCalleeChangesAnSRegisterOrF20) {
    const auto failures = testkit::failures_of([&] { call(clobber_s0_and_f20); });
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_THAT(failures[0], HasSubstr("gpr 16"));
    EXPECT_THAT(failures[1], HasSubstr("f20"));
}

TEST_F(CallTest, AcceptsACalleeThatSavesAndRestoresInItsOwnFrame) {
    ctx.gpr[vexo::reg::s0] = vexo::sign_extend(0xCAFEF00D);
    EXPECT_TRUE(testkit::failures_of([&] { call(save_and_restore_s0); }).empty());
    EXPECT_EQ(ctx.gpr[vexo::reg::s0], 0xFFFFFFFFCAFEF00Du);
}

TEST_F(CallTest, CallsThroughTheFunctionLookup) {
    // Registering a host function at a game address lets call_at reach it through the same lookup
    // the game's own calls use.
    vexo::overlays::register_function(0x80F10000, return_results);
    call_at(0x80F10000);
    EXPECT_EQ(v0(), 0x80000001u);
}

}  // namespace
