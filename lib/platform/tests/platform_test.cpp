/*
 * Exercises the platform layer through its public calls: memory reservation and paging, thread
 * names, alternate signal stacks, the monotonic clock, data and executable paths, dynamic
 * libraries and the exiting call. Faulting accesses and the process exit run in death tests, which
 * run the statement in a child process so the test process survives.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "platform/library.hpp"
#include "platform/memory.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/signal_stack.hpp"
#include "platform/thread.hpp"
#include "platform/time.hpp"

namespace {

TEST(PlatformMemory, CommitDiscardAndReprotect) {
    // This reserves 4 GiB of address space; MAP_NORESERVE lets the call succeed without that much
    // memory or swap.
    const std::size_t size = std::size_t{1} << 32;
    auto* base = static_cast<std::uint8_t*>(platform::reserve(size));
    ASSERT_NE(base, nullptr);

    const std::size_t page = platform::page_size();
    // The region starts 2 GiB into the reservation, far from both of its edges.
    std::uint8_t* region = base + 0x80000000u;
    ASSERT_TRUE(platform::commit(region, 4 * page));
    // Freshly committed anonymous pages read as zero.
    EXPECT_EQ(region[0], 0);
    EXPECT_EQ(region[4 * page - 1], 0);
    region[0] = 0xAB;
    region[4 * page - 1] = 0xCD;

    // Committing again keeps what is there.
    ASSERT_TRUE(platform::commit(region, page));
    EXPECT_EQ(region[0], 0xAB);

    // Discarded pages read zero again and stay usable.
    ASSERT_TRUE(platform::discard(region, 4 * page));
    EXPECT_EQ(region[0], 0);
    EXPECT_EQ(region[4 * page - 1], 0);
    region[page] = 1;
    EXPECT_EQ(region[page], 1);

    ASSERT_TRUE(platform::protect(region, 4 * page, platform::Protection::None));
    // With no access, a read raises a fault and the death-test child dies.
    EXPECT_DEATH(static_cast<void>(*static_cast<volatile std::uint8_t*>(region)), "");
    platform::release(base, size);
}

TEST(PlatformMemory, UncommittedMemoryFaults) {
    auto* base = static_cast<std::uint8_t*>(platform::reserve(1 << 20));
    ASSERT_NE(base, nullptr);
    // Offset 4096 still lies inside the 1 MiB reservation, which allows no access until it is
    // committed.
    EXPECT_DEATH(static_cast<void>(*static_cast<volatile std::uint8_t*>(base + 4096)), "");
    platform::release(base, 1 << 20);
}

TEST(PlatformThread, HostNameIsCutOnACharacterBoundary) {
    EXPECT_EQ(platform::host_thread_name("Game Thread 1"), "Game Thread 1");
    // The cut falls at the host limit, so these 17 characters become the first 15.
    EXPECT_EQ(platform::host_thread_name("Game Start Thread"), "Game Start Thre");
    // "é" is two bytes; a cut inside it steps back to the character before.
    EXPECT_EQ(platform::host_thread_name("abcdefghijklmn\xC3\xA9xyz"), "abcdefghijklmn");
}

TEST(PlatformThread, FullNameIsKeptWhileTheHostSeesItShortened) {
    std::string full;
    std::string host;
    std::thread worker([&] {
        platform::set_current_thread_name("Lumora Shader Worker 12");
        full = platform::current_thread_name();
        char buffer[32] = {};
        // The host's copy is read back through pthreads, and it holds only the shortened form.
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        host = buffer;
    });
    worker.join();
    EXPECT_EQ(full, "Lumora Shader Worker 12");
    EXPECT_EQ(host, "Lumora Shader W");
}

// Each thread has its own alternate stack for as long as the object lives; nested ones
// give back what was there before.
TEST(PlatformThread, AlternateSignalStackIsTheThreadsOwnUntilItEnds) {
    platform::SignalStackInfo before, outer, inner, after_inner, after;
    std::thread worker([&] {
        before = platform::current_signal_stack();
        {
            const platform::AlternateSignalStack outer_stack;
            ASSERT_TRUE(outer_stack.installed());
            outer = platform::current_signal_stack();
            {
                // Installed over the outer stack and removed at the closing brace, before
                // outer_stack is removed.
                const platform::AlternateSignalStack inner_stack;
                inner = platform::current_signal_stack();
            }
            after_inner = platform::current_signal_stack();
        }
        after = platform::current_signal_stack();
    });
    worker.join();
    EXPECT_NE(outer.base, before.base);
    // The size is at least the 64 KiB minimum, whatever the host's own signal stack size is.
    EXPECT_GE(outer.size, 64u * 1024);
    EXPECT_NE(inner.base, outer.base);
    EXPECT_EQ(after_inner.base, outer.base);
    EXPECT_EQ(after_inner.size, outer.size);
    EXPECT_EQ(after.base, before.base);
    EXPECT_EQ(after.size, before.size);
    // This reads the test's own thread, which never installed outer_stack.
    EXPECT_NE(platform::current_signal_stack().base, outer.base) << "another thread's stack";
}

TEST(PlatformTime, SleepAdvancesTheMonotonicClock) {
    const std::uint64_t before = platform::now_ns();
    platform::sleep_ms(2);
    // 2 ms is 2,000,000 ns, and sleep_for waits at least that long on the steady clock.
    EXPECT_GE(platform::now_ns() - before, 2'000'000u);
}

TEST(PlatformPaths, DataFolderFollowsXdgThenHome) {
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    // The values are copied because later setenv calls may overwrite what getenv returned.
    const std::string saved_xdg = old_xdg ? old_xdg : "";
    const std::string saved_home = old_home ? old_home : "";

    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    setenv("HOME", "/home/player", 1);
    // An absolute XDG_DATA_HOME wins over HOME.
    EXPECT_EQ(platform::local_app_data_folder(), "/tmp/xdg-data");

    // A relative XDG_DATA_HOME is invalid and ignored.
    setenv("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ(platform::local_app_data_folder(), "/home/player/.local/share");

    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::local_app_data_folder(), "/home/player/.local/share");

    if (old_xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    // Restores the environment so later tests see the runner's values; an XDG_DATA_HOME that was
    // absent at the start stays unset.
    if (old_home) setenv("HOME", saved_home.c_str(), 1); else unsetenv("HOME");
}

TEST(PlatformPaths, ExecutablePathNamesThisTest) {
    // Relies on the test binary being named platform_test, since /proc/self/exe names the running
    // file.
    EXPECT_EQ(platform::executable_path().filename(), "platform_test");
}

TEST(PlatformLibrary, OpensASystemLibraryAndFindsASymbol) {
    platform::DynamicLibrary library;
    // The library is opened by its soname, so dlopen searches the usual library paths.
    ASSERT_TRUE(library.open("libm.so.6")) << library.error();
    EXPECT_NE(library.symbol("cos"), nullptr);
    EXPECT_EQ(library.symbol("no_such_symbol_here"), nullptr);

    platform::DynamicLibrary moved = std::move(library);
    // The moved-from object holds no handle and will not close the library.
    EXPECT_FALSE(library.is_open());
    EXPECT_TRUE(moved.is_open());
}

TEST(PlatformLibrary, MissingLibraryReportsWhy) {
    platform::DynamicLibrary library;
    EXPECT_FALSE(library.open("/nonexistent/libnothing.so"));
    EXPECT_FALSE(library.error().empty());
    // With no library open, symbol returns null without calling dlsym.
    EXPECT_EQ(library.symbol("anything"), nullptr);
}

TEST(PlatformProcess, ExitNowFlushesBufferedOutput) {
    // stdout goes to the stream the death test reads; text without a newline stays in
    // stdout's buffer, so it only arrives if exit_now flushes.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            std::printf("buffered message");
            platform::exit_now(3);
        },
        testing::ExitedWithCode(3), "buffered message");
}

}  // namespace
