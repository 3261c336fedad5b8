/*
 * Runs one controller read end to end. A virtual SDL game controller holds Start and pushes the
 * right stick fully right, a game thread runs the console library's osContStartReadData and
 * osContGetReadData, and the pad those calls write into RDRAM is checked. SetUp routes the console
 * library's controller callbacks to the vexoinput and varkon input functions, and TearDown clears
 * them before SDL_Quit. SDL is pumped only on the host thread, so the host loops until the reader
 * reports that it is done.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "controller_reads.hpp"
#include "default_bindings.hpp"
#include "game/functions.hpp"
#include "ostrel/callbacks.hpp"
#include "ostrel/records/controllers.hpp"
#include "ostrel/threads.hpp"
#include "testkit/game_test.hpp"
#include "testkit/game_threads.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/profile_file.hpp"
#include "vexoui/config/general.hpp"

namespace {

// RDRAM addresses for osContInit's pattern and status outputs and for the pad array that
// osContGetReadData fills.
constexpr std::uint32_t pattern_address = 0x80300000;
constexpr std::uint32_t status_address = 0x80300010;
constexpr std::uint32_t pads_address = 0x80300020;

// The whole road of one controller read: SDL pumped on this thread, the console library's
// read on a game thread through the port's callbacks, the pad in RDRAM.
class ControllerRoad : public testkit::GameTest, public testkit::GameThreads {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Stops here if the game fixture already failed, so no threads are attached to it.
        if (HasFatalFailure()) return;
        attach_game_threads(rdram);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        vexoui::config::create_general_tab({true, true, true}, "General");
        varkon::set_default_bindings();  // Start on the Start button, the stick's right on the right stick
        vexoinput::load_input_profiles(::testing::TempDir() + "no_such_folder/controls.json");
        // The console library's controller calls land in the host input code from here on.
        ostrel::input::set_callbacks(
            {vexoinput::poll_devices, varkon::read_controller, vexoinput::set_rumble, varkon::query_controller_device});
    }

    void TearDown() override {
        // Cleared so no later call reaches SDL after SDL_Quit.
        ostrel::input::set_callbacks({});
        SDL_Quit();
        GameTest::TearDown();
    }
};

TEST_F(ControllerRoad, AVirtualControllersButtonAndStickReachTheConsolePad) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // A failed attach returns -1, and opening that gives a null handle, which the assertion
    // catches.
    SDL_Joystick* joystick = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc));
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    // Pumps so the new controller is known before osContInit asks for devices.
    vexoinput::pump_events();
    // Bit 0 of the pattern byte being set shows port 0 was reported present.
    call(game::osContInit, {0, pattern_address, status_address});
    EXPECT_EQ(u8_at(pattern_address) & 1u, 1u);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    // 32767 is the axis fully right; the final check only asks for more than 70 in the pad's
    // signed stick byte.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    std::atomic<bool> read_done{false};
    std::uint16_t buttons = 0;
    std::int8_t stick_x = 0;
    std::int8_t stick_y = 0;
    // The reading game thread keeps the processor once it is done, so nothing of this case
    // runs after it ends.
    const std::uint32_t idle = spawn_idle(99, 0);
    // Retries up to 2000 times, 1 ms apart, until the buttons read nonzero, because the virtual
    // input only arrives as the host thread pumps.
    const std::uint32_t reader = spawn_with_context(1, 10, [&, idle](MipsContext* c) {
        ostrel::start_thread(rdram, idle);
        for (int attempt = 0; attempt < 2000 && buttons == 0; ++attempt) {
            // Arguments go in a0 as in a MIPS call; the pad address is sign-extended as a 64-bit
            // register holds it.
            c->gpr[vexo::reg::a0] = 0;
            game::osContStartReadData(rdram, c);
            c->gpr[vexo::reg::a0] = vexo::sign_extend(pads_address);
            game::osContGetReadData(rdram, c);
            buttons = u16_at(pads_address + ostrel::cont_pad::button);
            stick_x = static_cast<std::int8_t>(u8_at(pads_address + ostrel::cont_pad::stick_x));
            stick_y = static_cast<std::int8_t>(u8_at(pads_address + ostrel::cont_pad::stick_y));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Set before finish() so the host stops pumping and then waits for the finish.
        read_done = true;
        finish();
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    });
    ostrel::start_thread(rdram, reader);
    // Pumps SDL here until the reader is done, so the virtual button and axis changes reach the
    // state the reads see.
    while (!read_done) {
        vexoinput::pump_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(wait_finished());
    SDL_JoystickClose(joystick);

    // Only the word Start maps to is set, so no other binding fired.
    EXPECT_EQ(buttons, 0x1000u);
    EXPECT_GT(stick_x, 70);
    EXPECT_EQ(stick_y, 0);
    // A zero error byte shows the read of port 0 did not fail.
    EXPECT_EQ(u8_at(pads_address + ostrel::cont_pad::error), 0u);
}

}  // namespace
