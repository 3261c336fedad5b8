/*
 * Tests the graphics thread and the task thread through a recording renderer. GfxTest registers
 * the test callbacks with preinit, points the recording context at its RendererScript and starts
 * the threads it needs. Each start waits on a ready semaphore before the test continues. Tests
 * drive the threads with gfx actions, RSP task submissions and config changes, then read the calls
 * the script recorded and the values ostrel publishes. Startup callbacks and vertical interrupts
 * are recorded in globals so their order and count can be checked. TearDown requests exit, ends
 * the main loop and joins whichever threads were started.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "message_ring.hpp"
#include "ostrel/callbacks.hpp"
#include "ostrel/events.hpp"
#include "ostrel/gfx.hpp"
#include "ostrel/renderer/renderer.hpp"
#include "ostrel/tasks.hpp"
#include "recording_renderer.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/memory.hpp"

namespace {

using ostrel_test::MessageRing;
using ostrel_test::RendererCallKind;
using namespace std::chrono_literals;

// A queue record for the SP and DP messages, and two task records 0x40 bytes apart.
constexpr std::uint32_t event_queue = 0x80400000;
constexpr std::uint32_t graphics_task = 0x80500000;
constexpr std::uint32_t audio_task = 0x80500040;
// Posted for event ids 4 and 9 respectively, once the tests register them.
constexpr std::uint32_t sp_message = 0x44;
constexpr std::uint32_t dp_message = 0x99;

// Filled by callbacks on the ostrel threads and read by the test under log_mutex.
std::mutex log_mutex;
std::vector<std::string> start_log;
std::atomic<int> vertical_interrupts{0};

void log_renderer_ready() {
    std::lock_guard lock(log_mutex);
    start_log.push_back("renderer ready");
}
void log_rsp_init() {
    std::lock_guard lock(log_mutex);
    start_log.push_back("rsp init");
}
void count_vertical_interrupt() { ++vertical_interrupts; }
// Returns true only for type 2. The audio test relies on this to finish the audio task without
// going through the renderer.
bool run_audio_task(std::uint8_t*, ostrel::OSTask* task) { return task->type == 2; }
// Returns the same name whatever API it is given.
const char* port_api_name(ostrel::renderer::GraphicsApi) { return "Port API"; }

class GfxTest : public testkit::RdramTest {
protected:
    void SetUp() override {
        RdramTest::SetUp();
        ostrel_test::become_game_thread();
        ostrel_test::use_renderer_script(&script);
        // The positional groups pass the RSP init and task callbacks, the recording context
        // creator, and the vertical interrupt and renderer-ready callbacks.
        ostrel::preinit({log_rsp_init, run_audio_task}, {ostrel_test::create_recording_context, nullptr}, {}, {}, {},
                        {count_vertical_interrupt, log_renderer_ready}, {}, {});
    }

    void start_gfx_thread() {
        gfx = std::thread(ostrel::gfx_thread_func, rdram, std::ref(gfx_ready),
                          ostrel::renderer::WindowHandle{&window_marker, 7});
        // Blocks until the graphics thread signals. The invalid-context test shows that this
        // signal also comes when creation fails.
        gfx_ready.acquire();
    }

    void start_task_thread() {
        tasks = std::thread(ostrel::task_thread_func, rdram, std::ref(tasks_ready));
        tasks_ready.acquire();
    }

    void stop_threads() {
        vexo::request_exit();
        // Both calls are needed because the renderer only shuts down once the main loop has ended;
        // see ShutdownWaitsForTheEndOfTheMainLoop.
        vexo::signal_main_loop_end();
        if (gfx.joinable()) gfx.join();
        if (tasks.joinable()) {
            // The task thread needs its own end call before it can be joined.
            ostrel::end_task_thread();
            tasks.join();
        }
    }

    void TearDown() override {
        stop_threads();
        RdramTest::TearDown();
    }

    void put_task(std::uint32_t addr, std::uint32_t type, std::uint32_t data) {
        // The whole record is zeroed first, so fields the test does not set read 0.
        vexo::fill_rdram(rdram, addr, 0, sizeof(ostrel::OSTask));
        put_u32(addr + offsetof(ostrel::OSTask, type), type);
        put_u32(addr + offsetof(ostrel::OSTask, data_ptr), data);
        put_u32(addr + offsetof(ostrel::OSTask, ucode), 0x801108B0);
    }

    ostrel_test::RendererScript script;
    int window_marker = 0;
    std::binary_semaphore gfx_ready{0};
    std::binary_semaphore tasks_ready{0};
    std::thread gfx;
    std::thread tasks;
};

// The config is stored before the thread starts, so creation sees developer_mode. Renderer
// readiness is logged before RSP init.
TEST_F(GfxTest, ContextIsCreatedWithTheStoredSettingsBeforeReadiness) {
    ostrel::renderer::GraphicsConfig config;
    config.developer_mode = true;
    ostrel::renderer::set_graphics_config(config);
    script.chosen_api = ostrel::renderer::GraphicsApi::Metal;
    start_gfx_thread();

    EXPECT_TRUE(script.created_with_developer_mode);
    EXPECT_EQ(script.created_with_window, &window_marker);
    EXPECT_EQ(ostrel::published_chosen_api(), ostrel::renderer::GraphicsApi::Metal);
    EXPECT_EQ(ostrel::published_setup_result(), ostrel::renderer::SetupResult::Success);
    std::lock_guard lock(log_mutex);
    EXPECT_EQ(start_log, (std::vector<std::string>{"renderer ready", "rsp init"}));
}

TEST_F(GfxTest, InvalidContextPublishesItsSetupResultAndEnds) {
    script.valid = false;
    script.setup_result = ostrel::renderer::SetupResult::GraphicsDeviceNotFound;
    start_gfx_thread();
    gfx.join();  // ends on its own

    EXPECT_EQ(ostrel::published_setup_result(), ostrel::renderer::SetupResult::GraphicsDeviceNotFound);
    // The published API reads Vulkan here even though creation failed.
    EXPECT_EQ(ostrel::published_chosen_api(), ostrel::renderer::GraphicsApi::Vulkan);
    ASSERT_EQ(script.calls().size(), 1u);
    // A failed context is still destroyed, and nothing else is called on it.
    EXPECT_EQ(script.calls()[0].kind, RendererCallKind::Destroyed);
    std::lock_guard lock(log_mutex);
    EXPECT_TRUE(start_log.empty());
}

TEST_F(GfxTest, ScreenUpdatePublishesTheRegistersAndTheDisplayValues) {
    script.framerate = 144;
    script.resolution_scale = 2.5f;
    start_gfx_thread();
    // Until the first screen update, the published values are 60 and 1.0.
    EXPECT_EQ(ostrel::published_display_framerate(), 60u);
    EXPECT_EQ(ostrel::published_resolution_scale(), 1.0f);

    const ostrel::ViRegs regs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    ostrel::push_gfx_action(ostrel::ScreenUpdateAction{regs});
    ASSERT_TRUE(script.wait_for(RendererCallKind::UpdateScreen, 1));
    EXPECT_EQ(script.calls()[0].regs, regs);

    ostrel::push_gfx_action(ostrel::DummyWorkloadAction{0x80700000});
    // The dummy workload is a barrier: it runs after the screen update, which has published its
    // values by then.
    ASSERT_TRUE(script.wait_for(RendererCallKind::DummyWorkload, 1));
    // Actions run in order, so the screen update has published its values by now.
    EXPECT_EQ(ostrel::published_display_framerate(), 144u);
    EXPECT_EQ(ostrel::published_resolution_scale(), 2.5f);
    EXPECT_EQ(script.calls()[1].framebuffer, 0x80700000u);
}

TEST_F(GfxTest, GraphicsTaskRunsFromItsCopyThenPostsSpAndDp) {
    MessageRing ring(rdram, event_queue);
    ostrel::set_event_message(4, event_queue, sp_message);
    ostrel::set_event_message(9, event_queue, dp_message);
    start_gfx_thread();

    put_task(graphics_task, 1, 0x80123450);
    ostrel::submit_rsp_task(rdram, graphics_task);
    // Overwriting data_ptr after submission must not reach the renderer, which shows the task was
    // copied when it was submitted.
    put_u32(graphics_task + offsetof(ostrel::OSTask, data_ptr), 0xDEADBEEF);  // the game reuses the record

    EXPECT_EQ(ring.take_at_least(2), (std::vector<std::uint32_t>{sp_message, dp_message}));
    const auto calls = script.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, RendererCallKind::ProcessDisplayList);
    EXPECT_EQ(calls[0].task.type, 1u);
    EXPECT_EQ(calls[0].task.data_ptr, 0x80123450u);
    EXPECT_EQ(calls[0].task.ucode, 0x801108B0u);
}

TEST_F(GfxTest, AudioTaskFinishesWhileAGraphicsTaskRenders) {
    MessageRing ring(rdram, event_queue);
    ostrel::set_event_message(4, event_queue, sp_message);
    ostrel::set_event_message(9, event_queue, dp_message);
    std::binary_semaphore rendering_may_end{0};
    // Holds the graphics thread inside its display list until the test releases it.
    script.on_display_list = [&](const ostrel::OSTask&) { rendering_may_end.acquire(); };
    start_gfx_thread();
    start_task_thread();

    put_task(graphics_task, 1, 0x80123450);
    put_task(audio_task, 2, 0x80200000);
    ostrel::submit_rsp_task(rdram, graphics_task);
    ASSERT_TRUE(script.wait_for(RendererCallKind::ProcessDisplayList, 1));
    // Submitted while the graphics task is still rendering.
    ostrel::submit_rsp_task(rdram, audio_task);

    // The audio task's SP message arrives while the display list is still blocked.
    EXPECT_EQ(ring.take_at_least(1), std::vector<std::uint32_t>{sp_message});
    rendering_may_end.release();
    // Once rendering is released, the graphics task posts SP and then DP.
    EXPECT_EQ(ring.take_at_least(2), (std::vector<std::uint32_t>{sp_message, dp_message}));
    EXPECT_EQ(script.count(RendererCallKind::ProcessDisplayList), 1u);
}

TEST_F(GfxTest, RejectedConfigurationIsOfferedAgainAgainstTheRunningOne) {
    // The renderer rejects the first update and accepts the next two.
    script.update_config_results = {false, true, true};
    start_gfx_thread();

    ostrel::renderer::GraphicsConfig config;
    for (std::uint32_t res : {1u, 2u, 3u}) {
        config.res_option = res;
        ostrel::renderer::set_graphics_config(config);
        ASSERT_TRUE(script.wait_for(RendererCallKind::UpdateConfig, res));
    }
    const auto calls = script.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].old_res_option, 0u);
    EXPECT_EQ(calls[0].new_res_option, 1u);
    // Because the first update was rejected, the second is still offered against res_option 0 and
    // not 1.
    EXPECT_EQ(calls[1].old_res_option, 0u);  // the first was rejected
    EXPECT_EQ(calls[1].new_res_option, 2u);
    // The third update is offered against the accepted 2.
    EXPECT_EQ(calls[2].old_res_option, 2u);
    EXPECT_EQ(calls[2].new_res_option, 3u);
    EXPECT_EQ(ostrel::renderer::get_graphics_config().res_option, 3u);
}

TEST_F(GfxTest, ShutdownWaitsForTheEndOfTheMainLoop) {
    start_gfx_thread();
    vexo::request_exit();
    // Waits 50 ms to show that shutdown has not started while the main loop is still running.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(script.count(RendererCallKind::Shutdown), 0u);

    vexo::signal_main_loop_end();
    gfx.join();
    const auto calls = script.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, RendererCallKind::Shutdown);
    EXPECT_EQ(calls[1].kind, RendererCallKind::Destroyed);
}

TEST_F(GfxTest, InitEventsRunsPlaceholderFramesThroughTheRenderer) {
    // init_events starts the event threads, which render placeholder frames before the game runs.
    ostrel::init_events(rdram, {&window_marker, 7});
    ASSERT_TRUE(script.wait_for(RendererCallKind::DummyWorkload, 3));
    ASSERT_TRUE(script.wait_for(RendererCallKind::UpdateScreen, 3));
    vexo::request_exit();
    vexo::signal_main_loop_end();
    ostrel::join_event_threads();

    std::vector<std::uint32_t> framebuffers;
    for (const auto& call : script.calls())
        if (call.kind == RendererCallKind::DummyWorkload) framebuffers.push_back(call.framebuffer);
    // The same alternation as vi_tick's placeholder frames: 0x80700000, then 0x80725800, then
    // back.
    EXPECT_EQ(framebuffers[0], 0x80700000u);
    EXPECT_EQ(framebuffers[1], 0x80725800u);
    EXPECT_EQ(framebuffers[2], 0x80700000u);
    EXPECT_GT(vertical_interrupts.load(), 0);
    // Destruction is the last renderer call after the threads are joined.
    EXPECT_EQ(script.calls().back().kind, RendererCallKind::Destroyed);
}

TEST_F(GfxTest, RendererFailureShowsTheStartupErrorAndStartsNoViThread) {
    using ostrel::renderer::GraphicsApi;
    using ostrel::renderer::SetupResult;
    const std::string prefix = "An error has been encountered on startup: ";
    const std::string hint = "\nPlease make sure your GPU drivers and your OS are up to date.";
    const struct {
        SetupResult result;
        GraphicsApi api;
        std::string shown;
    } cases[] = {
        {SetupResult::DynamicLibrariesNotFound, GraphicsApi::Vulkan,
         prefix + "Failed to load dynamic libraries. Make sure the DLLs are next to the vexo executable.\n"},
        {SetupResult::InvalidGraphicsApi, GraphicsApi::D3D12,
         prefix + "D3D12 is not supported on this platform. Please select a different graphics API.\n"},
        {SetupResult::GraphicsApiFailure, GraphicsApi::Vulkan, prefix + "Unable to initialize Vulkan." + hint + "\n"},
        {SetupResult::GraphicsDeviceNotFound, GraphicsApi::Metal,
         prefix + "Unable to find compatible graphics device." + hint + "\n"},
        {static_cast<SetupResult>(9), GraphicsApi::Vulkan, ""},
    };
    for (const auto& c : cases) {
        // Every case fails context creation with its own result and API; the API's name appears in
        // the D3D12 message.
        script.valid = false;
        script.setup_result = c.result;
        script.chosen_api = c.api;
        // stderr is captured around each call so each case's output can be compared exactly.
        testing::internal::CaptureStderr();
        try {
            ostrel::init_events(rdram, {&window_marker, 7});
            ADD_FAILURE() << "init_events returned";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Failed to initialize the renderer");
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown);
        // Joins the threads this attempt left behind before the next case starts.
        ostrel::join_event_threads();
    }
    // After 100 ms no vertical interrupt has fired, which shows that no VI thread was started.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(vertical_interrupts.load(), 0);
    std::lock_guard lock(log_mutex);
    EXPECT_TRUE(start_log.empty());
}

TEST(OstrelRenderer, GraphicsApiNames) {
    using ostrel::renderer::GraphicsApi;
    ostrel::preinit({}, {}, {}, {}, {}, {}, {}, {});
    EXPECT_EQ(ostrel::renderer::get_graphics_api_name(GraphicsApi::Auto), "Auto");
    EXPECT_EQ(ostrel::renderer::get_graphics_api_name(GraphicsApi::D3D12), "D3D12");
    EXPECT_EQ(ostrel::renderer::get_graphics_api_name(GraphicsApi::Vulkan), "Vulkan");
    EXPECT_EQ(ostrel::renderer::get_graphics_api_name(GraphicsApi::Metal), "Metal");
    // Any value outside the four listed APIs gets the unknown-API text.
    EXPECT_EQ(ostrel::renderer::get_graphics_api_name(static_cast<GraphicsApi>(4)), "[Unknown graphics API]");
    EXPECT_EQ(ostrel::renderer::get_graphics_api_name(static_cast<GraphicsApi>(0xFFFFFFFF)), "[Unknown graphics API]");

    // A name callback in the second group overrides the built-in names.
    ostrel::preinit({}, {nullptr, port_api_name}, {}, {}, {}, {}, {}, {});
    EXPECT_EQ(ostrel::renderer::get_graphics_api_name(GraphicsApi::Vulkan), "Port API");
}

TEST(OstrelRenderer, MissingCreationCallbackEndsTheProcess) {
    ostrel::preinit({}, {}, {}, {}, {}, {}, {}, {});
    // Run in a child process that must exit with status 1 and print exactly this message.
    EXPECT_EXIT(ostrel::renderer::create_render_context(nullptr, {nullptr, 0}, false), testing::ExitedWithCode(1),
                "^\\[Error\\] The mandatory render callback `create_render_context` was not registered\n"
                "Exiting with exit status '1'\\. Function create_render_context, at file "
                "lib/Corelane/ostrel/src/renderer\\.cpp:[0-9]+\n$");
}

}  // namespace
