// The window callbacks under SDL's dummy video driver.
#include <cstdlib>

#include <SDL.h>
#include <gtest/gtest.h>

#include "startup_options.hpp"
#include "vexoui/window.hpp"
#include "window.hpp"

namespace {

// Scans window ids 0 to 15 for the first window SDL knows, because open_window returns a handle
// rather than the SDL window.
SDL_Window* first_window() {
    for (Uint32 id = 0; id < 16; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
    }
    return nullptr;
}

class WindowCallbacks : public ::testing::Test {
protected:
    // Set before init_video so SDL chooses the dummy driver and needs no display.
    void SetUp() override { ::setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

TEST_F(WindowCallbacks, VideoStartsAndNamesItsDriver) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(varkon::init_video(), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SDL Video Driver: dummy\n");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER),
              static_cast<Uint32>(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER));
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "1");
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS), "0");
}

TEST_F(WindowCallbacks, TheWindowHasTheCommandLinesSize) {
    const char* arguments[] = {"vexo", "--window", "1280x720"};
    // startup_options() returns a reference, so this assignment makes "--window 1280x720" the size
    // that open_window uses.
    varkon::startup_options() = varkon::parse_command_line(3, arguments);
    varkon::init_video();

    const ostrel::renderer::WindowHandle handle = varkon::open_window(0);
    // The handle records the SDL thread id of the thread that opened the window.
    EXPECT_EQ(handle.thread_id, static_cast<std::uint32_t>(SDL_ThreadID()));

    SDL_Window* window = first_window();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Varkon 3: Vexocast");
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);
    int width = 0;
    int height = 0;
    // The size is read back through vexoui, which therefore sees the window open_window made.
    vexoui::get_window_size_in_pixels(&width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);

    varkon::frame_update(0);
}

TEST(VideoStart, AnUnknownDriverEndsTheProgram) {
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    // EXPECT_EXIT runs init_video in a child process; an unknown driver makes it exit with status
    // 1 and write the SDL failure message to stderr.
    EXPECT_EXIT(varkon::init_video(), testing::ExitedWithCode(1), "Failed to initialize SDL2: ");
}

}  // namespace
