// The mod system redirects a game function by writing `movabs rax, target; jmp rax` over
// its entry. Every caller must then reach the target with its own state intact, which
// holds only while callers depend on nothing but the callee's entry.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "game/functions.hpp"
#include "overlay_setup.hpp"
#include "vexo/function_patch.hpp"
#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace redirect_test {

using vexo::reg::a0;
using vexo::reg::a1;
using vexo::reg::s0;
using vexo::reg::s1;
using vexo::reg::sp;
using vexo::reg::v0;
using vexo::reg::v1;

int replacement_calls = 0;

// Destroys every host register a callee may clobber, so a caller that kept a value in one
// across the call loses it.
void clobber_caller_saved_registers() {
    asm volatile(
        "movabs $0x5A5A5A5A5A5A5A5A, %%rcx\n\t"
        "mov %%rcx, %%rdx\n\t"
        "mov %%rcx, %%rsi\n\t"
        "mov %%rcx, %%rdi\n\t"
        "mov %%rcx, %%r8\n\t"
        "mov %%rcx, %%r9\n\t"
        "mov %%rcx, %%r10\n\t"
        "mov %%rcx, %%r11\n\t"
        "pcmpeqd %%xmm0, %%xmm0\n\t"
        "pcmpeqd %%xmm1, %%xmm1\n\t"
        "pcmpeqd %%xmm2, %%xmm2\n\t"
        "pcmpeqd %%xmm3, %%xmm3\n\t"
        "pcmpeqd %%xmm4, %%xmm4\n\t"
        "pcmpeqd %%xmm5, %%xmm5\n\t"
        "pcmpeqd %%xmm6, %%xmm6\n\t"
        "pcmpeqd %%xmm7, %%xmm7\n\t"
        "pcmpeqd %%xmm8, %%xmm8\n\t"
        "pcmpeqd %%xmm9, %%xmm9\n\t"
        "pcmpeqd %%xmm10, %%xmm10\n\t"
        "pcmpeqd %%xmm11, %%xmm11\n\t"
        "pcmpeqd %%xmm12, %%xmm12\n\t"
        "pcmpeqd %%xmm13, %%xmm13\n\t"
        "pcmpeqd %%xmm14, %%xmm14\n\t"
        "pcmpeqd %%xmm15, %%xmm15"
        :
        :
        : "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5",
          "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
}

// v0 = a0 + 1. Small enough that a compiler free to look at it would inline it or keep
// the caller's values in registers it does not touch.
GAME_FUNCTION(leaf) {
    ctx->gpr[v0] = vexo::sign_extend(static_cast<std::uint32_t>(ctx->gpr[a0]) + 1);
}

// v0 = 100 * a0, with a frame of its own, the s-registers in use and every
// caller-saved host register destroyed.
GAME_FUNCTION(replacement) {
    const std::uint32_t frame = static_cast<std::uint32_t>(ctx->gpr[sp]) - 0x18;
    ctx->gpr[sp] = vexo::sign_extend(frame);
    vexo::store_u64(rdram, frame + 0x08, ctx->gpr[s0]);
    vexo::store_u64(rdram, frame + 0x10, ctx->gpr[s1]);
    ctx->gpr[s0] = 0xDEAD0000;
    ctx->gpr[s1] = ctx->gpr[a0] * 100;
    clobber_caller_saved_registers();
    ++replacement_calls;
    ctx->gpr[v0] = vexo::sign_extend(static_cast<std::uint32_t>(ctx->gpr[s1]));
    ctx->gpr[s1] = vexo::load_u64(rdram, frame + 0x10);
    ctx->gpr[s0] = vexo::load_u64(rdram, frame + 0x08);
    ctx->gpr[sp] = vexo::sign_extend(frame + 0x18);
}

// Calls `leaf` directly for a0 and for a1 and returns the sum of the results in v0; v1
// gets a mix of eight host values computed before the calls and needed after them, more
// than the host has callee-saved registers.
GAME_FUNCTION(caller) {
    const std::uint32_t frame = static_cast<std::uint32_t>(ctx->gpr[sp]) - 0x20;
    ctx->gpr[sp] = vexo::sign_extend(frame);
    vexo::store_u64(rdram, frame + 0x10, ctx->gpr[s0]);
    vexo::store_u64(rdram, frame + 0x18, ctx->gpr[s1]);

    std::uint64_t live[8];
    for (int i = 0; i < 8; ++i) live[i] = (ctx->gpr[a0] + 0x9E3779B97F4A7C15u * (i + 1)) ^ (ctx->gpr[a1] << i);
    ctx->gpr[s0] = ctx->gpr[a0];
    ctx->gpr[s1] = ctx->gpr[a1];

    leaf(rdram, ctx);
    const std::uint64_t first = ctx->gpr[v0];
    ctx->gpr[a0] = ctx->gpr[s1];
    leaf(rdram, ctx);
    ctx->gpr[v0] = vexo::sign_extend(static_cast<std::uint32_t>(first + ctx->gpr[v0]));

    std::uint64_t mix = 0;
    for (int i = 0; i < 8; ++i) mix = mix * 31 + live[i];
    ctx->gpr[v1] = mix;

    ctx->gpr[s1] = vexo::load_u64(rdram, frame + 0x18);
    ctx->gpr[s0] = vexo::load_u64(rdram, frame + 0x10);
    ctx->gpr[sp] = vexo::sign_extend(frame + 0x20);
}

std::uint32_t status_spy_a0 = 0;

GAME_FUNCTION(status_spy) {
    status_spy_a0 = static_cast<std::uint32_t>(ctx->gpr[a0]);
}

GAME_FUNCTION(call_set_status) {
    game::picmd_set_status(rdram, ctx);
}

}  // namespace redirect_test

namespace {

constexpr std::uint64_t stack_top = 0xFFFFFFFF80100000;
constexpr std::uint64_t s0_value = 0x1122334455667788;
constexpr std::uint64_t s1_value = 0xFFFFFFFF8899AABB;

std::uint64_t expected_mix(std::uint64_t a0, std::uint64_t a1) {
    std::uint64_t mix = 0;
    for (int i = 0; i < 8; ++i) mix = mix * 31 + ((a0 + 0x9E3779B97F4A7C15u * (i + 1)) ^ (a1 << i));
    return mix;
}

std::array<std::uint8_t, vexo::redirect_size> entry_bytes(const void* function) {
    std::array<std::uint8_t, vexo::redirect_size> bytes;
    std::memcpy(bytes.data(), function, bytes.size());
    return bytes;
}

class Redirect : public testing::Test {
protected:
    void SetUp() override {
        rdram = vexo::reserve_rdram();
        ASSERT_NE(rdram, nullptr);
        vexo::reset_context(ctx);
        ctx.gpr[vexo::reg::sp] = stack_top;
    }
    void TearDown() override { vexo::release_rdram(rdram); }

    // Runs `caller` with the given arguments and checks what the caller must leave as it
    // found it. Returns v0.
    std::uint64_t run_caller(std::uint64_t a0, std::uint64_t a1) {
        ctx.gpr[vexo::reg::a0] = a0;
        ctx.gpr[vexo::reg::a1] = a1;
        ctx.gpr[vexo::reg::s0] = s0_value;
        ctx.gpr[vexo::reg::s1] = s1_value;
        redirect_test::caller(rdram, &ctx);
        EXPECT_EQ(ctx.gpr[vexo::reg::sp], stack_top);
        EXPECT_EQ(ctx.gpr[vexo::reg::s0], s0_value);
        EXPECT_EQ(ctx.gpr[vexo::reg::s1], s1_value);
        EXPECT_EQ(ctx.gpr[vexo::reg::v1], expected_mix(a0, a1));
        return ctx.gpr[vexo::reg::v0];
    }

    std::uint8_t* rdram = nullptr;
    MipsContext ctx;
};

TEST_F(Redirect, DirectCallReachesTheTargetUntilRestored) {
    void* leaf = reinterpret_cast<void*>(&redirect_test::leaf);
    const auto original = entry_bytes(leaf);
    EXPECT_EQ(run_caller(5, 7), 6u + 8u);

    const vexo::SavedEntry saved =
        vexo::redirect_function(leaf, reinterpret_cast<const void*>(&redirect_test::replacement));
    ASSERT_EQ(saved.function, leaf);
    EXPECT_EQ(saved.bytes, original);
    EXPECT_EQ(run_caller(5, 7), 500u + 700u);
    EXPECT_EQ(redirect_test::replacement_calls, 2);

    ASSERT_TRUE(vexo::restore_function(saved));
    EXPECT_EQ(entry_bytes(leaf), original);
    EXPECT_EQ(run_caller(5, 7), 6u + 8u);
    EXPECT_EQ(redirect_test::replacement_calls, 2);
}

TEST_F(Redirect, TableFunctionIsRedirectedForDirectAndLookedUpCalls) {
    load_game_section_0();
    void* set_status = reinterpret_cast<void*>(&game::picmd_set_status);
    const auto original = entry_bytes(set_status);
    const vexo::SavedEntry saved =
        vexo::redirect_function(set_status, reinterpret_cast<const void*>(&redirect_test::status_spy));
    ASSERT_EQ(saved.function, set_status);

    ctx.gpr[vexo::reg::a0] = 0x24000000;
    redirect_test::call_set_status(rdram, &ctx);
    EXPECT_EQ(redirect_test::status_spy_a0, 0x24000000u);

    ctx.gpr[vexo::reg::a0] = 0x24000001;
    vexo::lookup_function(0x002023D0)(rdram, &ctx);
    EXPECT_EQ(redirect_test::status_spy_a0, 0x24000001u);
    EXPECT_EQ(ctx.cop0_status, 0u) << "the original ran";

    ASSERT_TRUE(vexo::restore_function(saved));
    EXPECT_EQ(entry_bytes(set_status), original);
    redirect_test::call_set_status(rdram, &ctx);
    EXPECT_EQ(ctx.cop0_status, 0x24000001u);
    EXPECT_EQ(ctx.fpu_64bit_mode, 1);
}

}  // namespace
