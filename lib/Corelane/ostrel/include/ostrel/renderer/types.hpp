#pragma once
// The renderer as the console OS runtime sees it: the window it draws into, the graphics
// APIs it can be asked for, its settings, and the context through which the Gfx thread
// drives it.

#include <cstdint>

namespace ostrel {
struct OSTask;
}

namespace ostrel::renderer {

// The native window and the id of the thread that owns it, handed through unchanged.
struct WindowHandle {
    void* window;
    std::uint32_t thread_id;  // 0xFFFFFFFF: none
};
static_assert(sizeof(WindowHandle) == 16);

enum class GraphicsApi : std::uint32_t { Auto = 0, D3D12 = 1, Vulkan = 2, Metal = 3 };

// Why creating a context failed.
enum class SetupResult : int {
    Success = 0,
    DynamicLibrariesNotFound = 1,
    InvalidGraphicsApi = 2,
    GraphicsApiFailure = 3,
    GraphicsDeviceNotFound = 4,
};

// The graphics settings of the UI, stored and forwarded as they are; what each value
// means is the render context's business.
class GraphicsConfig {
public:
    GraphicsConfig() = default;
    GraphicsConfig(const GraphicsConfig&) = default;
    GraphicsConfig& operator=(const GraphicsConfig&) = default;
    virtual ~GraphicsConfig() = default;

    bool developer_mode = false;
    std::uint32_t res_option = 0;
    std::uint32_t wm_option = 0;
    std::uint32_t hr_option = 0;
    std::uint32_t api_option = 0;
    std::uint32_t ar_option = 0;
    std::uint32_t msaa_option = 0;
    std::uint32_t rr_option = 0;
    std::uint32_t hpfb_option = 0;
    std::int32_t rr_manual_value = 0;
    std::uint32_t ds_option = 0;
};

// Implemented by the UI framework; the Gfx thread owns the one instance and is the only
// thread that calls it. The order of the operations is part of the interface.
class RendererContext {
public:
    virtual ~RendererContext() = default;
    // The context was created and can render.
    virtual bool valid() = 0;
    // Why creation failed; read only when valid() is false.
    virtual SetupResult get_setup_result() = 0;
    // The API the context chose or tried.
    virtual GraphicsApi get_chosen_api() = 0;
    // Applies the differences; true when the new configuration was taken over.
    virtual bool update_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) = 0;
    virtual void force_present_mode() = 0;
    // Runs the display list of a graphics task (a host copy of the game's record).
    virtual void process_display_list(const OSTask& task) = 0;
    // Draws a placeholder frame for the framebuffer at that game address.
    virtual void send_dummy_workload(std::uint32_t framebuffer) = 0;
    // Presents a frame for the published VI registers (get_vi_regs).
    virtual void update_screen() = 0;
    virtual void shutdown() = 0;
    virtual std::uint32_t get_display_framerate() = 0;
    virtual float get_resolution_scale() = 0;
};

}  // namespace ostrel::renderer
