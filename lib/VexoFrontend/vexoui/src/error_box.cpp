#include "vexoui/error_box.hpp"

#include <cstdio>

#include <SDL.h>

#include "vexoui/program_config.hpp"

namespace vexoui {

void show_error_box(const std::string& message) {
    // Without a display the box cannot open; the printed line still reports the error.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, programconfig::get_program_name().c_str(), message.c_str(), nullptr);
    std::printf("[ERROR] %s\n", message.c_str());
    std::fflush(stdout);
}

void show_error_text(const char* message) { show_error_box(message != nullptr ? message : ""); }

}  // namespace vexoui
