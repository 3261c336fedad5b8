#pragma once
// What the embedding program supplies to the console OS runtime: records of plain
// function pointers. A null field is a callback that is not registered.

#include <cstdint>
#include <memory>

#include "ostrel/renderer/types.hpp"

namespace ostrel {

struct OSTask;  // the game's task record, in RDRAM

namespace input {
struct DeviceInfo {
    std::uint32_t connected_device;  // 0 nothing, 1 a controller
    std::uint32_t connected_pak;     // 0 none, 1 rumble pak, else another pak
};
static_assert(sizeof(DeviceInfo) == 8);
}  // namespace input

struct RspCallbacks {
    void (*init)();
    bool (*run_task)(std::uint8_t* rdram, OSTask* task);
};

namespace renderer {
struct RendererCallbacks {
    // Mandatory.
    std::unique_ptr<RendererContext> (*create_render_context)(std::uint8_t* rdram, WindowHandle window, bool developer_mode);
    const char* (*api_name)(GraphicsApi api);
};
}  // namespace renderer

struct AudioCallbacks {
    // The samples lie in the RDRAM image as the console's memory holds them.
    void (*submit_samples)(const std::int16_t* samples, std::uint64_t sample_count);
    std::uint32_t (*queued_frames)();
    void (*change_sample_rate)(std::uint32_t rate);
};

struct InputCallbacks {
    void (*refresh_input)();
    // Buttons in the console's bit layout; the stick in -1 to 1, y up. False when no
    // controller answers on that port.
    bool (*read_controller)(std::uint32_t port, std::uint16_t* buttons, float* x, float* y);
    void (*set_controller_rumble)(std::uint32_t port, bool on);
    input::DeviceInfo (*query_device)(std::uint32_t port);
};

// Used by the runtime start; the console OS runtime does not read it.
struct GfxCallbacks {
    std::uintptr_t (*init_video)();
    renderer::WindowHandle (*open_window)(std::uintptr_t video_token);
    void (*frame_update)(std::uintptr_t video_token);
};

struct EventCallbacks {
    void (*on_vertical_interrupt)();
    void (*on_renderer_ready)();
};

struct ErrorCallbacks {
    void (*show_message)(const char* text);
};

struct OSThread;  // the game's thread record, in RDRAM

struct ThreadCallbacks {
    const char* (*thread_name)(const OSThread& thread);
};

// Stores the records, once, before any thread of the runtime starts. The graphics
// record is accepted and not kept.
void preinit(const RspCallbacks& rsp, const renderer::RendererCallbacks& renderer, const AudioCallbacks& audio,
             const InputCallbacks& input, const GfxCallbacks& gfx, const EventCallbacks& events,
             const ErrorCallbacks& errors, const ThreadCallbacks& threads);
void set_rsp_callbacks(const RspCallbacks& callbacks);
void set_audio_callbacks(const AudioCallbacks& callbacks);
namespace input {
void set_callbacks(const InputCallbacks& callbacks);
}
void set_event_callbacks(const EventCallbacks& callbacks);
void set_error_callbacks(const ErrorCallbacks& callbacks);

// The stored records, read without a lock once set.
const RspCallbacks& rsp_callbacks();
const renderer::RendererCallbacks& renderer_callbacks();
const AudioCallbacks& audio_callbacks();
const InputCallbacks& input_callbacks();
const EventCallbacks& event_callbacks();
const ErrorCallbacks& error_callbacks();
const ThreadCallbacks& thread_callbacks();

}  // namespace ostrel
