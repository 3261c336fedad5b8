#include "error_box.hpp"

#include <cstdio>
#include <string>

#include <SDL.h>

#include "platform/subprocess.hpp"
#include "program_identity.hpp"
#include "vexo/lifecycle.hpp"
#include "vexoui/error_box.hpp"

namespace varkon {

namespace {

// Closing the main window asks before it ends a running game; behind an error box no game
// runs any more, so while a box is open the close quits at once.
int quit_on_window_close(void*, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE) vexo::request_exit();
    return 0;
}

// Watches SDL's events for the window's close while it lives, once SDL's events run.
class WindowCloseQuits {
public:
    WindowCloseQuits() : watching_(SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        if (watching_) SDL_AddEventWatch(quit_on_window_close, nullptr);
    }
    ~WindowCloseQuits() {
        if (watching_) SDL_DelEventWatch(quit_on_window_close, nullptr);
    }
    WindowCloseQuits(const WindowCloseQuits&) = delete;
    WindowCloseQuits& operator=(const WindowCloseQuits&) = delete;

private:
    bool watching_;
};

}  // namespace

void show_error_box(const char* message) {
    const std::string text = message != nullptr ? message : "";
    platform::SubprocessResult dialog;
    {
        const WindowCloseQuits watch;
        // The "--option=value" form, so that a message starting with '-' stays the message.
        dialog = platform::run_subprocess(
            {"zenity", "--error", "--no-markup", std::string("--title=") + program_name, "--text=" + text},
            vexo::exit_requested);
    }
    if (!dialog.started) {
        vexoui::show_error_box(text);
        return;
    }
    std::printf("[ERROR] %s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace varkon
