/*
 * Routes renderer work through registered callbacks and keeps the current graphics config behind a
 * mutex. Creating a render context requires its callback and ends the process if it is missing.
 * The API name uses the callback if one is registered and otherwise falls back to a built-in
 * table. Setting the config stores it and pushes an update action while the lock is still held.
 */
#include "ostrel/renderer/renderer.hpp"

#include <mutex>

#include "ostrel/callbacks.hpp"
#include "ostrel/errors.hpp"
#include "ostrel/gfx.hpp"

namespace ostrel::renderer {

namespace {

std::mutex config_mutex;
GraphicsConfig stored_config;

}  // namespace

std::unique_ptr<RendererContext> create_render_context(std::uint8_t* rdram, WindowHandle window, bool developer_mode) {
    auto create = renderer_callbacks().create_render_context;
    if (!create) {
        show_error("[Error] The mandatory render callback `create_render_context` was not registered");
        fatal_exit("lib/Corelane/ostrel/src/renderer.cpp", __LINE__, "create_render_context", 1);
    }
    return create(rdram, window, developer_mode);
}

std::string get_graphics_api_name(GraphicsApi api) {
    // A registered name callback replaces the built-in table for every value, including unknown
    // ones.
    if (auto api_name = renderer_callbacks().api_name) return api_name(api);
    switch (api) {
        case GraphicsApi::Auto:
            return "Auto";
        case GraphicsApi::D3D12:
            return "D3D12";
        case GraphicsApi::Vulkan:
            return "Vulkan";
        case GraphicsApi::Metal:
            return "Metal";
    }
    // Reached only for enum values that match none of the cases above.
    return "[Unknown graphics API]";
}

void set_graphics_config(const GraphicsConfig& config) {
    std::lock_guard lock(config_mutex);
    stored_config = config;
    push_update_config_action();
}

GraphicsConfig get_graphics_config() {
    std::lock_guard lock(config_mutex);
    return stored_config;
}

}  // namespace ostrel::renderer
