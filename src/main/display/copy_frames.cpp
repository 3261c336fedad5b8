/*
 * Registers the Copy Frames to RAM option and passes its value to the renderer's copy flag. The
 * flag is cleared before the option is added, so copying stays off until the change callback sets
 * it from a loaded or applied value.
 */
#include "copy_frames.hpp"

#include <variant>

#include "vexoui/renderer/render_context.hpp"

namespace varkon {

void add_copy_frames_option(vexo::config::Config& config) {
    vexoui::renderer::set_copy_frames_to_ram(false);
    config.add_enum_option(
        copy_frames_option, "Copy Frames to RAM",
        "Whether every frame is also copied back into the console's memory, as the N64 leaves it there for the game "
        "to read. The game doesn't read its frames back. The copy is a second draw of each frame, and in a browser it "
        "holds each frame back by about 6 ms.<br/><b>Off:</b> no copy. <b>Original:</b> every frame is copied, as on "
        "the console. Try it if something looks or behaves wrong.<br/>Takes effect the next time the game is "
        "started.",
        {{copy_frames_off, "Off", "Off"}, {copy_frames_original, "Original", "Original"}}, copy_frames_off, false);
    config.add_option_change_callback(copy_frames_option, on_copy_frames_changed);
}

void on_copy_frames_changed(const vexo::config::Value& new_value, const vexo::config::Value&,
                            vexo::config::OptionChangeContext context) {
    // Pending edits are not in effect yet, so the flag keeps its current value.
    if (context == vexo::config::OptionChangeContext::Pending) return;
    // Only copy_frames_original (1) turns copying on; Off and any other number leave it off.
    vexoui::renderer::set_copy_frames_to_ram(std::get<std::uint32_t>(new_value.data) == copy_frames_original);
}

}  // namespace varkon
