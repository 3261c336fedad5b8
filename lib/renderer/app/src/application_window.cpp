/*
 * Wraps the SDL window the renderer draws into. The window is either created here or adopted from
 * the host's first SDL window when its native handle matches. Free helpers get the native handle
 * (an X11 window or a Wayland surface) and read the display's refresh rate, rounding rates that
 * end in 9. installSdlEventFilter puts the listener's filter in front of any earlier SDL filter.
 * The destructor restores that earlier filter only while ours is still current, and destroys the
 * window only if it was created here.
 */
#include "lumora/app/application_window.hpp"

#include <cstdio>

#include <SDL_syswm.h>

namespace Lumora {

// Returns null when SDL cannot report window info or the subsystem is not one compiled in here.
void* nativeWindowHandle(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return nullptr;
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
        case SDL_SYSWM_X11:
            return reinterpret_cast<void*>(info.info.x11.window);
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
        case SDL_SYSWM_WAYLAND:
            return info.info.wl.surface;
#endif
        default:
            return nullptr;
    }
}

bool sdlDisplayMode(SDL_Window* window, DisplayMode& mode) {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode current;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &current) != 0) {
        std::fprintf(stderr, "SDL_GetCurrentDisplayMode failed: %s\n", SDL_GetError());
        return false;
    }
    // A non-positive rate, which SDL uses for an unknown rate, is stored as 0.
    mode.refreshRate = current.refresh_rate > 0 ? static_cast<std::uint32_t>(current.refresh_rate) : 0;
    mode.interlaced = false;  // SDL reports progressive rates
    return true;
}

// Interlaced rates are doubled, and a rate ending in 9 is rounded up: 59 becomes 60, 119 becomes
// 120, and 50 stays 50.
std::uint32_t roundedRefreshRate(const DisplayMode& mode) {
    std::uint32_t rate = mode.interlaced ? mode.refreshRate * 2 : mode.refreshRate;
    if (rate % 10 == 9) ++rate;
    return rate;
}

ApplicationWindow::ApplicationWindow(DisplayModeQuery displayModeQuery) : displayModeQuery_(displayModeQuery) {}

ApplicationWindow::~ApplicationWindow() {
    if (sdlEventFilterInstalled_) {
        SDL_EventFilter current = nullptr;
        void* currentUserData = nullptr;
        // A filter installed after ours stays; ours is only ever replaced by the one it followed.
        if (SDL_GetEventFilter(&current, &currentUserData) == SDL_TRUE && current == &eventFilter &&
            currentUserData == this) {
            SDL_SetEventFilter(previousSdlEventFilter_, previousSdlEventFilterUserData_);
        }
    }
    // An adopted host window is left for the host to destroy.
    if (ownsSdlWindow_) SDL_DestroyWindow(sdlWindow_);
}

void ApplicationWindow::takeHostSdlWindow() {
    // Adopts only when attached to a listener, with no window yet and SDL video initialised.
    if (listener_ == nullptr || sdlWindow_ != nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // The host's window is SDL's first one; the renderer's surface and its event filter need it
    // whether or not the developer keys are filtered.
    SDL_Window* host = SDL_GetWindowFromID(1);
    if (host != nullptr && nativeWindowHandle(host) == nativeWindow_) sdlWindow_ = host;
}

void ApplicationWindow::attach(void* nativeWindow, Listener* listener, std::uint32_t threadId) {
    nativeWindow_ = nativeWindow;
    listener_ = listener;
    threadId_ = threadId;
    // Runs after the fields are stored, since takeHostSdlWindow reads listener_ and nativeWindow_.
    takeHostSdlWindow();
}

bool ApplicationWindow::create(const std::string& title, Listener* listener) {
    SDL_Rect screen{0, 0, defaultWidth, defaultHeight};
    SDL_GetDisplayBounds(0, &screen);
    // The window is centred on display 0. For example, a display 1920 wide and a window 1280 wide
    // give x = screen.x + 320.
    const int x = screen.x + (screen.w - defaultWidth) / 2;
    const int y = screen.y + (screen.h - defaultHeight) / 2;
    // The renderer's Vulkan surface needs the Vulkan flag where the video driver has it.
    sdlWindow_ = SDL_CreateWindow(title.c_str(), x, y, defaultWidth, defaultHeight,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_VULKAN);
    if (sdlWindow_ == nullptr) {
        // Retried without the Vulkan flag when creation with it fails.
        sdlWindow_ = SDL_CreateWindow(title.c_str(), x, y, defaultWidth, defaultHeight, SDL_WINDOW_RESIZABLE);
    }
    if (sdlWindow_ == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return false;
    }
    // Set before attach so the destructor knows to destroy this window; attach then skips adoption
    // because sdlWindow_ is already set.
    ownsSdlWindow_ = true;
    attach(nativeWindowHandle(sdlWindow_), listener, static_cast<std::uint32_t>(SDL_ThreadID()));
    return true;
}

// Installs at most once, and only when the listener asks for window message filtering.
void ApplicationWindow::installSdlEventFilter() {
    if (sdlEventFilterInstalled_ || sdlWindow_ == nullptr || listener_ == nullptr ||
        !listener_->usesWindowMessageFilter()) {
        return;
    }
    // The earlier filter is kept so eventFilter can chain to it and the destructor can restore it;
    // when there is none, both are cleared.
    if (SDL_GetEventFilter(&previousSdlEventFilter_, &previousSdlEventFilterUserData_) != SDL_TRUE) {
        previousSdlEventFilter_ = nullptr;
        previousSdlEventFilterUserData_ = nullptr;
    }
    SDL_SetEventFilter(&eventFilter, this);
    sdlEventFilterInstalled_ = true;
}

// Returning 0 drops the event and 1 keeps it. An event the listener consumes is dropped; otherwise
// the earlier filter, if any, decides.
int SDLCALL ApplicationWindow::eventFilter(void* window, SDL_Event* event) {
    auto* self = static_cast<ApplicationWindow*>(window);
    if (self->listener_->sdlEventFilter(event)) return 0;
    if (self->previousSdlEventFilter_ != nullptr) {
        return self->previousSdlEventFilter_(self->previousSdlEventFilterUserData_, event);
    }
    return 1;
}

void ApplicationWindow::setFullScreen(bool fullScreen) {
    if (fullScreen == fullScreen_ || sdlWindow_ == nullptr) return;
    if (SDL_SetWindowFullscreen(sdlWindow_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "SDL_SetWindowFullscreen failed: %s\n", SDL_GetError());
        return;
    }
    // Recorded only on success, so a failed switch is tried again on the next call.
    fullScreen_ = fullScreen;
}

void ApplicationWindow::detectRefreshRate() {
    DisplayMode mode;
    // On a failed query refreshRate_ keeps its previous value.
    if (sdlWindow_ == nullptr || !displayModeQuery_(sdlWindow_, mode)) return;
    refreshRate_ = roundedRefreshRate(mode);
}

bool ApplicationWindow::checkMoved() {
    if (sdlWindow_ == nullptr) return false;
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(sdlWindow_, &x, &y);
    // Returns true only when the position differs from the last one recorded, and then records the
    // new position.
    if (x == lastX_ && y == lastY_) return false;
    lastX_ = x;
    lastY_ = y;
    return true;
}

}  // namespace Lumora
