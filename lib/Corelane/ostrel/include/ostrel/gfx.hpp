#pragma once
// The "Gfx Thread": the only thread that talks to the render context. Other threads
// reach it through queued actions.

#include <cstdint>
#include <semaphore>
#include <string>
#include <variant>

#include "ostrel/events.hpp"
#include "ostrel/renderer/types.hpp"
#include "ostrel/tasks.hpp"

namespace ostrel {

struct SpTaskAction {
    OSTask task;  // copy of the game's graphics task
};
struct ScreenUpdateAction {
    ViRegs regs;
};
struct UpdateConfigAction {};
struct DummyWorkloadAction {
    std::uint32_t framebuffer;
};

using GfxAction = std::variant<SpTaskAction, ScreenUpdateAction, UpdateConfigAction, DummyWorkloadAction>;

// Queued in arrival order, from any thread.
void push_gfx_action(const GfxAction& action);
void push_update_config_action();

// Body of the "Gfx Thread": creates the context, releases `ready`, then runs the actions
// until the exit flag is set.
void gfx_thread_func(std::uint8_t* rdram, std::binary_semaphore& ready, renderer::WindowHandle window);

// What the Gfx thread publishes for other threads.
renderer::GraphicsApi published_chosen_api();
renderer::SetupResult published_setup_result();
std::uint32_t published_display_framerate();
float published_resolution_scale();

// Starts the Gfx and SP task threads and, when the renderer came up, the VI thread.
// Shows the start-up error and throws std::runtime_error when it did not.
void init_events(std::uint8_t* rdram, renderer::WindowHandle window);

// "An error has been encountered on startup: " and the message, through show_error.
void show_startup_error(const std::string& message);

}  // namespace ostrel
