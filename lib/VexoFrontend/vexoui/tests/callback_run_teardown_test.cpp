// The UI shuts down while the game thread, inside a mod's context at its frame, runs the queued mod
// callbacks: the run closes that context for its length and opens it again afterwards, so the
// teardown must treat it as the thread's, as it treats an open one: wait for it, and leave it whole
// when the run does not end in time. Two threads besides the test's: the game thread, held inside a
// callback, and the teardown. Each case runs in a child of its own, where a watchdog turns a
// deadlock into a failure.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "deadlock_watchdog.hpp"
#include "mod_api_fixture.hpp"
#include "testkit/child_process.hpp"
#include "vexo/overlays.hpp"
#include "vexoui/event.hpp"
#include "vexoui/ids.hpp"
#include "vexoui/mod_exports.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_callback_queue.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {
namespace {

constexpr std::uint32_t kRootHandle = static_cast<std::uint32_t>(-2);
constexpr std::uint32_t kHeldCallbackAddress = 0x80F20000;

std::atomic<bool> callback_entered = false;
std::atomic<bool> callback_release = false;

void await_flag(const std::atomic<bool>& flag) {
    while (!flag.load()) std::this_thread::yield();
}

// The mod's callback: stays inside until the test lets it return.
void held_callback(std::uint8_t*, MipsContext*) {
    callback_entered = true;
    await_flag(callback_release);
}

enum class RunEnds { AfterTheTeardown, WhileTheTeardownWaits };

struct CallbackRunCase {
    const char* name;
    RunEnds run_ends;
};

class CallbackRunTeardown : public ModApiTest, public ::testing::WithParamInterface<CallbackRunCase> {};

TEST_P(CallbackRunTeardown, KeepsTheGameThreadsContextThroughTheRun) {
    const RunEnds run_ends = GetParam().run_ends;
    const testkit::ChildResult result = testkit::run_in_child([&] {
        const std::uint32_t text = put_string(kTextArea, "OK");
        const ContextId game_context = open_new_context();
        const std::uint32_t game_button = call32("vexoui_create_button", {game_context.id, kRootHandle, text, 0});
        call("vexoui_show_context", {game_context.id});
        call("vexoui_close_context", {game_context.id});
        const ContextId callback_context = open_new_context();
        const std::uint32_t clicked = call32("vexoui_create_button", {callback_context.id, kRootHandle, text, 0});
        call("vexoui_close_context", {callback_context.id});
        vexo::overlays::register_function(kHeldCallbackAddress, &held_callback);
        queue_ui_callback(ResourceId{clicked}, {EventType::Click, EventClick{1.0f, 2.0f}},
                          {callback_context, kHeldCallbackAddress, 0});

        std::atomic<bool> done = false;
        std::thread watchdog(
            [&] { vexoui_test::end_on_deadlock(done, "the game thread does not get its context back"); });
        std::thread game([&] {
            call("vexoui_open_context", {game_context.id});
            run_mod_ui_callbacks(rdram, &ctx);
            call("vexoui_set_text", {game_button, text});
            call("vexoui_close_context", {game_context.id});
            done = true;
        });
        await_flag(callback_entered);

        std::atomic<bool> torn_down = false;
        std::thread teardown([&] {
            destroy_all_contexts();
            torn_down = true;
        });
        // Past the hiding, the teardown goes through the contexts.
        while (any_context_shown()) std::this_thread::yield();
        if (run_ends == RunEnds::AfterTheTeardown) await_flag(torn_down);
        callback_release = true;

        watchdog.join();
        game.join();
        teardown.join();
    });
    ASSERT_TRUE(result.exited) << result.err;
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    // Held past the teardown's wait, the contexts are left in place; let go within it, they are taken.
    const bool left = result.err.find("left in place") != std::string::npos;
    EXPECT_EQ(left, run_ends == RunEnds::AfterTheTeardown) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    RunEnds, CallbackRunTeardown,
    ::testing::Values(CallbackRunCase{"AfterTheTeardown", RunEnds::AfterTheTeardown},
                      CallbackRunCase{"WhileTheTeardownWaits", RunEnds::WhileTheTeardownWaits}),
    [](const ::testing::TestParamInfo<CallbackRunCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexoui
