/*
 * Tests the glue the port installs for the game. It names game threads from the OSThread record in
 * game memory. The mouse aim and the per-frame handling of mods' UI callbacks stay idle until
 * on_game_init installs them. It picks a microcode by task type, and its render context reports a
 * failed set-up. The GameTest fixture supplies `rdram` and `ctx`. Each hook test first clears the
 * hook it checks and clears it again at the end, so one test's on_game_init does not reach the
 * next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "aim.hpp"
#include "aim_hooks.hpp"
#include "frame_hooks.hpp"
#include "ostrel/tasks.hpp"
#include "ostrel/threads.hpp"
#include "runtime_callbacks.hpp"
#include "testkit/game_test.hpp"
#include "ucode/aspmain.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexoui/document.hpp"
#include "vexoui/element.hpp"
#include "vexoui/event.hpp"
#include "vexoui/ui_callback_queue.hpp"
#include "vexoui/ui_context.hpp"

namespace {

using RuntimeCallbacks = testkit::GameTest;

// The id and priority are written into game memory, and the record is read back through host_ptr,
// so the name comes from the same words the game would hold.
TEST_F(RuntimeCallbacks, GameThreadsAreNamedByIdAndPriority) {
    constexpr std::uint32_t thread = 0x80100000;
    vexo::store_u32(rdram, thread + ostrel::os_thread::id, 3);
    vexo::store_u32(rdram, thread + ostrel::os_thread::priority, 10);
    const auto& record = *reinterpret_cast<const ostrel::OSThread*>(vexo::host_ptr(rdram, thread));
    EXPECT_STREQ(varkon::game_thread_name(record), "[Game] 3 (priority 10)");

    // The id word holds 0xFFFFFFF9 here, and the name shows it as a signed number, -7, not as
    // 4294967289.
    vexo::store_u32(rdram, thread + ostrel::os_thread::id, static_cast<std::uint32_t>(-7));
    EXPECT_STREQ(varkon::game_thread_name(record), "[Game] -7 (priority 10)");
}

// The game's look control reaches the port's mouse aim only once a game has started.
TEST_F(RuntimeCallbacks, GameStartInstallsTheMouseAim) {
    constexpr std::uint32_t heading = 0x80300000;
    constexpr std::uint32_t pitch = 0x80300004;
    const auto read_aim = [&] { varkon::run_mouse_aim_hook(rdram, heading, 1.0f, pitch, 1.0f, nullptr, -1.0f, 1.0f); };
    // Clearing first makes the "no hook yet" half hold whatever an earlier test installed.
    varkon::set_mouse_aim_hook(nullptr);
    read_aim();
    varkon::add_mouse_delta(10.0f, 0.0f);
    read_aim();
    // With no hook installed, the delta of 10 added above moves nothing.
    EXPECT_EQ(vexo::load_f32(rdram, heading), 0.0f);

    varkon::on_game_init(rdram, &ctx);
    read_aim();
    // The baseline is taken after one read, so only the next delta is measured. Example: a delta
    // of 10 must move the heading by 10 × aim_radians_per_unit.
    const float before = vexo::load_f32(rdram, heading);
    varkon::add_mouse_delta(10.0f, 0.0f);
    read_aim();
    EXPECT_FLOAT_EQ(vexo::load_f32(rdram, heading) - before, 10.0f * varkon::aim_radians_per_unit);
    // Left cleared so later tests again start without a mouse aim.
    varkon::set_mouse_aim_hook(nullptr);
}

// Once a game has started, each frame body first hands the UI events queued for mods' callbacks
// to the mods' functions, on the game thread.
TEST_F(RuntimeCallbacks, GameStartRunsTheModsUiCallbacksInEachFrame) {
    constexpr std::uint32_t mod_function = 0x80F00040;
    std::vector<std::uint32_t> seen;
    // The fake records the first argument that each call hands the mod function.
    fake_at(mod_function, [&](std::uint8_t*, MipsContext* c) { seen.push_back(vexo::arg_u32(c, 0)); });
    const vexoui::ContextId context = vexoui::create_context();
    context.open();
    // The element is made between open() and close() of its context. Its resource id is what the
    // mod function must receive.
    const std::uint32_t element = context.create_element(context.get_root_element())->resource_id().id;
    context.close();
    vexoui::queue_ui_callback(vexoui::ResourceId{element}, vexoui::make_update_event(), {context, mod_function, 0});
    // Without the frame hook, a frame does nothing with the queued event, so `seen` stays empty.
    varkon::set_game_frame_hook(nullptr);
    varkon::run_game_frame_hook(rdram, &ctx);
    EXPECT_TRUE(seen.empty());

    varkon::on_game_init(rdram, &ctx);
    varkon::run_game_frame_hook(rdram, &ctx);
    // After on_game_init, a single frame delivers the queued event once, with the element's id as
    // the first argument.
    EXPECT_EQ(seen, std::vector<std::uint32_t>{element});
    // Cleared so the hook does not run in later tests.
    varkon::set_game_frame_hook(nullptr);
}

// Task type 2 maps to aspMain_run. Type 1 has no microcode: the lookup gives null and prints
// exactly one line naming the type.
TEST(Microcode, OnlyAudioTasksHaveOne) {
    ostrel::OSTask task{};
    task.type = 2;
    EXPECT_EQ(varkon::lookup_microcode(&task), &ucode::aspMain_run);

    task.type = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(varkon::lookup_microcode(&task), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown task: 1\n");
}

// The factory makes the renderer's context; with no window system to show a window on, its
// set-up fails and the context says so instead of ending the program.
TEST(RenderContext, TheRenderersContextIsMadeAndReportsAFailedSetUp) {
    ::setenv("XDG_DATA_HOME", ::testing::TempDir().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::unsetenv("DISPLAY");
    // Stderr is captured only to keep the renderer's set-up output out of the test log. Its text
    // is not checked.
    testing::internal::CaptureStderr();
    const auto context = varkon::make_render_context(nullptr, {nullptr, 0xFFFFFFFF}, false);
    testing::internal::GetCapturedStderr();
    // The factory still returns a context when set-up fails, so callers can ask it why.
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->valid());
    EXPECT_EQ(context->get_setup_result(), ostrel::renderer::SetupResult::GraphicsApiFailure);
}

}  // namespace
