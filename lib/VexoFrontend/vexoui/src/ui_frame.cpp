#include "vexoui/ui_frame.hpp"

#include <mutex>

#include <SDL.h>

#include "ui_mutex.hpp"
#include "vexo/lifecycle.hpp"
#include "vexoui/base_style_sheet.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/sdl_events.hpp"
#include "vexoui/shown_contexts.hpp"

namespace vexoui {

void setup_ui() {
    load_base_style_sheet(asset_path("vexo.rcss"));
    create_launcher();
    create_prompt_context();
}

void run_ui_frame() {
    std::lock_guard lock(ui_mutex());
    // Nothing routes the pumped events to the contexts yet; taking them keeps the queue
    // from growing for the whole run.
    SDL_Event event;
    while (take_sdl_event(event)) {
    }
    if (launcher_menu() == nullptr) return;
    if (!any_context_shown() && !vexo::game_started()) show_context(launcher_context_id());
    if (is_context_shown(launcher_context_id())) run_launcher_frame();
}

}  // namespace vexoui
