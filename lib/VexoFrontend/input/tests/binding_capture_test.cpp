/*
 * Tests binding capture through the real SDL event queue. Each case pushes synthetic events, runs
 * vexoinput::pump_events, and then checks the stored bindings, the capture state, and which events
 * reached the UI queue. SetUp loads profiles from a folder that is never created, and the cases
 * rely on the keyboard and controller single-player profiles then sitting at indexes 0 and 1.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vexoinput/binding_capture.hpp"
#include "vexoinput/controllers.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profile_file.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/sdl_events.hpp"
#include "virtual_controller.hpp"

// CTest runs each case in a process of its own: each case loads the profiles afresh.
namespace {

using vexoinput::DeviceKind;
using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

// These indexes must match the order in which loading adds the two single-player profiles.
constexpr std::int32_t keyboard_sp = 0;
constexpr std::int32_t controller_sp = 1;

SDL_Event key_press(SDL_Scancode scancode) {
    // The event is zero-initialized, so every field that is not set below is 0.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    return event;
}

SDL_Event button_press(SDL_JoystickID instance, SDL_GameControllerButton button) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.which = instance;
    event.cbutton.button = static_cast<Uint8>(button);
    return event;
}

SDL_Event axis_motion(SDL_JoystickID instance, SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = instance;
    event.caxis.axis = static_cast<Uint8>(axis);
    event.caxis.value = value;
    return event;
}

class BindingCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // The dummy video driver is set before SDL_Init, so the tests need no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        vexoui::config::create_general_tab({true, true, true}, "General");
        vexoinput::load_input_profiles(std::string(::testing::TempDir()) + "no_such_folder/controls.json");
    }

    void TearDown() override { SDL_Quit(); }

    static void pump(const std::vector<SDL_Event>& events) {
        // A failed push aborts the helper and reports SDL's error. All events are queued before
        // one pump, so a single pump sees them in order.
        for (SDL_Event event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        vexoinput::pump_events();
    }

    static std::vector<SDL_Event> events_for_ui() {
        std::vector<SDL_Event> taken;
        SDL_Event event;
        while (vexoui::take_sdl_event(event)) taken.push_back(event);
        return taken;
    }

    static InputBinding binding(std::int32_t profile, GameInput input, std::uint32_t index = 0) {
        return vexoinput::get_input_binding(profile, input, index);
    }
};

TEST_F(BindingCapture, AKeyIsStoredForTheKeyboardAndEscapeCancels) {
    // Captures slot 1 of A for the keyboard. The stored id is checked against the numeric value of
    // the pressed scancode.
    vexoinput::begin_binding_capture(0, GameInput::A, 1, DeviceKind::Keyboard);
    EXPECT_TRUE(vexoinput::is_capturing_raw_input());
    // A controller press and a full-scale stick push from instance 0 must both be ignored by a
    // keyboard capture.
    pump({button_press(0, SDL_CONTROLLER_BUTTON_A), axis_motion(0, SDL_CONTROLLER_AXIS_LEFTX, 32767)});
    EXPECT_TRUE(vexoinput::is_binding_capture_active()) << "a keyboard capture ignores controllers";
    pump({key_press(SDL_SCANCODE_SPACE)});
    EXPECT_FALSE(vexoinput::is_binding_capture_active());
    EXPECT_EQ(binding(keyboard_sp, GameInput::A, 1), (InputBinding{InputType::Keyboard, 44}));
    EXPECT_EQ(vexoinput::get_binding_capture_device(), vexoinput::no_device);
    EXPECT_EQ(vexoinput::get_binding_capture_game_input(), GameInput::COUNT);

    // Escape ends a capture for either device kind and leaves slot 0 of B as it was.
    for (const DeviceKind device : {DeviceKind::Keyboard, DeviceKind::Controller}) {
        const InputBinding before = binding(device == DeviceKind::Keyboard ? keyboard_sp : controller_sp, GameInput::B);
        vexoinput::begin_binding_capture(0, GameInput::B, 0, device);
        pump({key_press(SDL_SCANCODE_ESCAPE)});
        EXPECT_FALSE(vexoinput::is_binding_capture_active());
        EXPECT_EQ(binding(device == DeviceKind::Keyboard ? keyboard_sp : controller_sp, GameInput::B), before);
    }
}

TEST_F(BindingCapture, StickAndTriggerDirectionsPastHalf) {
    struct Case {
        SDL_GameControllerAxis axis;
        Sint16 value;
        std::int32_t stored;  // 0: nothing
    };
    // Values at exactly half scale (plus or minus 16384) store nothing, while 16385 counts. The
    // expected stored ids -1, 2 and 6 are what the capture code writes for those axes and
    // directions.
    for (const Case& c : {Case{SDL_CONTROLLER_AXIS_LEFTY, 16384, 0}, Case{SDL_CONTROLLER_AXIS_LEFTY, -16384, 0},
                          Case{SDL_CONTROLLER_AXIS_LEFTX, -32768, -1}, Case{SDL_CONTROLLER_AXIS_LEFTY, 16385, 2},
                          Case{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, 6}}) {
        SCOPED_TRACE(::testing::Message() << c.axis << " at " << c.value);
        // Clears the slot before each case so that a binding left by the previous case cannot pass
        // as a new capture.
        vexoinput::set_input_binding(controller_sp, GameInput::Z, 0, {});
        vexoinput::begin_binding_capture(0, GameInput::Z, 0, DeviceKind::Controller);
        // The axis event comes from instance 7, which matches no attached controller, and a
        // single-player capture still takes it.
        pump({key_press(SDL_SCANCODE_X), axis_motion(7, c.axis, c.value)});
        EXPECT_EQ(vexoinput::is_binding_capture_active(), c.stored == 0) << "keys are swallowed";
        const std::vector<SDL_Event> seen = events_for_ui();
        if (c.stored == 0) {
            EXPECT_EQ(binding(controller_sp, GameInput::Z), InputBinding{});
            EXPECT_TRUE(seen.empty());
            // A failed case leaves the capture running, so it is cancelled before the next case
            // starts.
            vexoinput::cancel_binding_capture();
            continue;
        }
        // After a capture, the axis event is passed to the UI as SDL_USEREVENT, with the axis as
        // its code and a null data1.
        EXPECT_EQ(binding(controller_sp, GameInput::Z), (InputBinding{InputType::ControllerAxis, c.stored}));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].type, SDL_USEREVENT);
        EXPECT_EQ(seen[0].user.code, c.axis);
        EXPECT_EQ(seen[0].user.data1, nullptr);
    }
}

TEST_F(BindingCapture, MenuInputsRefuseTheDpadAndSticks) {
    vexoinput::begin_binding_capture(0, GameInput::ACCEPT_MENU, 0, DeviceKind::Controller);
    // For ACCEPT_MENU, two d-pad presses and a stick push are all refused, so the capture waits
    // for the B button.
    pump({button_press(0, SDL_CONTROLLER_BUTTON_DPAD_UP), button_press(0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
          axis_motion(0, SDL_CONTROLLER_AXIS_LEFTX, 32767)});
    EXPECT_TRUE(vexoinput::is_binding_capture_active());
    pump({button_press(0, SDL_CONTROLLER_BUTTON_B)});
    EXPECT_EQ(binding(controller_sp, GameInput::ACCEPT_MENU), (InputBinding{InputType::ControllerButton, SDL_CONTROLLER_BUTTON_B}));

    // Slot 1 of BACK_MENU does take a d-pad button, as the check below expects.
    vexoinput::begin_binding_capture(0, GameInput::BACK_MENU, 1, DeviceKind::Controller);
    pump({button_press(0, SDL_CONTROLLER_BUTTON_DPAD_LEFT)});
    EXPECT_EQ(binding(controller_sp, GameInput::BACK_MENU, 1),
              (InputBinding{InputType::ControllerButton, SDL_CONTROLLER_BUTTON_DPAD_LEFT}));
}

TEST_F(BindingCapture, TheToggleMenuButtonOfTheEditedProfileCancels) {
    // Slot 1 of TOGGLE_MENU gets Start on the controller profile, and a keyboard binding whose id
    // equals the Y button's number on the keyboard profile.
    vexoinput::set_input_binding(controller_sp, GameInput::TOGGLE_MENU, 1, {InputType::ControllerButton, SDL_CONTROLLER_BUTTON_START});
    vexoinput::set_input_binding(keyboard_sp, GameInput::TOGGLE_MENU, 1, {InputType::Keyboard, SDL_CONTROLLER_BUTTON_Y});
    vexoinput::begin_binding_capture(0, GameInput::A, 0, DeviceKind::Controller);
    // Start matches the edited controller profile's menu toggle, so the capture is cancelled and A
    // does not receive Start.
    pump({button_press(0, SDL_CONTROLLER_BUTTON_START)});
    EXPECT_FALSE(vexoinput::is_binding_capture_active());
    EXPECT_NE(binding(controller_sp, GameInput::A).input_id, SDL_CONTROLLER_BUTTON_START);

    vexoinput::begin_binding_capture(0, GameInput::A, 0, DeviceKind::Controller);
    // Y is captured because the matching keyboard binding has a different input type.
    pump({button_press(0, SDL_CONTROLLER_BUTTON_Y)});
    EXPECT_EQ(binding(controller_sp, GameInput::A), (InputBinding{InputType::ControllerButton, SDL_CONTROLLER_BUTTON_Y}))
        << "a key's scancode is no controller button";
}

TEST_F(BindingCapture, InMultiplayerOnlyTheCapturedPlayersControllerCounts) {
    std::vector<SDL_JoystickID> pads;
    for (int pad = 0; pad < 2; ++pad) {
        // Two virtual controllers are attached and opened; their instance ids decide which pad is
        // accepted later.
        SDL_Joystick* joystick = SDL_JoystickOpen(vexoinput_test::attach_virtual_controller());
        pads.push_back(SDL_JoystickInstanceID(joystick));
    }
    vexoinput::pump_events();
    EXPECT_TRUE(vexoinput::capture_accepts_controller(pads[0]) == false) << "an idle capture accepts nothing";
    vexoinput::start_player_assignment();
    // Pressing A on each pad during assignment makes them players 0 and 1.
    pump({button_press(pads[0], SDL_CONTROLLER_BUTTON_A), button_press(pads[1], SDL_CONTROLLER_BUTTON_A)});
    vexoinput::stop_player_assignment_and_apply();
    ASSERT_EQ(vexoinput::get_player_count(), 2u);
    // Player 1 gets a custom profile of its own, so the captured binding must land there and not
    // in the single-player profile.
    const std::int32_t own = vexoinput::add_input_profile("player_1_pad", "Pad", DeviceKind::Controller, true);
    vexoinput::set_player_profile(1, own, DeviceKind::Controller);
    // Drains the presses that were forwarded once player 0 had joined, so the emptiness check
    // below only sees events from the capture.
    events_for_ui();  // the presses after the first player joined

    vexoinput::begin_binding_capture(1, GameInput::L, 0, DeviceKind::Controller);
    EXPECT_FALSE(vexoinput::capture_accepts_controller(pads[0]));
    pump({button_press(pads[0], SDL_CONTROLLER_BUTTON_X), axis_motion(pads[0], SDL_CONTROLLER_AXIS_RIGHTX, 32767)});
    EXPECT_TRUE(vexoinput::is_binding_capture_active());
    EXPECT_TRUE(events_for_ui().empty()) << "other controllers do nothing at all";
    pump({button_press(pads[1], SDL_CONTROLLER_BUTTON_X)});
    EXPECT_EQ(binding(own, GameInput::L), (InputBinding{InputType::ControllerButton, SDL_CONTROLLER_BUTTON_X}));
}

TEST_F(BindingCapture, AfterACaptureEndsTheRestOfThePumpStaysAwayFromTheUi) {
    SDL_Event release{};
    release.type = SDL_CONTROLLERBUTTONUP;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    vexoinput::begin_binding_capture(0, GameInput::START, 0, DeviceKind::Keyboard);
    // P completes the capture. The wheel and Q come later in the same pump and are kept from the
    // UI, and Q is never stored. Only the release that came before P reaches the UI.
    pump({release, key_press(SDL_SCANCODE_P), wheel, key_press(SDL_SCANCODE_Q)});
    EXPECT_EQ(binding(keyboard_sp, GameInput::START), (InputBinding{InputType::Keyboard, SDL_SCANCODE_P}));
    std::vector<SDL_Event> seen = events_for_ui();
    ASSERT_EQ(seen.size(), 1u) << "button releases pass during a capture";
    EXPECT_EQ(seen[0].type, SDL_CONTROLLERBUTTONUP);
    pump({wheel});
    EXPECT_EQ(events_for_ui().size(), 1u) << "the next pump passes events again";
}

}  // namespace
