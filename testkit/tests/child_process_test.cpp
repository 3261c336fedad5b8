// Running code that ends the process in a child, with both streams captured apart.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "testkit/child_process.hpp"

namespace {

using testkit::run_in_child;

TEST(ChildProcess, CapturesEachStreamApartAndTheExitStatus) {
    // Two writes to stderr through different APIs must arrive in err in order, while stdout goes
    // to out on its own.
    const auto result = run_in_child([] {
        std::printf("to stdout\n");
        std::cerr << "to stderr\n";
        std::fprintf(stderr, "again %d\n", 2);
        platform::exit_now(3);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_EQ(result.out, "to stdout\n");
    EXPECT_EQ(result.err, "to stderr\nagain 2\n");
}

TEST(ChildProcess, ABodyThatReturnsEndsWithStatusZero) {
    const auto result = run_in_child([] {});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

TEST(ChildProcess, ReportsTheSignalThatEndedTheChild) {
    const auto killed = run_in_child([] { std::abort(); });
    EXPECT_FALSE(killed.exited);
    EXPECT_EQ(killed.signal, SIGABRT);

    // An uncaught exception calls std::terminate, which aborts, so it ends with the same signal as
    // std::abort.
    const auto threw = run_in_child([] { throw 1; });
    EXPECT_FALSE(threw.exited);
    EXPECT_EQ(threw.signal, SIGABRT);
}

TEST(ChildProcess, OutputLargerThanAPipeOnBothStreamsDoesNotStall) {
    // Each stream gets 256 KiB, more than a pipe holds. The child fills stderr first, so it can
    // only finish if both pipes are read while it runs.
    const std::string block(256 * 1024, 'x');
    const auto result = run_in_child([&] {
        std::fwrite(block.data(), 1, block.size(), stderr);
        std::fwrite(block.data(), 1, block.size(), stdout);
    });
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out.size(), block.size());
    EXPECT_EQ(result.err.size(), block.size());
}

TEST(ChildProcess, OutputTheParentBufferedIsNotRepeatedByTheChild) {
    // The parent leaves this text unflushed on purpose. out must hold only the child's own line,
    // and the parent's newline afterwards ends its pending line.
    std::printf("pending in the parent");
    const auto result = run_in_child([] { std::printf("child\n"); });
    std::printf("\n");
    EXPECT_EQ(result.out, "child\n");
}

}  // namespace
