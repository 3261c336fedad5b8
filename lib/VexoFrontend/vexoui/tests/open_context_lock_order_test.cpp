// A mod's game thread works in its own open context while the present thread runs UI frames, which
// hold the UI mutex and open every shown context in turn. Whatever the mod reaches from inside its
// context must not wait for the UI mutex while it holds the context, or each thread waits for the
// other. The images go to the UI's own hand-offs, not a stand-in. Each case runs in a child of its
// own, where a watchdog turns a deadlock into a failure.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "mod_api_fixture.hpp"
#include "deadlock_watchdog.hpp"
#include "testkit/child_process.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/ui_state.hpp"

namespace vexoui {
namespace {

constexpr std::uint32_t kPixels = 0x80120000;
constexpr int kRounds = 20;

class OpenContextLockOrder : public ModApiTest {
protected:
    // Runs `step` on a mod thread, inside the mod's shown context, once per round, each time just
    // after a frame has begun waiting for that context.
    void run_while_frames_run(const std::function<void()>& step) {
        const testkit::ChildResult result = testkit::run_in_child([&] {
            create_prompt_context();
            const ContextId context = open_new_context();
            call("vexoui_show_context", {context.id});
            call("vexoui_close_context", {context.id});

            std::atomic<int> frames = 0;
            std::atomic<bool> stop = false;
            std::thread present([&] {
                UiState state;
                while (!stop.load()) {
                    run_ui_frame(state);
                    frames.fetch_add(1);
                }
            });
            std::atomic<bool> done = false;
            std::thread mod([&] {
                for (int round = 0; round < kRounds; ++round) {
                    const int seen = frames.load();
                    while (frames.load() == seen) std::this_thread::yield();
                    call("vexoui_open_context", {context.id});
                    // The next frame takes the UI mutex and waits for this context.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    step();
                    if (get_current_context() != context) std::_Exit(4);
                    call("vexoui_close_context", {context.id});
                }
                done = true;
            });
            vexoui_test::end_on_deadlock(done, "the mod's thread and the frame wait for each other");
            stop = true;
            mod.join();
            present.join();
        });
        ASSERT_TRUE(result.exited) << result.err;
        EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    }
};

TEST_F(OpenContextLockOrder, MakingTexturesInsideTheContext) {
    run_while_frames_run([this] {
        call32("vexoui_create_texture_rgba32", {kPixels, 2, 2});
        call32("vexoui_create_texture_image_bytes", {kPixels, 16});
    });
}

TEST_F(OpenContextLockOrder, DestroyingATextureInsideTheContext) {
    run_while_frames_run([this] {
        const std::uint32_t texture = call32("vexoui_create_texture_rgba32", {kPixels, 1, 1});
        call("vexoui_destroy_texture", {texture});
    });
}

// The game's controller read asks these on a game thread, which may be inside a mod's context.
TEST_F(OpenContextLockOrder, AskingTheCaptureQueriesInsideTheContext) {
    run_while_frames_run([] {
        if (!is_context_capturing_input() || !is_context_capturing_mouse()) std::_Exit(5);
    });
}

TEST_F(OpenContextLockOrder, ReadingThePromptInsideTheContext) {
    run_while_frames_run([] {
        if (current_prompt().shown || prompt_confirm_button() == nullptr) std::_Exit(5);
    });
}

}  // namespace
}  // namespace vexoui
