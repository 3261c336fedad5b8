#include "vexoui/renderer/render_context.hpp"

#include <atomic>

#include "vexoui/renderer/placeholder_context.hpp"

namespace vexoui::renderer {

namespace {

std::atomic<bool> copy_frames_to_ram{true};

}  // namespace

void create_render_context(std::unique_ptr<ostrel::renderer::RendererContext>& out, std::uint8_t*,
                           ostrel::renderer::WindowHandle, bool, bool developer_mode) {
    out = std::make_unique<PlaceholderContext>(copy_frames_to_ram.load(), developer_mode);
}

void set_copy_frames_to_ram(bool enabled) { copy_frames_to_ram.store(enabled); }
bool get_copy_frames_to_ram() { return copy_frames_to_ram.load(); }

void enable_texture_pack(vexo::mods::ModContext&, vexo::mods::OpenedMod&) {}
void disable_texture_pack(vexo::mods::OpenedMod&) {}
void trigger_texture_pack_update() {}

}  // namespace vexoui::renderer
