#pragma once
// A render context that records every call the Gfx thread makes, with scripted answers.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ostrel/events.hpp"
#include "ostrel/renderer/types.hpp"
#include "ostrel/tasks.hpp"

namespace ostrel_test {

enum class RendererCallKind { UpdateConfig, ProcessDisplayList, DummyWorkload, UpdateScreen, Shutdown, Destroyed };

struct RendererCall {
    RendererCallKind kind;
    ostrel::OSTask task{};             // ProcessDisplayList
    std::uint32_t framebuffer = 0;     // DummyWorkload
    ostrel::ViRegs regs{};             // UpdateScreen: the published block at the call
    std::uint32_t old_res_option = 0;  // UpdateConfig
    std::uint32_t new_res_option = 0;  // UpdateConfig
};

// What the contexts made by create_recording_context answer, and what they saw.
class RendererScript {
public:
    bool valid = true;
    ostrel::renderer::SetupResult setup_result = ostrel::renderer::SetupResult::Success;
    ostrel::renderer::GraphicsApi chosen_api = ostrel::renderer::GraphicsApi::Vulkan;
    std::uint32_t framerate = 60;
    float resolution_scale = 1.0f;
    std::deque<bool> update_config_results;  // empty: accept
    std::function<void(const ostrel::OSTask&)> on_display_list;

    void record(RendererCall call);
    std::vector<RendererCall> calls();
    std::size_t count(RendererCallKind kind);
    // Waits until `count` calls of that kind were recorded.
    bool wait_for(RendererCallKind kind, std::size_t count,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool next_update_config_result();

    // Arguments of the creation callback.
    bool created = false;
    bool created_with_developer_mode = false;
    void* created_with_window = nullptr;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RendererCall> calls_;
};

// Installs `script` as the answers of the creation callback below (the script outlives
// every context).
void use_renderer_script(RendererScript* script);
std::unique_ptr<ostrel::renderer::RendererContext> create_recording_context(std::uint8_t* rdram,
                                                                            ostrel::renderer::WindowHandle window,
                                                                            bool developer_mode);

}  // namespace ostrel_test
