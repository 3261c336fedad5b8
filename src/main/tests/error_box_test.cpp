#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "dialog_stand_in.hpp"
#include "error_box.hpp"
#include "temp_folder.hpp"
#include "vexo/lifecycle.hpp"

namespace {

// The dialog stand-in first in PATH, and SDL's events running headless.
class ErrorBoxDialog : public ::testing::Test {
protected:
    void SetUp() override {
        port_test::write_dialog_stand_in(dialog_folder);
        ::setenv("PATH", (dialog_folder.string() + ":" + std::getenv("PATH")).c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    void TearDown() override {
        // 0 means no dialog was seen, so there is nothing to kill.
        if (dialog != 0 && !port_test::process_ends(dialog)) ::kill(dialog, SIGKILL);
        SDL_Quit();
    }

    // Shows the box on a thread of its own, as the game start does, and waits for its dialog.
    std::future<void> open_box(const char* message) {
        std::future<void> shown = std::async(std::launch::async, [message] { varkon::show_error_box(message); });
        dialog = port_test::wait_for_dialog(dialog_folder);
        return shown;
    }

    port_test::TempFolder folder{"error_box_dialog"};
    std::filesystem::path dialog_folder = folder.path() / "dialog";
    pid_t dialog = 0;
};

TEST_F(ErrorBoxDialog, TheDialogIsAnErrorTitledWithTheProgramAndEndsWhenTheProgramQuits) {
    std::future<void> shown = open_box("-disk <on> fire");
    ASSERT_NE(dialog, 0);
    // A ready future within 300 ms would mean the box returned without waiting for its dialog.
    EXPECT_EQ(shown.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "the box did not wait";

    testing::internal::CaptureStdout();
    // The exit request is what releases the box; the message is also printed on standard output
    // with an [ERROR] prefix.
    vexo::request_exit();
    ASSERT_EQ(shown.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the box held on";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ERROR] -disk <on> fire\n");
    EXPECT_TRUE(port_test::process_ends(dialog));
    std::ifstream arguments(dialog_folder / "arguments");
    const std::string text((std::istreambuf_iterator<char>(arguments)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "--error\n--no-markup\n--title=Varkon 3: Vexocast\n--text=-disk <on> fire\n");
}

TEST_F(ErrorBoxDialog, ClosingTheMainWindowWhileTheBoxIsOpenQuits) {
    std::future<void> shown = open_box("Error opening stored ROM! Please restart this program.");
    ASSERT_NE(dialog, 0);

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);

    // exit_requested already holds right after the window-close event is pushed, and the box then
    // returns and its dialog ends.
    EXPECT_TRUE(vexo::exit_requested());
    ASSERT_EQ(shown.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the box held on";
    EXPECT_TRUE(port_test::process_ends(dialog));
}

}  // namespace
