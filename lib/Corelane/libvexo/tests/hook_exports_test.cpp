/*
 * Checks the exports that let a hook read the return registers of the point it hooks. call_in_hook
 * installs a probe hook that overwrites v0, v1 and f0 before calling one export, so whatever the
 * export leaves can only come from the registers saved when the slot ran, not from the hook's own
 * context. Each case sets ctx up as the hook point, runs slot 0 and inspects the context the hook
 * ended with. SetUp clears the global hooks and probes and puts ctx in the 64-bit FPU mode, which
 * the 32-bit case undoes with a fresh reset.
 */
#include <bit>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "hook_probe.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/hooks.hpp"
#include "vexo/overlays.hpp"
#include "vexo/runtime.hpp"

namespace {

namespace hooks = vexo::hooks;
using vexo::reg::v0;
using vexo::reg::v1;

class HookExportsTest : public testkit::RdramTest {
protected:
    void SetUp() override {
        RdramTest::SetUp();
        hooks::clear_hooks();
        hook_probe::reset();
        vexo::reset_context(ctx);
        vexo::set_fpu_64bit_mode(&ctx);
    }

    // Runs `export_function` inside a hook on a context whose return registers hold
    // the given values; the hook first clobbers them, so only the saved ones can show.
    MipsContext call_in_hook(MipsFunction export_function) {
        hooks::resize_hook_slots(1);
        MipsContext result{};
        // The body captures result by reference and copies the hook context into it while that
        // context still exists.
        hook_probe::set(0, [&](std::uint8_t* rdram, MipsContext* hook_ctx) {
            hook_ctx->gpr[v0] = 0x5555;
            hook_ctx->gpr[v1] = 0x6666;
            hook_ctx->fpr[0] = 0x7777777788888888u;
            export_function(rdram, hook_ctx);
            result = *hook_ctx;
        });
        hooks::add_hook(0, 0, hook_probe::function(0));
        run_hook(rdram, &ctx, 0);
        // Cleared at once so a later call_in_hook in the same case can install slot 0 afresh.
        hooks::clear_hooks();
        return result;
    }

    MipsContext ctx{};
};

struct IntegerCase {
    const char* name;
    MipsFunction function;
    std::uint64_t v0;
};

TEST_F(HookExportsTest, IntegerReturnsAreReadFromTheHookPointsRegisters) {
    // Each width takes the low bits of the saved v0, 0x8281 for halfwords and 0x81 for bytes;
    // signed ones sign-extend to 64 bits, so s8 gives -127 while u8 gives 129.
    ctx.gpr[v0] = 0xFFFFFFFF89AB8281u;
    const IntegerCase cases[] = {
        {"s32", vexo::vexohook_get_return_s32, 0xFFFFFFFF89AB8281u},
        {"u32", vexo::vexohook_get_return_u32, 0xFFFFFFFF89AB8281u},
        {"ptr", vexo::vexohook_get_return_ptr, 0xFFFFFFFF89AB8281u},
        {"s16", vexo::vexohook_get_return_s16, 0xFFFFFFFFFFFF8281u},
        {"u16", vexo::vexohook_get_return_u16, 0x8281u},
        {"s8", vexo::vexohook_get_return_s8, static_cast<std::uint64_t>(-127)},
        {"u8", vexo::vexohook_get_return_u8, 129u},
    };
    for (const IntegerCase& c : cases) {
        const MipsContext result = call_in_hook(c.function);
        EXPECT_EQ(result.gpr[v0], c.v0) << c.name;
        // v1 keeps the hook's 0x6666, so the integer exports write only v0.
        EXPECT_EQ(result.gpr[v1], 0x6666u) << c.name;
    }
}

TEST_F(HookExportsTest, SixtyFourBitReturnsSignExtendBothHalves) {
    ctx.gpr[v0] = 0x0000000080000001u;  // the low words count, whatever the upper bits
    ctx.gpr[v1] = 0x12345678u;
    for (const MipsFunction function : {vexo::vexohook_get_return_s64, vexo::vexohook_get_return_u64}) {
        const MipsContext result = call_in_hook(function);
        // Both exports give v0 as the sign-extended low word of the saved v0, 0x80000001 becoming
        // 0xFFFFFFFF80000001, and v1 as the sign-extended low word of the saved v1.
        EXPECT_EQ(result.gpr[v0], 0xFFFFFFFF80000001u);
        EXPECT_EQ(result.gpr[v1], 0x12345678u);
    }
}

TEST_F(HookExportsTest, FloatReturnReplacesOnlyTheLowWordOfF0) {
    // The saved upper half is 0xAAAAAAAA and the hook's is 0x77777777; the result keeps the hook's
    // upper half and takes only the saved single.
    ctx.fpr[0] = 0xAAAAAAAA00000000u | std::bit_cast<std::uint32_t>(1.5f);
    const MipsContext result = call_in_hook(vexo::vexohook_get_return_float);
    EXPECT_EQ(result.fpr[0], 0x7777777700000000u | std::bit_cast<std::uint32_t>(1.5f));
}

TEST_F(HookExportsTest, DoubleReturnCopiesTheWholeF0Register) {
    vexo::set_fpr_f64(&ctx, 0, -2.25);
    const MipsContext result = call_in_hook(vexo::vexohook_get_return_double);
    EXPECT_EQ(vexo::fpr_f64(&result, 0), -2.25);
}

// In the 32-bit FPU mode a double lives in the f0/f1 pair; both halves come back.
TEST_F(HookExportsTest, DoubleReturnInThe32BitModeKeepsThePair) {
    // A fresh reset returns to the 32-bit mode, where register 1 is the upper half of fpr[0].
    vexo::reset_context(ctx);
    vexo::set_fpr_u32(&ctx, 0, 0x9ABCDEF0);
    vexo::set_fpr_u32(&ctx, 1, 0x12345678);
    const MipsContext result = call_in_hook(vexo::vexohook_get_return_double);
    MipsContext copy = result;
    // The copy's odd_fpr_base still points into the hook's context; rebased onto its own fpr[0]
    // plus 4, it reads f1 from the copy.
    copy.odd_fpr_base = reinterpret_cast<std::uint8_t*>(&copy.fpr[0]) + 4;
    EXPECT_EQ(vexo::fpr_u32(&copy, 0), 0x9ABCDEF0u);
    EXPECT_EQ(vexo::fpr_u32(&copy, 1), 0x12345678u);
}

// An inner hook slot reached from a hook has its own saved registers; once it returns,
// the outer hook sees its own again.
TEST_F(HookExportsTest, NestedSlotsEachSeeTheirOwnHookPoint) {
    hooks::resize_hook_slots(2);
    std::uint64_t inner_seen = 0;
    std::uint64_t outer_seen_after = 0;
    // The outer hook changes v0 to 200 before entering slot 1, so the inner hook's saved registers
    // hold 200 while the outer's still hold 100.
    hook_probe::set(0, [&](std::uint8_t* rdram, MipsContext* hook_ctx) {
        hook_ctx->gpr[v0] = 200;
        run_hook(rdram, hook_ctx, 1);
        vexo::vexohook_get_return_s32(rdram, hook_ctx);
        outer_seen_after = hook_ctx->gpr[v0];
    });
    hook_probe::set(1, [&](std::uint8_t* rdram, MipsContext* hook_ctx) {
        hook_ctx->gpr[v0] = 300;
        vexo::vexohook_get_return_s32(rdram, hook_ctx);
        inner_seen = hook_ctx->gpr[v0];
    });
    hooks::add_hook(0, 0, hook_probe::function(0));
    hooks::add_hook(1, 0, hook_probe::function(1));

    ctx.gpr[v0] = 100;
    run_hook(rdram, &ctx, 0);
    EXPECT_EQ(inner_seen, 200u);
    EXPECT_EQ(outer_seen_after, 100u);
    // The caller's context keeps 100, since a hook's register changes do not reach the hook point.
    EXPECT_EQ(ctx.gpr[v0], 100u);
}

TEST_F(HookExportsTest, AThreadThatRanNoHookReadsZeros) {
    ctx.gpr[v0] = 55;
    ctx.gpr[v1] = 66;
    vexo::set_fpr_f64(&ctx, 0, 4.0);
    // The new thread ran no hook, and the test expects it to read zeros rather than anything saved
    // on the main thread.
    std::thread([this] {
        vexo::vexohook_get_return_s32(rdram, &ctx);
        vexo::vexohook_get_return_u64(rdram, &ctx);
        vexo::vexohook_get_return_double(rdram, &ctx);
    }).join();
    EXPECT_EQ(ctx.gpr[v0], 0u);
    EXPECT_EQ(ctx.gpr[v1], 0u);
    EXPECT_EQ(vexo::fpr_f64(&ctx, 0), 0.0);
}

TEST_F(HookExportsTest, ExportsAreRegisteredByName) {
    // Clearing registrations first means the lookups find only what register_hook_exports added.
    vexo::overlays::reset_registrations();
    vexo::register_hook_exports();
    const std::pair<const char*, MipsFunction> expected[] = {
        {"vexohook_get_return_s32", vexo::vexohook_get_return_s32},
        {"vexohook_get_return_u32", vexo::vexohook_get_return_u32},
        {"vexohook_get_return_ptr", vexo::vexohook_get_return_ptr},
        {"vexohook_get_return_s16", vexo::vexohook_get_return_s16},
        {"vexohook_get_return_u16", vexo::vexohook_get_return_u16},
        {"vexohook_get_return_s8", vexo::vexohook_get_return_s8},
        {"vexohook_get_return_u8", vexo::vexohook_get_return_u8},
        {"vexohook_get_return_s64", vexo::vexohook_get_return_s64},
        {"vexohook_get_return_u64", vexo::vexohook_get_return_u64},
        {"vexohook_get_return_float", vexo::vexohook_get_return_float},
        {"vexohook_get_return_double", vexo::vexohook_get_return_double},
    };
    for (const auto& [name, function] : expected) {
        EXPECT_EQ(vexo::overlays::find_base_export(name), function) << name;
    }
}

}  // namespace
