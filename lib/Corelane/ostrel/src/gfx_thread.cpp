/*
 * Runs the renderer on the "Gfx Thread". Other threads push actions into one queue, and the thread
 * runs them in arrival order until exit is requested, then waits for the main loop to end and
 * shuts the renderer down. The values the renderer reports (chosen API, setup result, display
 * frame rate, resolution scale) are stored in atomics for other threads to read, and the last VI
 * registers are kept for get_vi_regs.
 */
#include <atomic>
#include <mutex>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "ostrel/callbacks.hpp"
#include "ostrel/events.hpp"
#include "ostrel/gfx.hpp"
#include "ostrel/renderer/renderer.hpp"
#include "ostrel/tasks.hpp"
#include "ostrel/threads.hpp"
#include "platform/signal_stack.hpp"
#include "vexo/lifecycle.hpp"

namespace ostrel {

namespace {

// The wait has a limit so the loop notices an exit request within about a millisecond even when no
// actions arrive.
constexpr std::int64_t action_wait_us = 1000;

// One producer token shared under a mutex keeps a single order across all pushing
// threads: actions run in the order they arrived.
struct GfxActionQueue {
    moodycamel::BlockingConcurrentQueue<GfxAction> queue;
    std::mutex push_mutex;
    moodycamel::ProducerToken token{queue};
};

GfxActionQueue& gfx_actions() {
    static GfxActionQueue actions;
    return actions;
}

std::atomic<std::uint32_t> chosen_api{0};
std::atomic<int> setup_result{0};
std::atomic<std::uint32_t> display_framerate{60};
std::atomic<float> resolution_scale{1.0f};

ViRegs published_vi_regs{};

class ActionRunner {
public:
    ActionRunner(renderer::RendererContext& context, const renderer::GraphicsConfig& config)
        : context_(context), config_(config) {}

    void operator()(const SpTaskAction& action) {
        context_.process_display_list(action.task);
        // SP is posted before DP, and both only after the display list has been processed.
        send_sp_event();
        send_dp_event();
    }

    void operator()(const ScreenUpdateAction& action) {
        // The registers are stored before update_screen runs, so get_vi_regs already gives this
        // action's values by then.
        published_vi_regs = action.regs;
        context_.update_screen();
        // These values are published after every screen update, so readers see those of the latest
        // one.
        display_framerate.store(context_.get_display_framerate());
        resolution_scale.store(context_.get_resolution_scale());
    }

    void operator()(const UpdateConfigAction&) {
        // A rejected configuration stays unapplied; the next update compares against
        // the one the context still runs with.
        renderer::GraphicsConfig new_config = renderer::get_graphics_config();
        if (context_.update_config(config_, new_config)) config_ = new_config;
    }

    void operator()(const DummyWorkloadAction& action) { context_.send_dummy_workload(action.framebuffer); }

private:
    renderer::RendererContext& context_;
    renderer::GraphicsConfig config_;
};

}  // namespace

void push_gfx_action(const GfxAction& action) {
    auto& actions = gfx_actions();
    std::lock_guard lock(actions.push_mutex);
    actions.queue.enqueue(actions.token, action);
}

void push_update_config_action() { push_gfx_action(UpdateConfigAction{}); }

renderer::GraphicsApi published_chosen_api() { return static_cast<renderer::GraphicsApi>(chosen_api.load()); }
renderer::SetupResult published_setup_result() { return static_cast<renderer::SetupResult>(setup_result.load()); }
std::uint32_t published_display_framerate() { return display_framerate.load(); }
float published_resolution_scale() { return resolution_scale.load(); }

const std::uint32_t* renderer::get_vi_regs() { return published_vi_regs.data(); }

void gfx_thread_func(std::uint8_t* rdram, std::binary_semaphore& ready, renderer::WindowHandle window) {
    const platform::AlternateSignalStack signal_stack;
    set_native_thread_name("Gfx Thread");
    set_native_thread_priority(1);

    const renderer::GraphicsConfig config = renderer::get_graphics_config();
    std::unique_ptr<renderer::RendererContext> context =
        renderer::create_render_context(rdram, window, config.developer_mode);
    // The API is stored before any check, so init_events can name it even when setup failed.
    chosen_api.store(static_cast<std::uint32_t>(context->get_chosen_api()));

    // On failure the thread publishes the result, signals ready and ends, without RSP init or the
    // action loop.
    if (!context->valid()) {
        setup_result.store(static_cast<int>(context->get_setup_result()));
        ready.release();
        return;
    }

    if (auto on_renderer_ready = event_callbacks().on_renderer_ready) on_renderer_ready();
    rsp_init();
    // Ready is signalled only after RSP init, so init_events returns with the RSP already set up.
    ready.release();

    ActionRunner runner(*context, config);
    auto& actions = gfx_actions();
    while (!vexo::exit_requested()) {
        GfxAction action;
        // A timeout leaves the action unvisited, and the loop checks the exit request again.
        if (actions.queue.wait_dequeue_timed(action, action_wait_us)) std::visit(runner, action);
    }

    // Actions still queued at exit are never run.
    vexo::wait_for_main_loop_end();
    context->shutdown();
}

}  // namespace ostrel
