/*
 * Tests the hook slot table: sizing and clearing, the fatal error for a slot past its end, the
 * order hooks run in, and that a hook's register changes never reach the hook point. SetUp clears
 * the global hooks and probes and gives every register but r0 and every FPU register a distinct
 * value, so a byte-for-byte compare catches any change. add binds a slot and mod index to one of
 * the four probe functions.
 */
#include <cstring>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "hook_probe.hpp"
#include "testkit/child_process.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/hooks.hpp"
#include "vexo/memory.hpp"

namespace {

namespace hooks = vexo::hooks;
using vexo::reg::v0;

class HooksTest : public testkit::RdramTest {
protected:
    void SetUp() override {
        RdramTest::SetUp();
        hooks::clear_hooks();
        hook_probe::reset();
        vexo::reset_context(ctx);
        for (unsigned r = 1; r < 32; ++r) ctx.gpr[r] = 0x1000 + r;
        for (unsigned f = 0; f < 32; ++f) ctx.fpr[f] = 0x3FF0000000000000u + f;
    }

    void add(std::uint64_t slot, std::uint64_t mod_index, int probe) {
        hooks::add_hook(slot, mod_index, hook_probe::function(probe));
    }

    MipsContext ctx{};
};

TEST_F(HooksTest, ASlotPastTheTableEndsTheProgram) {
    hooks::resize_hook_slots(5);
    // Runs in a child because the error ends the process; slot 5 is past a 5-slot table, whose
    // slots are 0 to 4.
    const testkit::ChildResult result = testkit::run_in_child([&] { run_hook(rdram, &ctx, 5); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "Hook slot 5 triggered, but only 5 hook slots have been registered!\n");
    EXPECT_NE(result.err.find("Encountered an error with loaded mods: hook slot out of bounds"), std::string::npos);
    EXPECT_NE(result.err.find("Function run_hook, at file libvexo/src/mod_hooks:34"), std::string::npos);
}

TEST_F(HooksTest, AfterClearingEverySlotIsPastTheTable) {
    hooks::resize_hook_slots(3);
    add(0, 0, 0);
    // clear_hooks drops the slots themselves, not only their hooks, so slot 0 is out of range
    // afterwards.
    hooks::clear_hooks();
    EXPECT_EQ(hooks::hook_slot_count(), 0u);
    const testkit::ChildResult result = testkit::run_in_child([&] { run_hook(rdram, &ctx, 0); });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "Hook slot 0 triggered, but only 0 hook slots have been registered!\n");
}

TEST_F(HooksTest, ResizingKeepsExistingSlotsAndAddsEmptyOnes) {
    hooks::resize_hook_slots(1);
    int runs = 0;
    hook_probe::set(0, [&](std::uint8_t*, MipsContext*) { ++runs; });
    add(0, 0, 0);
    hooks::set_hook_slot_flag(0, 1);
    // Growing keeps slot 0's hook and flag while slot 2 is new and empty, so only the first run
    // counts.
    hooks::resize_hook_slots(3);
    run_hook(rdram, &ctx, 0);
    run_hook(rdram, &ctx, 2);
    EXPECT_EQ(runs, 1);
    hooks::resize_hook_slots(1);
    EXPECT_EQ(hooks::hook_slot_count(), 1u);
}

TEST_F(HooksTest, ASlotWithoutHooksChangesNothing) {
    hooks::resize_hook_slots(2);
    const MipsContext before = ctx;
    run_hook(rdram, &ctx, 1);
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof(ctx)), 0);
}

// Hooks act through memory only: every hook starts from the registers of the hook point,
// and the hooked function continues with exactly those registers.
TEST_F(HooksTest, EveryHookStartsFromAndLeavesTheRegistersOfTheHookPoint) {
    hooks::resize_hook_slots(1);
    // Hook 0 changes v0, sp and f20 and writes memory; hook 1 runs after it yet still sees v0 = 3,
    // and the context afterwards equals the one before, so only the memory write survives.
    ctx.gpr[v0] = 3;
    const MipsContext before = ctx;
    hook_probe::set(0, [](std::uint8_t* rdram, MipsContext* hook_ctx) {
        hook_ctx->gpr[v0] = 7;
        hook_ctx->gpr[vexo::reg::sp] = 0;
        hook_ctx->fpr[20] = 0;
        vexo::store_u32(rdram, 0x80300000, 0xCAFE);
    });
    std::uint64_t seen_by_second = 0;
    hook_probe::set(1, [&](std::uint8_t*, MipsContext* hook_ctx) { seen_by_second = hook_ctx->gpr[v0]; });
    add(0, 0, 0);
    add(0, 1, 1);

    run_hook(rdram, &ctx, 0);
    EXPECT_EQ(seen_by_second, 3u);
    EXPECT_EQ(std::memcmp(&before, &ctx, sizeof(ctx)), 0);
    EXPECT_EQ(u32_at(0x80300000), 0xCAFEu);
}

TEST_F(HooksTest, HooksRunByTheLoadOrderOfTheirModsAsTheSlotFlagSays) {
    constexpr std::uint64_t no_position = ~std::uint64_t{0};
    // The sort maps mod 9 to the largest position, so it runs last on slot 0, which keeps the
    // default order, and first on slot 1, whose flag 1 reverses it.
    constexpr std::uint64_t mod_without_position = 9;
    std::vector<int> ran;
    for (int probe = 0; probe < 4; ++probe) {
        hook_probe::set(probe, [&ran, probe](std::uint8_t*, MipsContext*) { ran.push_back(probe); });
    }
    hooks::resize_hook_slots(2);
    hooks::set_hook_slot_flag(1, 1);
    for (std::uint64_t slot = 0; slot < 2; ++slot) {
        // Added out of order so the run order comes only from the sort; each probe number equals
        // its mod's position.
        add(slot, mod_without_position, 3);
        add(slot, 2, 2);
        add(slot, 0, 0);
        add(slot, 1, 1);
    }
    hooks::sort_hooks_by_position([](std::uint64_t mod) { return mod == mod_without_position ? no_position : mod; });

    run_hook(rdram, &ctx, 0);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));
    ran.clear();
    run_hook(rdram, &ctx, 1);
    EXPECT_EQ(ran, (std::vector<int>{3, 2, 1, 0}));
}

// The standard library keeps a one-function holder from ever becoming empty, so a failure
// inside a hook stands in for the empty-holder error here.
TEST_F(HooksTest, AHookThatThrowsLeavesNoSavedContextBehind) {
    hooks::resize_hook_slots(1);
    hook_probe::set(0, [](std::uint8_t*, MipsContext*) { throw std::bad_variant_access(); });
    add(0, 0, 0);
    // The value 42 is saved when the slot runs; the test expects the saved context cleared again
    // when the hook throws.
    ctx.gpr[v0] = 42;
    EXPECT_THROW(run_hook(rdram, &ctx, 0), std::bad_variant_access);
    EXPECT_EQ(hooks::saved_hook_context().gpr[v0], 0u);
}

}  // namespace
