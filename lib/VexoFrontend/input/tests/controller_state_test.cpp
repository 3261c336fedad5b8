/*
 * Tests how the input reads the N64 pad state from the keyboard, virtual SDL game controllers and
 * the mouse, and how the stick deadzone and UI contexts shape that state. The fixture starts SDL
 * on the dummy video driver and builds the general config tab. It routes keyboard polls to the
 * held_keys array and clears the keyboard and controller defaults of every console input, so each
 * case binds only what it reads and then calls load_profiles. Reads see the state latched by the
 * last poll_devices call, so cases hold keys or move axes, poll, and only then read.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "vexoinput/bindings.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profile_file.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/shown_contexts.hpp"
#include "virtual_controller.hpp"

// CTest runs each case in a process of its own: each case fixes its own defaults.
namespace {

using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

// One player's read: the button mask and the two stick values, zeroed so a failed read leaves a
// neutral pad.
struct Pad {
    std::uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// The keyboard the polls see.
std::array<std::uint8_t, SDL_NUM_SCANCODES> held_keys{};
// Modifier mask handed to every keyboard poll; cases set Alt here to test the fullscreen chord.
std::uint16_t held_modifiers = 0;

InputBinding key(SDL_Scancode scancode) { return {InputType::Keyboard, scancode}; }
InputBinding button(SDL_GameControllerButton id) { return {InputType::ControllerButton, id}; }
// A signed axis id is the SDL axis plus one, negated for the negative direction, so 0 names no
// axis. For example, axis(-(SDL_CONTROLLER_AXIS_LEFTY + 1)) is the left stick's negative Y
// direction.
InputBinding axis(std::int32_t signed_id) { return {InputType::ControllerAxis, signed_id}; }

class ControllerState : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        general = &vexoui::config::create_general_tab({true, true, true}, "General");
        held_keys.fill(0);
        held_modifiers = 0;
        // The lambda runs on each poll, so later writes to held_keys and held_modifiers show at
        // the next poll_devices.
        vexoinput::set_keyboard_state_source([] {
            return vexoinput::KeyboardState{held_keys.data(), static_cast<int>(held_keys.size()), held_modifiers};
        });
        // Each case binds the console inputs it reads and no others.
        for (int input = 0; input <= static_cast<int>(GameInput::DPAD_RIGHT); ++input) {
            vexoinput::set_default_keyboard_mapping(static_cast<GameInput>(input), {});
            vexoinput::set_default_controller_mapping(static_cast<GameInput>(input), {});
        }
    }

    void TearDown() override { SDL_Quit(); }

    // The single-player profiles from the defaults bound so far.
    static void load_profiles() {
        // The path lies under a folder that does not exist, so loading fails and the profiles come
        // from the defaults bound before this call; defaults must therefore be set first.
        ASSERT_FALSE(vexoinput::load_input_profiles(std::string(::testing::TempDir()) + "no_such_folder/controls.json"));
    }

    static Pad read(std::int32_t player) {
        Pad pad;
        // The read must succeed for every player index these cases use, including ones with no
        // device.
        EXPECT_TRUE(vexoinput::read_n64_controller_state(player, &pad.buttons, &pad.x, &pad.y));
        return pad;
    }

    // A virtual game controller, opened by the input through its device event.
    static SDL_Joystick* attach_controller() {
        // The joystick handle is kept so the case can move the virtual axes. pump_events takes the
        // device-added event and poll_devices picks up the controller, so controllers become
        // players in attach order.
        const int index = vexoinput_test::attach_virtual_controller();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        vexoinput::pump_events();
        vexoinput::poll_devices();
        return joystick;
    }

    vexo::config::Config* general = nullptr;
};

TEST_F(ControllerState, KeysCountFromTheNextPollAndForTheFirstPlayerOnly) {
    vexoinput::set_default_keyboard_mapping(GameInput::Y_AXIS_POS, {key(SDL_SCANCODE_W), key(SDL_SCANCODE_B)});
    vexoinput::set_default_keyboard_mapping(GameInput::Y_AXIS_NEG, {key(SDL_SCANCODE_B)});
    vexoinput::set_default_keyboard_mapping(GameInput::X_AXIS_POS, {key(SDL_SCANCODE_D)});
    vexoinput::set_default_keyboard_mapping(GameInput::A, {key(SDL_SCANCODE_E)});
    vexoinput::set_default_keyboard_mapping(GameInput::START, {key(SDL_SCANCODE_RETURN)});
    vexoinput::set_default_keyboard_mapping(GameInput::C_LEFT, {key(SDL_SCANCODE_J)});
    load_profiles();

    // These keys are held before any poll, so the first read still sees none of them.
    held_keys[SDL_SCANCODE_W] = held_keys[SDL_SCANCODE_E] = held_keys[SDL_SCANCODE_J] = 1;
    EXPECT_EQ(read(0).buttons, 0u) << "keys count from the next poll";
    vexoinput::poll_devices();
    Pad pad = read(0);
    // E gives A's bit 0x8000 and J gives C_LEFT's bit 0x0002, while W alone drives Y positive to
    // 1.
    EXPECT_EQ(pad.buttons, 0x8000 | 0x0002);
    EXPECT_EQ(pad.x, 0.0f);
    EXPECT_EQ(pad.y, 1.0f);
    pad = read(1);
    EXPECT_EQ(pad.buttons, 0u) << "the keyboard is the first player's only";
    EXPECT_EQ(pad.y, 0.0f);

    held_keys.fill(0);
    held_keys[SDL_SCANCODE_B] = held_keys[SDL_SCANCODE_D] = held_keys[SDL_SCANCODE_RETURN] = 1;
    vexoinput::poll_devices();
    pad = read(0);
    // Return gives START's bit 0x1000. B is bound to both Y directions, so the two cancel to 0
    // while D alone drives X to 1.
    EXPECT_EQ(pad.buttons, 0x1000);
    EXPECT_EQ(pad.x, 1.0f);
    EXPECT_EQ(pad.y, 0.0f) << "one key on Up and Down";
    // Either Alt with Return drops START from the pad, since that chord is the fullscreen toggle.
    for (const std::uint16_t alt : {KMOD_LALT, KMOD_RALT}) {
        held_modifiers = alt;
        vexoinput::poll_devices();
        EXPECT_EQ(read(0).buttons, 0u) << "Return with Alt toggles the window instead";
        EXPECT_TRUE(vexoinput::is_fullscreen_toggle_key(SDL_SCANCODE_RETURN, alt));
    }
    EXPECT_FALSE(vexoinput::is_fullscreen_toggle_key(SDL_SCANCODE_RETURN, KMOD_LCTRL));
}

TEST_F(ControllerState, BindingsThatReadAsNotPressed) {
    held_keys.fill(1);
    // Only 100 keys are reported, so scancode 100 lies past the array and 99 is the last key.
    vexoinput::set_keyboard_state_source([] { return vexoinput::KeyboardState{held_keys.data(), 100, 0}; });
    vexoinput::poll_devices();
    // Out-of-range key ids, input types cast from integers, button 21 and axis ids 0 and plus or
    // minus 7 must all read unpressed and as 0, even with every key held and no controller
    // attached.
    const std::vector<InputBinding> unpressed = {
        {InputType::Keyboard, 100}, {InputType::Keyboard, -1}, {InputType::Keyboard, std::numeric_limits<std::int32_t>::min()},
        {static_cast<InputType>(2), 4}, {static_cast<InputType>(7), 4}, {InputType::None, 4},
        {InputType::ControllerButton, 21}, {InputType::ControllerAxis, 0}, {InputType::ControllerAxis, 7},
        {InputType::ControllerAxis, -7},
    };
    for (const InputBinding& binding : unpressed) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(binding.input_type) << " " << binding.input_id);
        EXPECT_FALSE(vexoinput::read_binding_digital(0, {&binding, 1}));
        EXPECT_EQ(vexoinput::read_binding_analog(0, {&binding, 1}), 0.0f);
    }
    const InputBinding last_key{InputType::Keyboard, 99};
    EXPECT_TRUE(vexoinput::read_binding_digital(0, {&last_key, 1}));

    // A state with no key array must also read every key as up.
    vexoinput::set_keyboard_state_source([] { return vexoinput::KeyboardState{}; });
    vexoinput::poll_devices();
    EXPECT_FALSE(vexoinput::read_binding_digital(0, {&last_key, 1})) << "no key array: every key is up";
}

TEST_F(ControllerState, AShownUiContextMakesThePadNeutral) {
    vexoinput::set_default_keyboard_mapping(GameInput::A, {key(SDL_SCANCODE_E)});
    vexoinput::set_default_keyboard_mapping(GameInput::X_AXIS_POS, {key(SDL_SCANCODE_D)});
    load_profiles();
    held_keys[SDL_SCANCODE_E] = held_keys[SDL_SCANCODE_D] = 1;
    vexoinput::poll_devices();
    const vexoui::ContextId launcher = vexoui::create_context();
    // Showing any UI context blocks game input, so every player reads a neutral pad even though
    // the keys stay held.
    vexoui::show_context(launcher);
    EXPECT_TRUE(vexoinput::is_game_input_blocked_by_ui());
    for (std::int32_t player : {0, 1}) {
        const Pad pad = read(player);
        EXPECT_EQ(pad.buttons, 0u);
        EXPECT_EQ(pad.x, 0.0f);
    }
    // Hiding the context restores the pad without a new poll, because the latched keys are still
    // there.
    vexoui::hide_context(launcher);
    EXPECT_EQ(read(0).buttons, 0x8000);
}

TEST_F(ControllerState, ControllersAreReadByPositionWithTheDeadzoneBeforeTheKeyboard) {
    vexoinput::set_default_controller_mapping(GameInput::A, {button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)});
    // Z and L are axes read as buttons, while the X and Y entries bind stick directions through
    // signed axis ids.
    vexoinput::set_default_controller_mapping(GameInput::Z, {axis(SDL_CONTROLLER_AXIS_RIGHTX + 1)});
    vexoinput::set_default_controller_mapping(GameInput::L, {axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT + 1)});
    vexoinput::set_default_controller_mapping(GameInput::X_AXIS_POS, {axis(SDL_CONTROLLER_AXIS_LEFTX + 1)});
    vexoinput::set_default_controller_mapping(GameInput::X_AXIS_NEG, {axis(-(SDL_CONTROLLER_AXIS_LEFTX + 1))});
    vexoinput::set_default_controller_mapping(GameInput::Y_AXIS_POS, {axis(-(SDL_CONTROLLER_AXIS_LEFTY + 1))});
    vexoinput::set_default_keyboard_mapping(GameInput::X_AXIS_POS, {key(SDL_SCANCODE_D)});
    load_profiles();
    SDL_Joystick* first = attach_controller();
    SDL_Joystick* second = attach_controller();

    SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_RIGHTX, 16384);  // exactly half: pressed
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTY, -16384);  // pushed up
    // The first controller is player 0 and the second is player 1, by attach order.
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTX, -16384);
    // This value is just under half, so the first controller's Z stays unpressed.
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_RIGHTX, 16383);
    SDL_JoystickUpdate();

    const Pad one = read(0);
    EXPECT_EQ(one.buttons, 0u);
    // The result matches a 5 percent deadzone: -16384 reads as -0.5, and its magnitude scales to
    // (0.5 - 0.05) / 0.95 = 0.4736842.
    EXPECT_FLOAT_EQ(one.x, -0.4736842f);
    const Pad two = read(1);
    // The right shoulder, the right X axis at half and the full left trigger set the bits of A, Z
    // and L.
    EXPECT_EQ(two.buttons, 0x8000 | 0x2000 | 0x0020);
    EXPECT_FLOAT_EQ(two.x, 0.4736842f);
    // LEFTY at -16384 is bound through its negative id to Y positive, so pushing up reads as
    // +0.4736842.
    EXPECT_FLOAT_EQ(two.y, 0.4736842f);
    // There is no third controller, so player 2 reads no buttons.
    EXPECT_EQ(read(2).buttons, 0u);
    // The negative direction of an axis pushed positive reads 0, not a negative value.
    EXPECT_FLOAT_EQ(vexoinput::get_controller_axis(1, -(SDL_CONTROLLER_AXIS_LEFTX + 1)), 0.0f);

    held_keys[SDL_SCANCODE_D] = 1;
    vexoinput::poll_devices();
    // The keyboard's 1.0 is added after the deadzone: -0.4736842 + 1 = 0.5263158.
    EXPECT_FLOAT_EQ(read(0).x, 0.5263158f) << "the keyboard adds after the deadzone";
    EXPECT_FLOAT_EQ(read(1).x, 0.4736842f) << "and only for the first player";
    SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickUpdate();
    // The sum 0.4736842 + 1 would exceed 1, so it is clamped to 1.
    EXPECT_EQ(read(0).x, 1.0f) << "clamped";
}

TEST_F(ControllerState, TheDeadzoneIsAxialAndHeldToItsRange) {
    struct Case {
        double percent;
        float in;
        float out;
    };
    // Each case sets x to the input and y to its negation, and both axes come out with the same
    // magnitude, so each axis is scaled on its own. At the threshold, 0.05 for 5 percent, the
    // value is 0. A 100 percent deadzone zeroes a full push without a NaN, 250 acts as 100 and -50
    // as 0.
    for (const Case& c : {Case{5, 0.04f, 0.0f}, Case{5, 0.05f, 0.0f}, Case{5, 0.5f, 0.4736842f}, Case{5, -0.5f, -0.4736842f},
                          Case{0, -0.25f, -0.25f}, Case{100, 1.0f, 0.0f}, Case{100, -1.0f, 0.0f}, Case{250, 1.0f, 0.0f},
                          Case{-50, 0.0f, 0.0f}, Case{-50, 0.5f, 0.5f}}) {
        SCOPED_TRACE(::testing::Message() << c.percent << "% of " << c.in);
        general->set_option_value("joystick_deadzone", vexo::config::Value{c.percent});
        float x = c.in;
        float y = -c.in;
        vexoinput::apply_stick_deadzone(x, y);
        EXPECT_FALSE(std::isnan(x));
        EXPECT_FLOAT_EQ(x, c.out);
        EXPECT_FLOAT_EQ(y, -c.out);
    }
}

TEST_F(ControllerState, MouseMotionIsLatchedByEachPollAndScaled) {
    general->set_option_value("mouse_sensitivity", vexo::config::Value{50.0});
    // Motion accumulates before scaling: 6 + 4 = 10 and -1 - 3 = -4.
    vexoinput::add_mouse_motion(6.0f, -1.0f);
    vexoinput::add_mouse_motion(4.0f, -3.0f);
    float dx = 1.0f;
    float dy = 1.0f;
    vexoinput::read_mouse_motion(&dx, &dy);
    EXPECT_EQ(dx, 0.0f) << "nothing latched before the poll";
    // The poll latches the sum scaled by 50 percent, giving 5 and -2, and reading does not consume
    // it.
    vexoinput::poll_devices();
    for (int read = 0; read < 2; ++read) {
        vexoinput::read_mouse_motion(&dx, &dy);
        EXPECT_EQ(dx, 5.0f);
        EXPECT_EQ(dy, -2.0f);
    }
    // A poll with no new motion latches zero.
    vexoinput::poll_devices();
    vexoinput::read_mouse_motion(&dx, &dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
}

}  // namespace
