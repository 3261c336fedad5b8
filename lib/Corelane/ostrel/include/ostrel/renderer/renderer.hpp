#pragma once
// Creating the render context, naming graphics APIs, the stored graphics settings and
// the VI registers published for the context.

#include <cstdint>
#include <memory>
#include <string>

#include "ostrel/renderer/types.hpp"

namespace ostrel::renderer {

// Through the registered creation callback; without one, shows an error and ends the
// process with status 1.
std::unique_ptr<RendererContext> create_render_context(std::uint8_t* rdram, WindowHandle window, bool developer_mode);

// The registered naming callback's text, else "Auto", "D3D12", "Vulkan", "Metal", or
// "[Unknown graphics API]".
std::string get_graphics_api_name(GraphicsApi api);

// Stores a copy and queues a configuration update for the Gfx thread.
void set_graphics_config(const GraphicsConfig& config);
// A copy of the stored configuration (every field 0 until one is set).
GraphicsConfig get_graphics_config();

// The 14 VI register words of the last screen update, written only by the Gfx thread.
const std::uint32_t* get_vi_regs();

}  // namespace ostrel::renderer
