/*
 * Checks ApplicationWindow on an X11-backed SDL fixture: how its event filter chains with a filter
 * the host installed earlier and puts that filter back when the window is destroyed, attaching to
 * an existing SDL window, full-screen changes, move detection and refresh rates from an injected
 * display-mode query. RecordingListener records user-event codes and consumes code 1.
 * previousFilter counts user events and drops code 3. pushUserEvent reports, through
 * SDL_PushEvent's result, whether the chain kept or dropped an event. SetUp resets the count and
 * installs previousFilter before every test, so each window finds it as the previous filter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lumora/app/application_window.hpp"
#include "sdl_x11_fixture.hpp"

namespace {

using Lumora::ApplicationWindow;
using Lumora::DisplayMode;

// User-event codes: 1 is consumed by the listener, 2 passes every filter, and 3 is dropped by the
// host filter.
constexpr Sint32 consumedCode = 1;
constexpr Sint32 passedCode = 2;
constexpr Sint32 droppedByPreviousCode = 3;

class RecordingListener : public ApplicationWindow::Listener {
public:
    explicit RecordingListener(bool wantsInput = true) : wantsInput_(wantsInput) {}
    // A listener that returns false here gets no filter installed, as the attach test shows.
    bool usesWindowMessageFilter() override { return wantsInput_; }
    // Non-user events are never consumed, and user events are recorded before the decision, so
    // consumed codes also appear in seenCodes.
    bool sdlEventFilter(SDL_Event* event) override {
        if (event->type != SDL_USEREVENT) return false;
        seenCodes.push_back(event->user.code);
        return event->user.code == consumedCode;
    }
    std::vector<Sint32> seenCodes;

private:
    bool wantsInput_;
};

// The host's own filter, installed before the window's.
int previousFilterCalls = 0;
// Keeps every non-user event, counts each user event it sees and drops only code 3.
int SDLCALL previousFilter(void*, SDL_Event* event) {
    if (event->type != SDL_USEREVENT) return 1;
    ++previousFilterCalls;
    return event->user.code == droppedByPreviousCode ? 0 : 1;
}

// SDL_PushEvent runs the filter: 1 when the event was queued, 0 when it was dropped.
int pushUserEvent(Sint32 code) {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    event.user.code = code;
    return SDL_PushEvent(&event);
}

class ApplicationWindowTest : public lumora_testing::SdlX11Test {
protected:
    void SetUp() override {
        SdlX11Test::SetUp();
        if (HasFatalFailure()) return;
        previousFilterCalls = 0;
        SDL_SetEventFilter(&previousFilter, nullptr);
    }
};

TEST_F(ApplicationWindowTest, EventFilterDropsConsumedEventsAndChainsTheOthers) {
    RecordingListener listener;
    ApplicationWindow window;
    ASSERT_TRUE(window.create("Lumora", &listener));
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.sdlWindow(), &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_NE(window.nativeWindow(), nullptr);

    // Before installSdlEventFilter only the host filter runs, so the event is queued and counted
    // once.
    EXPECT_EQ(pushUserEvent(passedCode), 1);
    EXPECT_TRUE(listener.seenCodes.empty()) << "no filter before the first install";
    EXPECT_EQ(previousFilterCalls, 1);
    previousFilterCalls = 0;

    window.installSdlEventFilter();
    window.installSdlEventFilter();  // a second install must not chain the filter to itself
    // The listener consumes code 1 first, so the host filter is never asked.
    EXPECT_EQ(pushUserEvent(consumedCode), 0);
    EXPECT_EQ(previousFilterCalls, 0);
    EXPECT_EQ(pushUserEvent(passedCode), 1);
    // Code 3 passes the listener and reaches the host filter, which drops it: two host calls in
    // all.
    EXPECT_EQ(pushUserEvent(droppedByPreviousCode), 0);
    EXPECT_EQ(previousFilterCalls, 2);
    // Each code is recorded once; a filter chained to itself would record each code twice.
    EXPECT_EQ(listener.seenCodes, (std::vector<Sint32>{consumedCode, passedCode, droppedByPreviousCode}));
}

TEST_F(ApplicationWindowTest, DestroyedWindowPutsThePreviousFilterBack) {
    RecordingListener listener;
    {
        ApplicationWindow window;
        ASSERT_TRUE(window.create("Lumora", &listener));
        window.installSdlEventFilter();
        EXPECT_EQ(pushUserEvent(consumedCode), 0);
    }
    SDL_EventFilter filter = nullptr;
    void* userData = nullptr;
    // Destroying the window reinstalled previousFilter, so code 1 is queued again and the listener
    // gains nothing beyond its one earlier event.
    ASSERT_TRUE(SDL_GetEventFilter(&filter, &userData));
    EXPECT_EQ(filter, &previousFilter);
    EXPECT_EQ(pushUserEvent(consumedCode), 1);
    EXPECT_EQ(listener.seenCodes.size(), 1u);
}

TEST_F(ApplicationWindowTest, AttachTakesTheHostsSdlWindowAndFiltersOnlyForAListenerThatWantsInput) {
    SDL_Window* host = SDL_CreateWindow("host", 0, 0, 320, 240, 0);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(SDL_GetWindowID(host), 1u);

    RecordingListener wantsInput;
    ApplicationWindow attached;
    // Attaching takes the host window's native X11 handle, the listener and thread id 7; sdlWindow
    // then returns the host's own SDL window.
    attached.attach(reinterpret_cast<void*>(x11Window(host)), &wantsInput, 7);
    EXPECT_EQ(attached.sdlWindow(), host);
    EXPECT_EQ(attached.threadId(), 7u);

    RecordingListener noInput(false);
    ApplicationWindow quiet;
    quiet.attach(reinterpret_cast<void*>(x11Window(host)), &noInput, 7);
    EXPECT_EQ(quiet.sdlWindow(), host) << "the renderer presents into it all the same";
    // For a listener that wants no input, installing leaves previousFilter as SDL's filter.
    quiet.installSdlEventFilter();
    SDL_EventFilter filter = nullptr;
    void* userData = nullptr;
    SDL_GetEventFilter(&filter, &userData);
    EXPECT_EQ(filter, &previousFilter);
    // The test created the host window, so the test destroys it.
    SDL_DestroyWindow(host);
}

TEST_F(ApplicationWindowTest, FullScreenChangesOnlyWhenTheStateDoes) {
    RecordingListener listener;
    ApplicationWindow window;
    ASSERT_TRUE(window.create("Lumora", &listener));
    window.setFullScreen(true);
    EXPECT_TRUE(SDL_GetWindowFlags(window.sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);

    // Left behind the window's back: a second request to enter is no change to it.
    SDL_SetWindowFullscreen(window.sdlWindow(), 0);
    // The window still records full screen, so this call changes nothing and the flag SDL cleared
    // stays clear.
    window.setFullScreen(true);
    EXPECT_FALSE(SDL_GetWindowFlags(window.sdlWindow()) & SDL_WINDOW_FULLSCREEN);

    // Leaving and then entering again brings the desktop full-screen flag back.
    window.setFullScreen(false);
    EXPECT_FALSE(window.isFullScreen());
    window.setFullScreen(true);
    EXPECT_TRUE(SDL_GetWindowFlags(window.sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(ApplicationWindowTest, CheckMovedReportsTheFirstCallAndEveryMove) {
    RecordingListener listener;
    ApplicationWindow window;
    ASSERT_TRUE(window.create("Lumora", &listener));
    // The first call reports a move; later calls report none until the position changes.
    EXPECT_TRUE(window.checkMoved());
    EXPECT_FALSE(window.checkMoved());
    SDL_SetWindowPosition(window.sdlWindow(), 40, 30);
    // Pumping events lets SDL process the move before it is checked.
    SDL_PumpEvents();
    EXPECT_TRUE(window.checkMoved());
    EXPECT_FALSE(window.checkMoved());
}

// Globals feed scriptedDisplayMode because the window takes a plain function pointer, which holds
// no state of its own.
DisplayMode scriptedMode;
bool scriptedQueryWorks = true;
bool scriptedDisplayMode(SDL_Window*, DisplayMode& mode) {
    mode = scriptedMode;
    return scriptedQueryWorks;
}

TEST_F(ApplicationWindowTest, RefreshRateIsRoundedFromTheDisplayMode) {
    RecordingListener listener;
    ApplicationWindow window(&scriptedDisplayMode);
    ASSERT_TRUE(window.create("Lumora", &listener));
    struct Case {
        DisplayMode mode;
        std::uint32_t expected;
    };
    // 59 reads as 60 and 119 as 120, while 143 and 144 are kept; {30, true} gives 60.
    const Case cases[] = {{{59, false}, 60}, {{119, false}, 120}, {{143, false}, 143},
                          {{144, false}, 144}, {{30, true}, 60}, {{60, false}, 60}};
    scriptedQueryWorks = true;
    for (const Case& test : cases) {
        scriptedMode = test.mode;
        window.detectRefreshRate();
        EXPECT_EQ(window.refreshRate(), test.expected) << test.mode.refreshRate;
    }
    // With the query failing, 75 is ignored and the 60 from the last case remains.
    scriptedMode = {75, false};
    scriptedQueryWorks = false;
    window.detectRefreshRate();
    EXPECT_EQ(window.refreshRate(), 60u) << "a failed query keeps the last rate";
}

}  // namespace
