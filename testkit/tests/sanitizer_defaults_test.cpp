// The sanitizer settings compiled into the programs of a sanitized build keep leak reports on
// for our own code, and freed blocks out of use long enough for a use after free to be caught,
// with nothing in the environment.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#include "testkit/child_process.hpp"

// Present when the sanitizer runtime is linked in (a build with VEXO_SANITIZE).
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));
extern "C" int __asan_address_is_poisoned(void const volatile* address) __attribute__((weak));

namespace {

__attribute__((noinline)) void lose_a_block() {
    char* volatile block = new char[4567];
    block[0] = 1;
}

TEST(SanitizerDefaults, AProgramThatLeaksFromOurOwnCodeEndsWithALeakReport) {
    if (__lsan_do_recoverable_leak_check == nullptr) GTEST_SKIP() << "not a sanitized build";
    if (std::getenv("ASAN_OPTIONS") != nullptr || std::getenv("LSAN_OPTIONS") != nullptr) {
        GTEST_SKIP() << "the environment sets sanitizer options";
    }
    const testkit::ChildResult result = testkit::run_in_child([] {
        lose_a_block();
        std::exit(0);  // the leak check runs at exit
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_NE(result.exit_status, 0) << result.err;
    EXPECT_NE(result.err.find("LeakSanitizer: detected memory leaks"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Direct leak of 4567 byte(s) in 1 object(s)"), std::string::npos) << result.err;
}

// A block freed stays poisoned, and so is not handed out again, while 16 MiB of blocks of its
// own size are allocated and freed after it: the quarantine holds it.
TEST(SanitizerDefaults, AFreedBlockStaysOutOfUseWhileLaterFreesFillTheQuarantine) {
    if (__asan_address_is_poisoned == nullptr) GTEST_SKIP() << "not a sanitized build";
    if (std::getenv("ASAN_OPTIONS") != nullptr) GTEST_SKIP() << "the environment sets sanitizer options";
    const testkit::ChildResult result = testkit::run_in_child([] {
        constexpr std::size_t block_size = 4096;
        char* volatile freed = new char[block_size];
        delete[] freed;
        bool reused = false;
        for (std::size_t total = 0; total < (std::size_t{16} << 20); total += block_size) {
            char* volatile later = new char[block_size];
            reused = reused || later == freed;
            delete[] later;
        }
        std::exit(!reused && __asan_address_is_poisoned(freed) != 0 ? 0 : 3);
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exit_status, 0) << "the freed block was reused or unpoisoned" << result.err;
}

}  // namespace
