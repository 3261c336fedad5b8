/*
 * Runs real programs through run_subprocess. It checks that arguments pass through untouched and
 * that exit statuses and missing programs are reported. It also checks that a stop request ends
 * the program with SIGTERM and then SIGKILL, and that the child dies with the process that started
 * it. Children report their shell pid through a file, which the helpers poll for up to 10 seconds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/subprocess.hpp"
#include "platform/thread_priority.hpp"

namespace {

TEST(PlatformSubprocess, ArgumentsReachTheProgramUnchangedAndItsOutputComesBack) {
    // Shell syntax in an argument stays text: no shell ever sees it.
    const platform::SubprocessResult result =
        platform::run_subprocess({"printf", "%s|%s", "$(echo no); rm -rf x", "two words"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exit_status, 0);
    // printf gets the text as its own argument, so %s prints it literally and the two pieces join
    // with |.
    EXPECT_EQ(result.output, "$(echo no); rm -rf x|two words");
}

TEST(PlatformSubprocess, ExitStatusAndMissingProgramsAreReported) {
    const platform::SubprocessResult failed = platform::run_subprocess({"sh", "-c", "exit 3"});
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exit_status, 3);

    // Nothing starts, whether the name is absent from PATH or the argument list is empty.
    EXPECT_FALSE(platform::run_subprocess({"no-such-program-for-this-test"}).started);
    EXPECT_FALSE(platform::run_subprocess({}).started);
}

// The pid a child wrote to `path` once it started; 0 when none came within 10 s.
pid_t wait_for_pid_file(const std::filesystem::path& path) {
    for (int tries = 0; tries < 1000; ++tries) {
        pid_t pid = 0;
        // An absent or empty file fails the read, and the loop tries again.
        if (std::ifstream(path) >> pid) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// A process counts as ended when it is gone or a zombie; waits up to 10 s.
bool process_ends(pid_t pid) {
    for (int tries = 0; tries < 1000; ++tries) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pid_field, name, state;
        // The third field of /proc/<pid>/stat is the state letter; a missing file means the
        // process is gone.
        if (!(stat >> pid_field >> name >> state) || state == "Z") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::filesystem::path pid_file_path(const char* name) {
    return std::filesystem::path(::testing::TempDir()) / (std::string(name) + "_" + std::to_string(getpid()));
}

TEST(PlatformSubprocess, AStopRequestEndsTheProgram) {
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.store(true);
    });
    const platform::SubprocessResult result =
        platform::run_subprocess({"sh", "-c", "printf started; exec sleep 60"}, [&stop] { return stop.load(); });
    stopper.join();
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.stopped);
    // The program was killed by a signal rather than exiting, so the status is -1.
    EXPECT_EQ(result.exit_status, -1);
    EXPECT_EQ(result.output, "started");

    // A program that ends by itself is not stopped, and its output is whole.
    const platform::SubprocessResult finished =
        platform::run_subprocess({"sh", "-c", "printf done; exit 4"}, [] { return false; });
    EXPECT_FALSE(finished.stopped);
    EXPECT_EQ(finished.exit_status, 4);
    EXPECT_EQ(finished.output, "done");
}

TEST(PlatformSubprocess, AProgramIgnoringTheStopIsKilled) {
    const std::filesystem::path pid_file = pid_file_path("stubborn");
    const platform::SubprocessResult result = platform::run_subprocess(
        {"sh", "-c", "trap '' TERM; echo $$ > \"$0\"; exec sleep 60", pid_file.string()},
        [&pid_file] { return std::filesystem::exists(pid_file); });
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.exit_status, -1);
    std::filesystem::remove(pid_file);
}

TEST(PlatformSubprocess, TheProgramDoesNotOutliveItsParent) {
    const std::filesystem::path pid_file = pid_file_path("orphan");
    std::filesystem::remove(pid_file);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        // The pid is written to .part and then renamed, so the test never reads a half-written
        // file.
        platform::run_subprocess({"sh", "-c", "echo $$ > \"$0.part\" && mv \"$0.part\" \"$0\"; exec sleep 60",
                                  pid_file.string()});
        _exit(0);
    }
    const pid_t child = wait_for_pid_file(pid_file);
    ASSERT_NE(child, 0);
    // Killing the intermediate process that ran the program fires the child's parent-death signal.
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);

    const bool ended = process_ends(child);
    if (!ended) kill(child, SIGKILL);
    EXPECT_TRUE(ended) << "the program outlived the process that ran it";
    std::filesystem::remove(pid_file);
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
    // Nice values stop at 19, so a starting value above 14 clamps to 19.
    EXPECT_EQ(inThread, std::min(before + 5, 19));
    // The test's own thread keeps its value, since each thread has its own nice value.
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
