/*
 * Drives the input layer through SDL's real event queue. Tests push keyboard, mouse and
 * virtual-controller events, call pump_events to take them in and poll_devices to turn them into
 * state, then read one player's N64 pad. Key state read after pump_events alone is still the old
 * one, and only the following poll_devices makes it count. Default mappings are set per case
 * before the first read, after which they are fixed. Shown UI contexts and the general tab's mouse
 * sensitivity also shape what the reads give.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexoinput/bindings.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/shown_contexts.hpp"
#include "virtual_controller.hpp"

namespace {

using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

// What read_n64_controller_state gives for one player: valid is its return value, buttons the
// button mask (A 0x8000, Z 0x2000, START 0x1000, C Left 0x0002 in these cases) and x, y the stick.
struct Pad {
    bool valid = false;
    std::uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// SDL's event and controller subsystems on the dummy video driver, the general
// configuration the input reads its options from, and virtual game controllers.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        // The dummy driver lets SDL start with no display; setenv's last argument 1 overwrites any
        // value already set.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        // create_general_tab returns a reference, and keeping its address lets a case change
        // options such as mouse_sensitivity later.
        general = &vexoui::config::create_general_tab({true, true, true}, "General");
        // Each case binds the console inputs it reads and no others.
        for (int input = 0; input <= static_cast<int>(GameInput::DPAD_RIGHT); ++input) {
            vexoinput::set_default_keyboard_mapping(static_cast<GameInput>(input), {});
            vexoinput::set_default_controller_mapping(static_cast<GameInput>(input), {});
        }
    }

    void TearDown() override { SDL_Quit(); }

    // Only the scancode is filled; the event waits in SDL's queue until pump_events takes it.
    static void press(SDL_Scancode key, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Pumping comes first: polling before it would read the keys as they stood before the pushed
    // events.
    static void pump_and_poll() {
        vexoinput::pump_events();
        vexoinput::poll_devices();
    }

    static Pad read(std::int32_t player) {
        Pad pad;
        // Writes through the three pointers; valid is false for a player with no device, such as
        // player 1 when only the keyboard is present.
        pad.valid = vexoinput::read_n64_controller_state(player, &pad.buttons, &pad.x, &pad.y);
        return pad;
    }

    // A virtual game controller, opened by the input through its device event.
    static SDL_Joystick* attach_controller() {
        const int index = vexoinput_test::attach_virtual_controller();
        // The test's own handle is what SDL_JoystickSetVirtualButton and
        // SDL_JoystickSetVirtualAxis need later.
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        // Without this pump the input would not yet count the controller.
        pump_and_poll();
        return joystick;
    }

    vexo::config::Config* general = nullptr;
};

// Keyboard defaults for a few console inputs.
void bind_keyboard_defaults() {
    // The Down arrow drives Y_AXIS_POS and the Up arrow Y_AXIS_NEG; the A key is C Left and E is
    // A.
    vexoinput::set_default_keyboard_mapping(GameInput::Y_AXIS_POS, {{InputType::Keyboard, SDL_SCANCODE_DOWN}});
    vexoinput::set_default_keyboard_mapping(GameInput::Y_AXIS_NEG, {{InputType::Keyboard, SDL_SCANCODE_UP}});
    vexoinput::set_default_keyboard_mapping(GameInput::X_AXIS_POS, {{InputType::Keyboard, SDL_SCANCODE_RIGHT}});
    vexoinput::set_default_keyboard_mapping(GameInput::A, {{InputType::Keyboard, SDL_SCANCODE_E}});
    vexoinput::set_default_keyboard_mapping(GameInput::START, {{InputType::Keyboard, SDL_SCANCODE_RETURN}});
    vexoinput::set_default_keyboard_mapping(GameInput::C_LEFT, {{InputType::Keyboard, SDL_SCANCODE_A}});
}

TEST_F(Input, KeysDriveTheFirstPlayersButtonsAndStickFromTheNextPoll) {
    bind_keyboard_defaults();
    press(SDL_SCANCODE_DOWN, true);  // the game's Up
    press(SDL_SCANCODE_E, true);
    press(SDL_SCANCODE_A, true);
    vexoinput::pump_events();
    Pad pad = read(0);
    EXPECT_TRUE(pad.valid);
    EXPECT_EQ(pad.buttons, 0u) << "keys count from the next poll";

    // This poll takes in the keys pumped before it: A and C Left are down, and Y_AXIS_POS gives y
    // = 1.
    vexoinput::poll_devices();
    pad = read(0);
    EXPECT_EQ(pad.buttons, 0x8000 | 0x0002);
    EXPECT_EQ(pad.x, 0.0f);
    EXPECT_EQ(pad.y, 1.0f);

    press(SDL_SCANCODE_DOWN, false);
    press(SDL_SCANCODE_RIGHT, true);
    press(SDL_SCANCODE_RETURN, true);
    pump_and_poll();
    pad = read(0);
    // Releasing Down brings y back to 0, Right pushes x to 1, and Return adds START to the keys
    // still held.
    EXPECT_EQ(pad.buttons, 0x8000 | 0x0002 | 0x1000);
    EXPECT_EQ(pad.x, 1.0f);
    EXPECT_EQ(pad.y, 0.0f);
    // The keyboard is the first player's only.
    EXPECT_FALSE(read(1).valid);
}

TEST_F(Input, TheReadUsesTheDefaultsAsTheyStoodWhenFixed) {
    vexoinput::set_default_keyboard_mapping(GameInput::A, {{InputType::Keyboard, SDL_SCANCODE_E}});
    vexoinput::set_default_keyboard_mapping(GameInput::A, {{InputType::Keyboard, SDL_SCANCODE_P}});  // replaces
    // The first read fixes the defaults, so the next set_default_keyboard_mapping throws and the
    // binding stays on P.
    read(0);
    EXPECT_THROW(vexoinput::set_default_keyboard_mapping(GameInput::A, {{InputType::Keyboard, SDL_SCANCODE_E}}),
                 std::runtime_error);
    press(SDL_SCANCODE_E, true);
    pump_and_poll();
    // E no longer drives A, because the second call replaced it.
    EXPECT_EQ(read(0).buttons, 0u);
    press(SDL_SCANCODE_P, true);
    pump_and_poll();
    EXPECT_EQ(read(0).buttons, 0x8000);
}

TEST_F(Input, AShownUiContextMakesThePadNeutral) {
    bind_keyboard_defaults();
    press(SDL_SCANCODE_E, true);
    pump_and_poll();
    EXPECT_FALSE(vexoinput::is_game_input_blocked_by_ui());
    const vexoui::ContextId launcher = vexoui::create_context();
    vexoui::show_context(launcher);
    // Showing a context is enough; no pump or poll is needed for the block to take effect.
    EXPECT_TRUE(vexoinput::is_game_input_blocked_by_ui());
    const Pad pad = read(0);
    EXPECT_TRUE(pad.valid);
    EXPECT_EQ(pad.buttons, 0u);
    vexoui::hide_context(launcher);
    // Once the context is hidden, the held E shows again without a new poll, so the block hides
    // the state rather than clearing it.
    EXPECT_EQ(read(0).buttons, 0x8000);
}

TEST_F(Input, ControllerButtonsAndAxisDirectionsFollowTheirBindings) {
    // As the port binds them: A on the right shoulder, Z on the right trigger, the
    // game's Up on the right stick pushed down, C Left on the left stick pushed left.
    vexoinput::set_default_controller_mapping(
        GameInput::A, {{InputType::ControllerButton, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}});
    // The positive side of the right trigger's axis drives Z; ids are the axis index plus one, so
    // 0 never names an axis.
    vexoinput::set_default_controller_mapping(GameInput::Z, {{InputType::ControllerAxis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT + 1}});
    vexoinput::set_default_controller_mapping(GameInput::Y_AXIS_POS, {{InputType::ControllerAxis, SDL_CONTROLLER_AXIS_RIGHTY + 1}});
    vexoinput::set_default_controller_mapping(GameInput::C_LEFT, {{InputType::ControllerAxis, -(SDL_CONTROLLER_AXIS_LEFTX + 1)}});
    EXPECT_EQ(vexoinput::get_connected_controller_count(), 0u);
    SDL_Joystick* first = attach_controller();
    SDL_Joystick* second = attach_controller();
    // Controllers take players in attach order: first is player 0 and second is player 1.
    ASSERT_EQ(vexoinput::get_connected_controller_count(), 2u);

    SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
    // 16384 of 32768 is half the positive range, giving y about 0.5, hence the tolerance.
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_RIGHTY, 16384);
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    // A trigger's raw axis runs from -32768 (released) to 32767: this is a fifth of the way.
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -19660);
    pump_and_poll();

    const Pad one = read(0);
    EXPECT_TRUE(one.valid);
    // A comes from the shoulder and Z from the fully pressed trigger; a fifth of the way on the
    // second pad's trigger does not press Z.
    EXPECT_EQ(one.buttons, 0x8000 | 0x2000);
    EXPECT_NEAR(one.y, 0.5f, 0.001f);
    const Pad two = read(1);
    EXPECT_TRUE(two.valid);
    // Only C Left is down, from the left stick pushed fully left.
    EXPECT_EQ(two.buttons, 0x0002);
    // With two controllers there is no player 2.
    EXPECT_FALSE(read(2).valid);
}

TEST_F(Input, ARemovedControllerIsClosed) {
    attach_controller();
    ASSERT_EQ(vexoinput::get_connected_controller_count(), 1u);
    // Index 0 is the only virtual joystick here; detaching it sends the removal event that the
    // next pump takes in.
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
    pump_and_poll();
    EXPECT_EQ(vexoinput::get_connected_controller_count(), 0u);
}

TEST_F(Input, MouseMotionIsScaledBySensitivityAndTakenOnce) {
    // A value of 50 halves the motion: the two pushed events add up to 20 and -8, which read back
    // as 10 and -4.
    general->set_option_value("mouse_sensitivity", vexo::config::Value{50.0});
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = 10;
    event.motion.yrel = -4;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    vexoinput::pump_events();
    float dx = 0.0f;
    float dy = 0.0f;
    vexoinput::read_mouse_motion(&dx, &dy);
    EXPECT_EQ(dx, 10.0f);
    EXPECT_EQ(dy, -4.0f);
    // The first read took the whole sum, so a second read gives zero.
    vexoinput::read_mouse_motion(&dx, &dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
}

}  // namespace
