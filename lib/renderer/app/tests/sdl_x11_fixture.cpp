/*
 * Starts an 800 by 600 Xvfb server before each test, forces SDL onto its x11 video driver, and
 * shuts SDL and the server down in reverse order.
 */
#include "sdl_x11_fixture.hpp"

#include <SDL_syswm.h>

namespace lumora_testing {

void SdlX11Test::SetUp() {
    display = std::make_unique<XvfbDisplay>(800, 600);
    ASSERT_TRUE(display->started()) << "Xvfb did not start: " << display->error();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
}

void SdlX11Test::TearDown() {
    SDL_Quit();
    display.reset();
}

unsigned long SdlX11Test::x11Window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Returns 0 when SDL cannot report the window or the window is not on X11.
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

}  // namespace lumora_testing
