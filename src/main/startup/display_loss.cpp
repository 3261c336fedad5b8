#include "display_loss.hpp"

#include <cstdio>
#include <cstring>

#include <SDL.h>
#include <X11/Xlib.h>

#include "platform/process.hpp"

namespace varkon {

namespace {

// Xlib calls this from whichever thread found the connection broken and ends the process
// when it returns, so it never returns.
int end_on_lost_display(Display*) {
    std::fputs("The connection to the display was lost.\n", stderr);
    platform::exit_now(display_lost_status);
}

}  // namespace

void end_when_display_is_lost() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    XSetIOErrorHandler(&end_on_lost_display);
}

}  // namespace varkon
