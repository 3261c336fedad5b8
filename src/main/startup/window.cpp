/*
 * Brings up SDL and the program's window for the runtime's graphics callbacks. init_video runs
 * first. It sets the hints before SDL_Init, since SDL reads several of them as its parts start,
 * and then arranges for the process to end if the display is lost. open_window reads the shared
 * startup options, so main must have filled them. It registers the window with the UI and returns
 * the window with the id of the thread that created it. frame_update only pumps input events, and
 * the video token is ignored throughout.
 */
#include "window.hpp"

#include <cstdio>

#include <SDL.h>

#include "display_loss.hpp"
#include "lumora/app/application_window.hpp"
#include "ostrel/errors.hpp"
#include "program_identity.hpp"
#include "startup_options.hpp"
#include "vexoinput/devices.hpp"
#include "vexoui/window.hpp"

namespace varkon {

namespace {

[[noreturn]] void exit_error() { ostrel::fatal_exit("src/main/main", 70, "exit_error", 1); }

// The renderer makes its Vulkan surface from this window, which needs the Vulkan flag;
// video drivers without Vulkan (the dummy driver of the tests) refuse the flag, and then
// the window is made without it.
SDL_Window* create_window(const StartupOptions& options) {
    const auto create = [&options](Uint32 flags) {
        return SDL_CreateWindow(program_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.window_width,
                                options.window_height, flags);
    };
    // A null here means the Vulkan flag was refused or creation failed. A null from the second try
    // is reported by open_window.
    if (SDL_Window* window = create(SDL_WINDOW_RESIZABLE | SDL_WINDOW_VULKAN)) return window;
    return create(SDL_WINDOW_RESIZABLE);
}

}  // namespace

std::uintptr_t init_video() {
    SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS4_RUMBLE, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS5_RUMBLE, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) < 0) {
        std::fprintf(stderr, "Failed to initialize SDL2: %s\n", SDL_GetError());
        exit_error();
    }
    std::printf("SDL Video Driver: %s\n", SDL_GetCurrentVideoDriver());
    end_when_display_is_lost();
    return 0;
}

ostrel::renderer::WindowHandle open_window(std::uintptr_t) {
    const StartupOptions& options = startup_options();
    SDL_Window* window = create_window(options);
    if (window == nullptr) {
        std::fprintf(stderr, "Failed to create window: %s\n", SDL_GetError());
        exit_error();
    }
    vexoui::set_window(window);
    // SDL_ThreadID is narrowed to 32 bits to fit the handle.
    return {Lumora::nativeWindowHandle(window), static_cast<std::uint32_t>(SDL_ThreadID())};
}

void frame_update(std::uintptr_t) { vexoinput::pump_events(); }

}  // namespace varkon
