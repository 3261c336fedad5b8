/*
 * Builds the renderer context as a LumoraContext. Also holds a process-wide flag, starting true,
 * for copying frames to RAM; it is read and written atomically, so any thread may set or query it.
 */
#include "vexoui/renderer/render_context.hpp"

#include <atomic>

#include "vexoui/renderer/lumora_context.hpp"

namespace vexoui::renderer {

namespace {

std::atomic<bool> copy_frames_to_ram{true};

}  // namespace

void create_render_context(std::unique_ptr<ostrel::renderer::RendererContext>& out, std::uint8_t* rdram,
                           ostrel::renderer::WindowHandle window, int presentation_mode, bool developer_mode) {
    out = std::make_unique<LumoraContext>(rdram, window, presentation_mode, developer_mode);
}

void set_copy_frames_to_ram(bool enabled) { copy_frames_to_ram.store(enabled); }
bool get_copy_frames_to_ram() { return copy_frames_to_ram.load(); }

}  // namespace vexoui::renderer
