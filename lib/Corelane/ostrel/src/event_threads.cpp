/*
 * Starts and stops the runtime's gfx, task and VI threads. init_events waits until both the gfx
 * and task threads signal ready. It starts the VI thread only when the renderer set up; otherwise
 * it shows a message for the failure and throws. join_event_threads waits for all three threads to
 * end.
 */
#include <semaphore>
#include <stdexcept>
#include <thread>

#include "ostrel/errors.hpp"
#include "ostrel/events.hpp"
#include "ostrel/gfx.hpp"
#include "ostrel/renderer/renderer.hpp"
#include "ostrel/tasks.hpp"

namespace ostrel {

namespace {

std::thread gfx_thread;
std::thread vi_thread;
std::thread task_thread;

const char* const driver_hint = "\nPlease make sure your GPU drivers and your OS are up to date.";

void show_renderer_failure(renderer::SetupResult result) {
    using renderer::SetupResult;
    // The API name comes from the value the gfx thread published before it signalled ready.
    const std::string api = renderer::get_graphics_api_name(published_chosen_api());
    switch (result) {
        case SetupResult::DynamicLibrariesNotFound:
            show_startup_error("Failed to load dynamic libraries. Make sure the DLLs are next to the vexo executable.");
            break;
        case SetupResult::InvalidGraphicsApi:
            show_startup_error(api + " is not supported on this platform. Please select a different graphics API.");
            break;
        case SetupResult::GraphicsApiFailure:
            show_startup_error("Unable to initialize " + api + "." + driver_hint);
            break;
        case SetupResult::GraphicsDeviceNotFound:
            show_startup_error(std::string("Unable to find compatible graphics device.") + driver_hint);
            break;
        // Other results show nothing here, but init_events still throws for them.
        default:
            break;
    }
}

}  // namespace

void show_startup_error(const std::string& message) {
    show_error("An error has been encountered on startup: " + message);
}

void init_events(std::uint8_t* rdram, renderer::WindowHandle window) {
    // The semaphores live on this stack while the threads hold references to them; each acquire
    // returns only after that thread's release.
    std::binary_semaphore gfx_ready{0};
    std::binary_semaphore task_ready{0};
    gfx_thread = std::thread(gfx_thread_func, rdram, std::ref(gfx_ready), window);
    task_thread = std::thread(task_thread_func, rdram, std::ref(task_ready));
    gfx_ready.acquire();
    task_ready.acquire();

    const renderer::SetupResult result = published_setup_result();
    if (result == renderer::SetupResult::Success) {
        vi_thread = std::thread(vi_thread_func);
        return;
    }
    show_renderer_failure(result);
    throw std::runtime_error("Failed to initialize the renderer");
}

void join_event_threads() {
    if (gfx_thread.joinable()) gfx_thread.join();
    if (vi_thread.joinable()) vi_thread.join();
    // The task thread is told to end only after the gfx and VI threads are joined, and it is
    // joined last.
    end_task_thread();
    if (task_thread.joinable()) task_thread.join();
}

}  // namespace ostrel
