// Fakes: reached by direct native calls and through the function lookup, and put back
// byte for byte.

#include <array>
#include <cstdint>
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "failures.hpp"
#include "game/tables.hpp"
#include "testkit/game_test.hpp"
#include "vexo/game_function.hpp"
#include "vexo/overlays.hpp"
#include "vexo/runtime.hpp"

namespace {

// This is the index of the return-value register that every function below writes or checks.
constexpr unsigned v0_reg = vexo::reg::v0;

VEXO_GAME_FUNCTION_ATTRIBUTES void original_callee(std::uint8_t*, MipsContext* ctx) {
    ctx->gpr[v0_reg] = 1;
}

// Calls the callee directly, as translated code calls a known address.
VEXO_GAME_FUNCTION_ATTRIBUTES void direct_caller(std::uint8_t* rdram, MipsContext* ctx) {
    original_callee(rdram, ctx);
    // The caller's result is the callee's v0 plus 10: 11 when unfaked, 110 under the fake
    // returning 100, and 210 under the one returning 200.
    ctx->gpr[v0_reg] += 10;
}

using EntryBytes = std::array<std::uint8_t, 16>;

// This copies the first 16 bytes of the function's native code. Faking patches the entry itself,
// which is how a direct call that never goes through the lookup still reaches the fake, and
// restoring must put these exact bytes back.
EntryBytes entry_bytes(MipsFunction function) {
    EntryBytes bytes;
    std::memcpy(bytes.data(), reinterpret_cast<const void*>(function), bytes.size());
    return bytes;
}

void return_100(std::uint8_t*, MipsContext* ctx) { ctx->gpr[v0_reg] = 100; }

using FakeTest = testkit::GameTest;

TEST_F(FakeTest, ReachesTheFakeThroughADirectCallAndRestoresTheEntryByteForByte) {
    const EntryBytes before = entry_bytes(original_callee);
    fake(original_callee, return_100);
    EXPECT_NE(entry_bytes(original_callee), before);

    call(direct_caller);
    EXPECT_EQ(v0(), 110u);

    restore_fakes();
    EXPECT_EQ(entry_bytes(original_callee), before);
    call(direct_caller);
    EXPECT_EQ(v0(), 11u);
}

TEST_F(FakeTest, ReplacesARegisteredGameFunctionForDirectCallsAndLookupsAlike) {
    const vexo::SectionRecord& section = game::sections()[0];
    // The game address of the first registered function is its section's vram plus the function's
    // offset.
    const std::uint32_t addr = section.vram + section.functions[0].offset;
    const MipsFunction native = section.functions[0].function;
    const EntryBytes before = entry_bytes(native);

    std::uint8_t* seen_rdram = nullptr;
    MipsContext* seen_ctx = nullptr;
    fake_at(addr, [&](std::uint8_t* r, MipsContext* c) {
        seen_rdram = r;
        seen_ctx = c;
        // The fake adds 7 instead of setting a value, so the two calls below take v0 from 0 to 14
        // only if both reach the fake. It also records the fixture's own rdram and ctx.
        c->gpr[v0_reg] += 7;
    });

    // The lookup still returns the native function, so the call by address reaches the fake
    // through the patched entry and not through a changed table.
    EXPECT_EQ(vexo::lookup_function(addr), native);
    call_at(addr);
    call(native);
    EXPECT_EQ(v0(), 14u);
    EXPECT_EQ(seen_rdram, rdram);
    EXPECT_EQ(seen_ctx, &ctx);

    restore_fakes();
    EXPECT_EQ(entry_bytes(native), before);
}

TEST_F(FakeTest, RegistersATrampolineWhereNoFunctionIsRegistered) {
    // No function is registered at this address, as the next line asserts, so fake_at has to
    // register a trampoline of its own.
    constexpr std::uint32_t addr = 0x80F20000;
    ASSERT_EQ(vexo::overlays::find_function(addr), nullptr);
    fake_at(addr, return_100);

    call_at(addr);
    EXPECT_EQ(v0(), 100u);

    restore_fakes();
    // Once the fakes are restored, calling the trampoline reports exactly one failure that names
    // the removal.
    const auto failures = testkit::failures_of([&] { call_at(addr); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], testing::HasSubstr("after it was removed"));
}

TEST_F(FakeTest, TheLatestFakeOfAFunctionWinsAndRestoringUndoesBoth) {
    const EntryBytes before = entry_bytes(original_callee);
    fake(original_callee, return_100);
    // The second fake overrides the first one: 200 plus the caller's 10.
    fake(original_callee, [](std::uint8_t*, MipsContext* c) { c->gpr[v0_reg] = 200; });

    call(direct_caller);
    EXPECT_EQ(v0(), 210u);

    restore_fakes();
    EXPECT_EQ(entry_bytes(original_callee), before);
}

TEST_F(FakeTest, TearDownRestoresWhatTheTestLeftFaked) {
    const EntryBytes before = entry_bytes(original_callee);
    fake(original_callee, return_100);
    // TearDown is called directly to show that it restores leftover fakes without any
    // restore_fakes call.
    TearDown();
    EXPECT_EQ(entry_bytes(original_callee), before);
}

}  // namespace
