#pragma once
// The UI's renderer context, made for the console OS runtime's Gfx thread, and the
// settings the program hands to it before it exists.

#include <cstdint>
#include <memory>

#include "ostrel/renderer/types.hpp"

namespace vexo::mods {
class ModContext;
struct OpenedMod;
}  // namespace vexo::mods

namespace vexoui::renderer {

// Makes the context for the window and hands it back through `out`. `presentation_mode`
// is the renderer's presentation mode (the program passes 1, skip buffering).
void create_render_context(std::unique_ptr<ostrel::renderer::RendererContext>& out, std::uint8_t* rdram,
                           ostrel::renderer::WindowHandle window, int presentation_mode, bool developer_mode);

// Whether each rendered frame is also copied back into RDRAM; read when a context is
// made, so a change takes effect at the next one. True until set.
void set_copy_frames_to_ram(bool enabled);
bool get_copy_frames_to_ram();

// The highest MSAA level the renderer's device can do (0 none, 1 two, 2 four, 3 eight
// samples); 0 until a context has set the renderer up.
int get_max_msaa_level();

// Texture packs of mods, queued for the Gfx thread (texture_packs.hpp).
void enable_texture_pack(vexo::mods::ModContext& context, vexo::mods::OpenedMod& mod);
void disable_texture_pack(vexo::mods::OpenedMod& mod);
void trigger_texture_pack_update();

}  // namespace vexoui::renderer
