/*
 * Tests how varkon::read_controller answers for each port. With no input script loaded it answers
 * from the keyboard bindings. With a script loaded, the script's current entry replaces the first
 * controller's button word and stick, and the other ports read zero. Each case starts from a fresh
 * RDRAM, SDL events and game controllers on the dummy video driver, the default bindings, and a
 * keyboard state source that returns this file's held_keys array, so pressing a key is only a
 * write plus a poll. Mouse aim is read back from a yaw float that varkon_read_mouse_aim keeps in
 * RDRAM, and device queries are checked against virtual SDL joysticks.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "aim.hpp"
#include "controller_reads.hpp"
#include "default_bindings.hpp"
#include "input_script.hpp"
#include "testkit/rdram_test.hpp"
#include "vexoinput/bindings.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/profile_file.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/shown_contexts.hpp"

namespace {

// RDRAM addresses where varkon_read_mouse_aim keeps the yaw and pitch floats that read_yaw reads
// back.
constexpr std::uint32_t aim_yaw_address = 0x80300000;
constexpr std::uint32_t aim_pitch_address = 0x80300004;

// The keyboard the polls see.
std::array<std::uint8_t, SDL_NUM_SCANCODES> held_keys{};

// One result of read_controller: delivered is its return value, and the other fields are what it
// wrote through its out pointers. They start at zero, so a field it leaves untouched reads as
// zero.
struct Read {
    bool delivered = false;
    std::uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
};

class ControllerReads : public testkit::RdramTest {
protected:
    void SetUp() override {
        RdramTest::SetUp();
        // Set before SDL_Init so SDL needs no real display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // The tab is kept so a case can later switch mouse aim on through its mouse_sensitivity
        // option.
        general = &vexoui::config::create_general_tab({true, true, true}, "General");
        varkon::set_default_bindings();  // A on E, Right on the right arrow
        // held_keys is shared by every case, so each case starts with no key held.
        held_keys.fill(0);
        // Polls read the keyboard from held_keys instead of from SDL, so a case presses a key by
        // writing this array.
        vexoinput::set_keyboard_state_source(
            [] { return vexoinput::KeyboardState{held_keys.data(), static_cast<int>(held_keys.size()), 0}; });
        // The single-player profiles with those defaults.
        vexoinput::load_input_profiles(::testing::TempDir() + "no_such_folder/controls.json");
    }

    void TearDown() override {
        // Deletes the script that load_script may have written. For cases without a script,
        // std::remove only fails quietly.
        std::remove(script_path.c_str());
        SDL_Quit();
        RdramTest::TearDown();
    }

    // A fresh Read supplies the out pointers, so anything read_controller does not write stays
    // zero.
    static Read read(std::uint32_t port) {
        Read r;
        r.delivered = varkon::read_controller(port, &r.buttons, &r.x, &r.y);
        return r;
    }

    // SDL_PushEvent returns 1 only when the event was queued.
    static void push_event(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

    // Polls at once so the key is latched before the next read.
    static void press(SDL_Scancode key) {
        held_keys[key] = 1;
        vexoinput::poll_devices();
    }

    // The stream is a temporary, so the text is flushed and the file closed before
    // load_input_script opens it.
    void load_script(const std::string& text) {
        std::ofstream(script_path) << text;
        ASSERT_TRUE(varkon::load_input_script(script_path));
    }

    // Sensitivity 1 for both axes. Cases call this once before acting, so later values show only
    // what the reads in between fed to aim.
    float read_yaw() {
        varkon::varkon_read_mouse_aim(rdram, aim_yaw_address, 1.0f, aim_pitch_address, 1.0f, nullptr, -1.0f, 1.0f);
        return f32_at(aim_yaw_address);
    }

    // Set in SetUp; used to turn mouse aim on.
    vexo::config::Config* general = nullptr;
    // One file per process: CTest runs the cases of this file side by side.
    std::string script_path = ::testing::TempDir() + "varkon_controller_script_" + std::to_string(getpid()) + ".txt";
};

// Through the default bindings, E alone gives the expected button word on port 0 and the right
// arrow gives x = 1.0.
TEST_F(ControllerReads, WithoutAScriptTheBindingsAnswer) {
    press(SDL_SCANCODE_E);
    press(SDL_SCANCODE_RIGHT);
    const Read first = read(0);
    EXPECT_TRUE(first.delivered);
    EXPECT_EQ(first.buttons, 0x8000u);
    EXPECT_EQ(first.x, 1.0f);
    EXPECT_EQ(read(1).buttons, 0u);  // no controller for the second player
}

// The first entry applies on the very first read. Port 0 gets the entry's buttons with a centred
// stick even though keys are held, and ports 1 to 3 read zero.
TEST_F(ControllerReads, AScriptHoldsItsButtonsFromTheFirstReadOnTheFirstControllerOnly) {
    // The entry's button field 1000 comes out as the word 0x1000.
    load_script("# hold Start\n0 1000 0 0\n");
    press(SDL_SCANCODE_E);
    press(SDL_SCANCODE_RIGHT);
    const Read first = read(0);
    EXPECT_TRUE(first.delivered);
    EXPECT_EQ(first.buttons, 0x1000u);  // the whole word is replaced
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(first.y, 0.0f);
    for (std::uint32_t port : {1u, 2u, 3u}) {
        EXPECT_EQ(read(port).buttons, 0u) << port;
    }
}

// Buttons and stick are zero, so the E binding still sets the buttons. The trailing 10 and -4 feed
// aim, and the two reads below give 2 × 10 = 20 units of yaw.
TEST_F(ControllerReads, AnEntryWithoutButtonsOrStickLeavesTheBindingsAndFeedsAim) {
    load_script("0 0 0 0 10 -4\n");
    // Baseline read before any entry has been fed.
    read_yaw();
    press(SDL_SCANCODE_E);
    const Read r = read(0);
    EXPECT_EQ(r.buttons, 0x8000u);
    read(0);  // the aim motion is fed on every read while the entry is current
    EXPECT_FLOAT_EQ(read_yaw(), 20.0f * varkon::aim_radians_per_unit);
}

// A nonzero word replaces the buttons, mouse-Z bit included, and zeroes the stick; 0x18000 keeps
// 0x8000. A stick-only entry marks the state delivered, and an all-zero entry changes nothing, not
// even delivered.
TEST_F(ControllerReads, ScriptEntriesReplaceButtonsIncludingAMouseZ) {
    varkon::ControllerState state{varkon::z_trigger_bit | 0x8000, 0.5f, 0.5f, true};
    varkon::apply_script_entry({2.0, 0x18000, 0.0f, 0.0f, 0.0f, 0.0f}, state);
    EXPECT_EQ(state.buttons, 0x8000u);  // low 16 bits of the entry's word
    EXPECT_EQ(state.stick_x, 0.0f);
    varkon::ControllerState stick_only;
    varkon::apply_script_entry({0.0, 0, -0.25f, 0.0f, 0.0f, 0.0f}, stick_only);
    EXPECT_TRUE(stick_only.delivered);
    EXPECT_EQ(stick_only.stick_x, -0.25f);
    varkon::ControllerState untouched{0x4000, 0.5f, 0.0f, false};
    varkon::apply_script_entry({0.0, 0, 0.0f, 0.0f, 0.0f, 0.0f}, untouched);
    EXPECT_EQ(untouched.buttons, 0x4000u);
    EXPECT_FALSE(untouched.delivered);
}

// Motion reaches aim only with a nonzero mouse_sensitivity and no shown UI context. Motion latched
// by one poll waits until both conditions hold.
TEST_F(ControllerReads, MouseMotionReachesAimOnlyWhenAimIsOnAndNoUiCapturesInput) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 10;
    read_yaw();

    push_event(motion);
    // Moves the pushed SDL event into the input layer; the following poll latches the motion.
    vexoinput::pump_events();
    vexoinput::poll_devices();
    read(0);  // mouse_sensitivity 0: aim is off
    EXPECT_EQ(read_yaw(), 0.0f);

    // Turns aim on; the shown context below must still block it.
    general->set_option_value("mouse_sensitivity", vexo::config::Value{50.0});
    const vexoui::ContextId menu = vexoui::create_context();
    vexoui::show_context(menu);
    read(0);
    EXPECT_EQ(read_yaw(), 0.0f);

    vexoui::hide_context(menu);
    read(0);  // the motion the poll latched, at half sensitivity
    EXPECT_FLOAT_EQ(read_yaw(), 5.0f * varkon::aim_radians_per_unit);
}

// Adds a virtual SDL game controller with every standard axis and button, pumps so vexoinput sees
// it, and returns the opened handle.
SDL_Joystick* attach_controller() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    vexoinput::pump_events();
    return SDL_JoystickOpen(index);
}

// Port 0 always reports a device, port n reports one once more than n controllers are connected,
// and only port 0 reports a pak.
TEST_F(ControllerReads, WithoutAssignedPlayersTheFirstControllerAndEachConnectedOneArePresent) {
    struct Expected {
        std::uint32_t device;
        std::uint32_t pak;
    };
    const auto check = [](std::uint32_t connected) {
        for (std::uint32_t port = 0; port < 4; ++port) {
            const ostrel::input::DeviceInfo info = varkon::query_controller_device(port);
            // With 3 connected, ports 0 to 2 are present and port 3 is not; with none, port 0
            // still is.
            const bool present = port == 0 || port < connected;
            EXPECT_EQ(info.connected_device, present ? 1u : 0u) << connected << " connected, port " << port;
            EXPECT_EQ(info.connected_pak, port == 0 ? 1u : 0u) << connected << " connected, port " << port;
        }
    };
    check(0);
    attach_controller();
    check(1);
    attach_controller();
    attach_controller();
    // Guards the count so that check(3) tests the ports rather than a failed attach.
    ASSERT_EQ(vexoinput::get_connected_controller_count(), 3u);
    check(3);
}

}  // namespace
