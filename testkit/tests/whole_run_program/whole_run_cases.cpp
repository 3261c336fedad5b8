// A small test program for the tests of the test kit's main function (whole_run_test.cpp):
// the cases of the suites named below run each in a process of their own when it runs more
// than one case, the others in the program itself.

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

extern "C" const char testkit_own_process_cases[] = "Isolated.*:IsolatedAfterIgnoredChildEnds.*";

namespace {

TEST(InProcess, Passes) { EXPECT_EQ(2 + 2, 4); }

TEST(InProcess, AlsoPasses) { EXPECT_TRUE(true); }

TEST(Isolated, Passes) { EXPECT_EQ(3 * 3, 9); }

TEST(Isolated, Fails) { ADD_FAILURE() << "the isolated case fails"; }

TEST(Isolated, Crashes) { std::abort(); }

// Passes, but its process then ends with a failing status, as one with a leak report does.
TEST(Isolated, PassesButItsProcessEndsBadly) {
    std::atexit([] { std::_Exit(3); });
}

// Leaves the ends of child processes ignored in the program, as a careless case may.
TEST(IgnoresChildEnds, InTheProgram) { std::signal(SIGCHLD, SIG_IGN); }

TEST(IsolatedAfterIgnoredChildEnds, Passes) { SUCCEED(); }

}  // namespace
