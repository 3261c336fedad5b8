#pragma once
// The window the renderer draws into: the host's SDL window, or one of its own. Input
// reaches the listener through an SDL event filter on the thread that pumps SDL events.

#include <cstdint>
#include <string>

#include <SDL.h>

namespace Lumora {

// The display mode of the screen a window is on, as far as the refresh rate needs it.
struct DisplayMode {
    std::uint32_t refreshRate = 0;  // Hz
    bool interlaced = false;
};

// Fills `mode` for the window's screen; false (with a message on stderr) when it cannot.
using DisplayModeQuery = bool (*)(SDL_Window* window, DisplayMode& mode);
bool sdlDisplayMode(SDL_Window* window, DisplayMode& mode);
// The window system's own handle of an SDL window (X11 window or Wayland surface); null
// when SDL cannot tell it (the dummy video driver has none).
void* nativeWindowHandle(SDL_Window* window);

// Interlaced modes show twice their frame rate; a rate ending in 9 (59, 119) is the
// 1000/1001 form of the next whole rate.
std::uint32_t roundedRefreshRate(const DisplayMode& mode);

class ApplicationWindow {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // True when the listener wants the window's input.
        virtual bool usesWindowMessageFilter() = 0;
        // True when the listener consumed the event.
        virtual bool sdlEventFilter(SDL_Event* event) = 0;
    };

    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 720;

    explicit ApplicationWindow(DisplayModeQuery displayModeQuery = &sdlDisplayMode);
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    // Takes the host's window (its native handle and the id of the thread that pumps its
    // events). A listener that wants input gets it through the SDL window of id 1.
    void attach(void* nativeWindow, Listener* listener, std::uint32_t threadId);
    // Makes a resizable 1280 x 720 window centred on the first screen; false when SDL
    // cannot make it.
    bool create(const std::string& title, Listener* listener);
    // Installs the event filter once, when the listener wants input and there is an SDL
    // window; the filter that was there before keeps answering what the listener passes on.
    void installSdlEventFilter();
    // Borderless full screen on the window's screen (SDL's desktop full screen).
    void setFullScreen(bool fullScreen);
    void detectRefreshRate();
    std::uint32_t refreshRate() const { return refreshRate_; }
    // True when the window's top-left corner moved since the last call (and at the first).
    bool checkMoved();

    SDL_Window* sdlWindow() const { return sdlWindow_; }
    void* nativeWindow() const { return nativeWindow_; }
    std::uint32_t threadId() const { return threadId_; }
    bool isFullScreen() const { return fullScreen_; }

private:
    static int SDLCALL eventFilter(void* window, SDL_Event* event);
    void takeHostSdlWindow();

    DisplayModeQuery displayModeQuery_;
    void* nativeWindow_ = nullptr;
    Listener* listener_ = nullptr;
    std::uint32_t threadId_ = 0;
    std::uint32_t refreshRate_ = 0;
    bool fullScreen_ = false;
    int lastX_ = 0x7FFFFFFF;
    int lastY_ = 0x7FFFFFFF;
    SDL_Window* sdlWindow_ = nullptr;
    bool ownsSdlWindow_ = false;
    bool sdlEventFilterInstalled_ = false;
    SDL_EventFilter previousSdlEventFilter_ = nullptr;
    void* previousSdlEventFilterUserData_ = nullptr;
};

}  // namespace Lumora
