#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/subprocess.hpp"
#include "platform/thread_priority.hpp"

namespace {

TEST(PlatformSubprocess, ArgumentsReachTheProgramUnchangedAndItsOutputComesBack) {
    // Shell syntax in an argument stays text: no shell ever sees it.
    const platform::SubprocessResult result =
        platform::run_subprocess({"printf", "%s|%s", "$(echo no); rm -rf x", "two words"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, "$(echo no); rm -rf x|two words");
}

TEST(PlatformSubprocess, ExitStatusAndMissingProgramsAreReported) {
    const platform::SubprocessResult failed = platform::run_subprocess({"sh", "-c", "exit 3"});
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exit_status, 3);

    EXPECT_FALSE(platform::run_subprocess({"no-such-program-for-this-test"}).started);
    EXPECT_FALSE(platform::run_subprocess({}).started);
}

TEST(PlatformThreadPriority, LoweringIsAppliedToTheCallingThreadOnly) {
    const int before = platform::current_thread_nice();
    int inThread = 0;
    bool lowered = false;
    std::thread([&] {
        lowered = platform::set_current_thread_nice(before + 5);
        inThread = platform::current_thread_nice();
    }).join();
    EXPECT_TRUE(lowered);
    EXPECT_EQ(inThread, std::min(before + 5, 19));
    EXPECT_EQ(platform::current_thread_nice(), before);
}

TEST(PlatformThreadPriority, ValuesAreClampedToTheNiceRange) {
    int nice = 0;
    std::thread([&] {
        platform::set_current_thread_nice(100);
        nice = platform::current_thread_nice();
    }).join();
    EXPECT_EQ(nice, 19);
}

}  // namespace
