// The UI shuts down while a game thread inside a mod's context waits for the UI mutex, which a
// frame holds: the thread has closed its context only for the wait (UiLock) and opens it again
// afterwards. The teardown must treat that context as the thread's, as it treats an open one:
// wait for it, and leave it whole when the thread does not let go in time. Three threads: the
// frame, the game thread and the teardown. Each case runs in a child of its own, where a
// watchdog turns a deadlock into a failure.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "../src/core/open_context.hpp"
#include "../src/ui_mutex.hpp"
#include "deadlock_watchdog.hpp"
#include "mod_api_fixture.hpp"
#include "testkit/child_process.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {
namespace {

constexpr std::uint32_t kRootHandleWord = static_cast<std::uint32_t>(-2);

void wait_until_set(const std::atomic<bool>& flag) {
    while (!flag.load()) std::this_thread::yield();
}

// Whether no thread holds the context's lock just now.
bool context_lock_free(ContextId context) {
    ContextData* data = find_context(context);
    if (data == nullptr || !data->lock.try_lock()) return false;
    data->lock.unlock();
    return true;
}

enum class FrameEnds { AfterTheTeardown, WhileTheTeardownWaits };

// What the game thread does inside its context that waits for the UI mutex.
enum class GameStep { AskCapture, ShowContext };

struct PausedCase {
    const char* name;
    GameStep step;
    FrameEnds frame_ends;
};

class PausedContextTeardown : public ModApiTest, public ::testing::WithParamInterface<PausedCase> {};

TEST_P(PausedContextTeardown, KeepsTheContextOfAThreadWaitingForTheUiMutex) {
    const FrameEnds frame_ends = GetParam().frame_ends;
    const GameStep step = GetParam().step;
    const testkit::ChildResult result = testkit::run_in_child([&] {
        const std::uint32_t text = put_string(kTextArea, "OK");
        const ContextId context = open_new_context();
        const std::uint32_t button = call32("vexoui_create_button", {context.id, kRootHandleWord, text, 0});
        call("vexoui_show_context", {context.id});
        call("vexoui_close_context", {context.id});

        std::atomic<bool> opened = false;
        std::atomic<bool> ask = false;
        std::atomic<bool> done = false;
        std::thread watchdog(
            [&] { vexoui_test::end_on_deadlock(done, "the game thread does not get its context back"); });
        std::thread game([&] {
            call("vexoui_open_context", {context.id});
            opened = true;
            wait_until_set(ask);
            if (step == GameStep::AskCapture) {
                // The game's controller read, inside the mod's context.
                is_context_capturing_input();
            } else {
                call("vexoui_show_context", {context.id});
            }
            call("vexoui_set_text", {button, text});
            call("vexoui_close_context", {context.id});
            done = true;
        });
        wait_until_set(opened);

        std::atomic<bool> torn_down = false;
        std::thread teardown([&] {
            destroy_all_contexts();
            torn_down = true;
        });
        // Past the hiding, the teardown needs the UI mutex no more: it waits for the open context.
        while (any_context_shown()) std::this_thread::yield();

        std::atomic<bool> holding = false;
        std::atomic<bool> release = false;
        std::thread frame([&] {
            ui_mutex().lock();
            holding = true;
            wait_until_set(release);
            ui_mutex().unlock();
        });
        wait_until_set(holding);
        ask = true;
        // The game thread has closed its context and waits for the frame (unless the teardown
        // has taken the context apart already).
        while (!context_lock_free(context) && !torn_down.load()) std::this_thread::yield();
        if (frame_ends == FrameEnds::AfterTheTeardown) wait_until_set(torn_down);
        release = true;

        watchdog.join();
        frame.join();
        game.join();
        teardown.join();
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    // Held past the teardown's wait, the context is left in place; let go within it, it is taken.
    const bool left = result.err.find("left in place") != std::string::npos;
    EXPECT_EQ(left, frame_ends == FrameEnds::AfterTheTeardown) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Steps, PausedContextTeardown,
                         ::testing::Values(PausedCase{"AskCaptureAfterTheTeardown", GameStep::AskCapture,
                                                      FrameEnds::AfterTheTeardown},
                                           PausedCase{"AskCaptureWhileTheTeardownWaits", GameStep::AskCapture,
                                                      FrameEnds::WhileTheTeardownWaits},
                                           PausedCase{"ShowContextAfterTheTeardown", GameStep::ShowContext,
                                                      FrameEnds::AfterTheTeardown},
                                           PausedCase{"ShowContextWhileTheTeardownWaits", GameStep::ShowContext,
                                                      FrameEnds::WhileTheTeardownWaits}),
                         [](const ::testing::TestParamInfo<PausedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexoui
