/*
 * Tests player assignment. While an assignment runs, pumped key and controller-button events let
 * devices join an assignment table in the order of their first press.
 * stop_player_assignment_and_apply copies that table into the live player table. get_player_slot
 * and get_player_input_device take a flag, and the checks before the apply show that true reads
 * the assignment table. Player counts are bounded by set_player_count_limits and by single-player
 * mode.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "vexoinput/controllers.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/tabs.hpp"
#include "virtual_controller.hpp"

// CTest runs each case in a process of its own: every case starts with no players.
namespace {

using vexoinput::DeviceKind;

class Players : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        vexoui::config::create_general_tab({false, false, false}, "General");
    }

    void TearDown() override { SDL_Quit(); }

    // A virtual controller, opened by the input through its device event.
    static SDL_Joystick* attach() {
        const int index = vexoinput_test::attach_virtual_controller();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        // Only pumped, not polled: the device event is enough for the input to open the
        // controller.
        vexoinput::pump_events();
        return joystick;
    }

    static SDL_GameController* controller_of(SDL_Joystick* joystick) {
        // The SDL_GameController the input opened for this joystick, for comparing with player
        // slots.
        return vexoinput::get_controller_by_instance_id(SDL_JoystickInstanceID(joystick));
    }

    static void press_button(SDL_Joystick* joystick) {
        SDL_Event event{};
        event.type = SDL_CONTROLLERBUTTONDOWN;
        event.cbutton.which = SDL_JoystickInstanceID(joystick);
        // Button A is pushed directly as a game-controller event; the virtual joystick's own state
        // is left untouched.
        event.cbutton.button = SDL_CONTROLLER_BUTTON_A;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        vexoinput::pump_events();
    }

    static void press_key(SDL_Scancode key) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        vexoinput::pump_events();
    }

    // 2 ms apart, so a later press gets a larger time than the one before it.
    static void later() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
};

TEST_F(Players, AFreshProgramIsInSinglePlayerMode) {
    EXPECT_TRUE(vexoinput::is_single_player_mode());
    EXPECT_EQ(vexoinput::get_player_count(), 0u);
    // The maximum is 4 until single-player mode is set explicitly, even though the mode already
    // reads as single player.
    EXPECT_EQ(vexoinput::get_max_players(), 4u);
    EXPECT_FALSE(vexoinput::has_min_players());
    // Player 0 in the live table has no device yet.
    EXPECT_EQ(vexoinput::get_player_input_device(0, false), vexoinput::no_device);
    vexoinput::set_single_player_mode(true);
    EXPECT_EQ(vexoinput::get_max_players(), 1u);
}

TEST_F(Players, ControllersAndTheKeyboardJoinInTheOrderOfTheirFirstPress) {
    SDL_Joystick* a = attach();
    SDL_Joystick* b = attach();
    // Presses before start_player_assignment are ignored.
    press_button(a);  // not assigning yet
    vexoinput::start_player_assignment();
    EXPECT_TRUE(vexoinput::assignment_needs_players());
    press_button(a);
    const std::int64_t a_joined = vexoinput::get_player_slot(0, true).time;
    press_key(SDL_SCANCODE_LEFT);  // arrows move the focus, they do not join
    EXPECT_FALSE(vexoinput::is_keyboard_assigned());
    // X joins the keyboard as player 1, after controller a as player 0.
    press_key(SDL_SCANCODE_X);
    later();
    // Pressing again keeps a in slot 0 and only moves its time forward, which later() makes
    // strictly larger.
    press_button(a);
    press_key(SDL_SCANCODE_Y);  // the keyboard joins once
    // Two players meet the minimum, and the next free slot is 2.
    EXPECT_FALSE(vexoinput::assignment_needs_players());
    EXPECT_TRUE(vexoinput::is_next_player_to_assign(2));
    EXPECT_FALSE(vexoinput::is_next_player_to_assign(1));
    EXPECT_EQ(vexoinput::get_player_slot(0, true).controller, controller_of(a));
    EXPECT_GT(vexoinput::get_player_slot(0, true).time, a_joined);
    EXPECT_EQ(vexoinput::get_player_input_device(1, true), DeviceKind::Keyboard);
    EXPECT_TRUE(vexoinput::is_keyboard_assigned());
    EXPECT_GE(vexoinput::get_player_assignment_age(1), 0);
    // An unassigned slot reads an age of 0.
    EXPECT_EQ(vexoinput::get_player_assignment_age(3), 0);
    EXPECT_FALSE(vexoinput::is_player_assigned(2, true));
    EXPECT_EQ(vexoinput::get_player_count(), 0u) << "the live table waits for the apply";

    // b joins at slot 2 just before the apply.
    press_button(b);
    vexoinput::stop_player_assignment_and_apply();
    EXPECT_FALSE(vexoinput::is_assigning_players());
    EXPECT_FALSE(vexoinput::is_single_player_mode());
    EXPECT_EQ(vexoinput::get_player_count(), 3u);
    EXPECT_EQ(vexoinput::get_player_input_device(2, false), DeviceKind::Controller);
    // In multiplayer a keyboard player gets a per-player profile, here the one for player 1.
    EXPECT_EQ(vexoinput::get_player_profile(1, DeviceKind::Keyboard), vexoinput::find_input_profile("keyboard_mp_player_1"));
    EXPECT_TRUE(vexoinput::has_min_players());
}

TEST_F(Players, EscapeAbandonsTheAssignment) {
    SDL_Joystick* a = attach();
    vexoinput::start_player_assignment();
    press_button(a);
    // Escape ends the assignment without applying it.
    press_key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(vexoinput::is_assigning_players());
    EXPECT_TRUE(vexoinput::is_player_assigned(0, true)) << "the assignment table is kept";
    EXPECT_EQ(vexoinput::get_player_count(), 0u);
    // With no assignment running, X joins nothing.
    press_key(SDL_SCANCODE_X);
    EXPECT_FALSE(vexoinput::is_keyboard_assigned());
}

// What the UI does with that event (hiding the modal, refreshing the controls page) is tested
// with the UI's screens.
TEST_F(Players, TheEventAfterAnEndedAssignmentIsNotLookedAt) {
    vexoinput::start_player_assignment();
    vexoinput::stop_player_assignment();
    press_key(SDL_SCANCODE_X);  // no settings yet: nothing to hide or refresh
    vexoui::config::create_controls_tab("Controls");

    vexoinput::start_player_assignment();
    vexoinput::stop_player_assignment();
    vexoinput::start_player_assignment();
    // Restarting right after a stop does not clear the stop's pending handling of the next event.
    press_key(SDL_SCANCODE_X);  // consumed by the ended assignment
    EXPECT_FALSE(vexoinput::is_keyboard_assigned());
    press_key(SDL_SCANCODE_X);
    // Only the second key reaches the new assignment and joins the keyboard.
    EXPECT_TRUE(vexoinput::is_keyboard_assigned());
}

TEST_F(Players, MoreControllersThanTheMaximumJoinAndTheTableStopsAt128) {
    vexoinput::set_player_count_limits(1, 4);
    vexoinput::start_player_assignment();
    // add_keyboard_player can add the keyboard repeatedly; of 130 adds, the table keeps 128, in
    // slots 0 to 127.
    for (int keyboard = 0; keyboard < 130; ++keyboard) vexoinput::add_keyboard_player();
    EXPECT_TRUE(vexoinput::is_player_assigned(127, true));
    EXPECT_FALSE(vexoinput::is_player_assigned(128, true));

    // Restarting empties the table, so the five controllers fill slots 0 to 4.
    vexoinput::start_player_assignment();
    SDL_Joystick* pads[5];
    for (SDL_Joystick*& pad : pads) pad = attach();
    for (SDL_Joystick* pad : pads) press_button(pad);
    // The fifth controller still joins although the maximum is 4.
    EXPECT_EQ(vexoinput::get_player_slot(4, true).controller, controller_of(pads[4]));
}

}  // namespace
