/*
 * Tests a native stub that turns a handler and a 64-bit argument into a MipsFunction entry. A
 * noinline handler records what it receives in the global seen, and a noinline caller calls the
 * entry and reads back the handler's return address. The first test checks that the rdram pointer,
 * context and argument arrive unchanged and that the handler returns into the caller rather than
 * into the stub. The second runs in a child process with no address space and expects the stub to
 * report that it is not ready.
 */
#include "mipsweave/native_stub.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "testkit/child_process.hpp"

namespace {

// Filled by record_call on every call, then read back by call_through and the assertions.
struct SeenCall {
    std::uint8_t* rdram = nullptr;
    MipsContext* ctx = nullptr;
    std::uint64_t argument = 0;
    void* return_address = nullptr;
};
SeenCall seen;

// noinline keeps this a real function, so __builtin_return_address(0) gives the address its own
// caller resumes at.
__attribute__((noinline)) void record_call(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t argument) {
    seen = {rdram, ctx, argument, __builtin_return_address(0)};
}

// Calls the entry and gives the address the call returns to.
__attribute__((noinline)) void* call_through(MipsFunction entry, std::uint8_t* rdram, MipsContext* ctx) {
    entry(rdram, ctx);
    return seen.return_address;
}

TEST(NativeStub, ForwardsItsArgumentsAndReturnsStraightToTheCaller) {
    Mipsweave::NativeStub stub(&record_call, 0x0000000500000007ull);
    ASSERT_TRUE(stub.ready());
    std::uint8_t rdram_marker = 0;
    MipsContext ctx{};
    void* returned_to = call_through(stub.entry, &rdram_marker, &ctx);
    EXPECT_EQ(seen.rdram, &rdram_marker);
    EXPECT_EQ(seen.ctx, &ctx);
    EXPECT_EQ(seen.argument, 0x0000000500000007ull);
    // The handler's return address lies in call_through, not in the stub.
    const auto stub_begin = reinterpret_cast<std::uintptr_t>(stub.code);
    const auto return_address = reinterpret_cast<std::uintptr_t>(returned_to);
    // Treats the stub's code as spanning at most 4096 bytes from stub.code.
    EXPECT_FALSE(return_address >= stub_begin && return_address < stub_begin + 4096);
    const auto caller = reinterpret_cast<std::uintptr_t>(&call_through);
    // The return address must fall inside call_through, taken here as its first 256 bytes.
    EXPECT_GT(return_address, caller);
    EXPECT_LT(return_address, caller + 256);
}

TEST(NativeStub, ReportsWhenNoExecutableMemoryCanBeHad) {
    const auto result = testkit::run_in_child([] {
        // Soft and hard address-space limits of zero, so any new mapping in the child fails.
        const rlimit limit{0, 0};
        setrlimit(RLIMIT_AS, &limit);
        Mipsweave::NativeStub stub(&record_call, 1);
        // No allocation after the limit: write straight to the stream.
        const char* text = stub.ready() ? "ready" : "not ready";
        (void)!write(STDOUT_FILENO, text, std::strlen(text));
    });
    // The child must exit normally with status 0, so a failed allocation must not crash the stub's
    // constructor.
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "not ready");
}

}  // namespace
