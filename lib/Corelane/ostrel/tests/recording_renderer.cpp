/*
 * Implements the recording render context and the script that feeds it. Each context method
 * appends a RendererCall to the script under the script's mutex and wakes waiters, and the
 * context's answers come from the script's public fields. create_recording_context binds each new
 * context to the script installed by use_renderer_script, so that call must come first. Tests read
 * the calls back through calls, count and wait_for.
 */
#include "recording_renderer.hpp"

#include "ostrel/renderer/renderer.hpp"

namespace ostrel_test {

namespace {

// Set by use_renderer_script; create_recording_context dereferences it unchecked.
RendererScript* active_script = nullptr;

class RecordingContext : public ostrel::renderer::RendererContext {
public:
    explicit RecordingContext(RendererScript& script) : script_(script) {}
    // The destruction is recorded too, so tests can see when the owner released the context.
    ~RecordingContext() override { script_.record({RendererCallKind::Destroyed}); }

    bool valid() override { return script_.valid; }
    ostrel::renderer::SetupResult get_setup_result() override { return script_.setup_result; }
    ostrel::renderer::GraphicsApi get_chosen_api() override { return script_.chosen_api; }

    bool update_config(const ostrel::renderer::GraphicsConfig& old_config,
                       const ostrel::renderer::GraphicsConfig& new_config) override {
        RendererCall call{RendererCallKind::UpdateConfig};
        call.old_res_option = old_config.res_option;
        call.new_res_option = new_config.res_option;
        // This consumes one scripted answer before the call is recorded; the two steps lock the
        // mutex separately.
        const bool accepted = script_.next_update_config_result();
        script_.record(call);
        return accepted;
    }

    void force_present_mode() override {}

    void process_display_list(const ostrel::OSTask& task) override {
        RendererCall call{RendererCallKind::ProcessDisplayList};
        call.task = task;
        script_.record(call);
        // The hook runs after the call is recorded and with no lock held, so it may itself call
        // record or wait_for.
        if (script_.on_display_list) script_.on_display_list(task);
    }

    void send_dummy_workload(std::uint32_t framebuffer) override {
        RendererCall call{RendererCallKind::DummyWorkload};
        call.framebuffer = framebuffer;
        script_.record(call);
    }

    void update_screen() override {
        RendererCall call{RendererCallKind::UpdateScreen};
        // This snapshots the published VI block at the time of the call, so later register changes
        // do not alter the record.
        const std::uint32_t* regs = ostrel::renderer::get_vi_regs();
        for (std::size_t i = 0; i < call.regs.size(); ++i) call.regs[i] = regs[i];
        script_.record(call);
    }

    void shutdown() override { script_.record({RendererCallKind::Shutdown}); }
    std::uint32_t get_display_framerate() override { return script_.framerate; }
    float get_resolution_scale() override { return script_.resolution_scale; }

private:
    RendererScript& script_;
};

}  // namespace

void RendererScript::record(RendererCall call) {
    {
        // The lock is scoped so the mutex is released before notify_all and woken waiters do not
        // stall on it.
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
    }
    changed_.notify_all();
}

std::vector<RendererCall> RendererScript::calls() {
    std::lock_guard lock(mutex_);
    // It returns a copy, so the caller can inspect it while other threads keep recording.
    return calls_;
}

std::size_t RendererScript::count(RendererCallKind kind) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const RendererCall& call : calls_) n += call.kind == kind;
    return n;
}

bool RendererScript::wait_for(RendererCallKind kind, std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is checked again on every wake-up, spurious ones included. It counts all calls
    // of the kind, including calls recorded before wait_for was entered, and gives false if the
    // count is not reached within the timeout.
    return changed_.wait_for(lock, timeout, [&] {
        std::size_t n = 0;
        for (const RendererCall& call : calls_) n += call.kind == kind;
        return n >= count;
    });
}

bool RendererScript::next_update_config_result() {
    std::lock_guard lock(mutex_);
    // Each update consumes one queued answer; once the queue runs out, every later update is
    // accepted.
    if (update_config_results.empty()) return true;
    const bool result = update_config_results.front();
    update_config_results.pop_front();
    return result;
}

void use_renderer_script(RendererScript* script) { active_script = script; }

std::unique_ptr<ostrel::renderer::RendererContext> create_recording_context(std::uint8_t*,
                                                                            ostrel::renderer::WindowHandle window,
                                                                            bool developer_mode) {
    // These creation flags are written without the script's mutex.
    active_script->created = true;
    active_script->created_with_developer_mode = developer_mode;
    active_script->created_with_window = window.window;
    return std::make_unique<RecordingContext>(*active_script);
}

}  // namespace ostrel_test
