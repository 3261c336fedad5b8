/*
 * Runs once per presented frame under the UI lock: it steps the UI frame, advances the engine
 * context by the time since the previous call, then draws every shown document and the debug
 * overlay. The render interface's start and end calls bracket all drawing, and both use the
 * frame's command list and framebuffer.
 */
#include <mutex>

#include "core/ui_documents.hpp"
#include "ui_mutex.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/debug_overlay.hpp"
#include "vexoui/engine/document_renderer.hpp"
#include "vexoui/engine/system_interface.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/ui_state.hpp"

namespace vexoui {

// One presented frame: the UI's frame work, then every shown document drawn over the frame.
void on_renderer_frame(tessel::RenderCommandList* list, tessel::RenderFramebuffer* framebuffer) {
    // The lock is held for the whole frame, so the modal open, hide and refresh calls that take
    // the same lock wait until drawing has finished.
    std::lock_guard lock(ui_mutex());
    UiState* state = ui_state();
    if (state == nullptr || list == nullptr || framebuffer == nullptr) return;
    run_ui_frame();
    engine::Context& context = *state->context;
    // Smooth scrolling advances by the time since the last frame.
    static double last_time = engine::system_interface().elapsed_time();
    const double now = engine::system_interface().elapsed_time();
    context.update(static_cast<float>(now - last_time));
    last_time = now;
    state->render_interface.start(list, static_cast<int>(framebuffer->getWidth()),
                                  static_cast<int>(framebuffer->getHeight()));
    // Drawing is skipped when no render interface is available, but end still runs so that it
    // pairs with start.
    if (engine::RenderInterface* render = state->render_interface.get_render_interface()) {
        for (engine::Document* document : context.shown_documents()) state->document_renderer->render(*document);
        state->debugger->render(context, *render, ui_font_engine());
    }
    state->render_interface.end(list, framebuffer);
}

}  // namespace vexoui
