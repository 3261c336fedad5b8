/*
 * Exercises the in-memory profile table and player assignment. The cases cover adding and finding
 * profiles by key, binding slots and bounds checks, resets to default mappings, and which profiles
 * each player resolves to in single-player and multiplayer. They also check that readers see whole
 * values while another thread edits. The Profiles fixture starts SDL's event and game controller
 * subsystems with the dummy video driver and attaches virtual controllers to stand for controller
 * players. assign() brackets the player changes between start_player_assignment and
 * stop_player_assignment_and_apply.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "virtual_controller.hpp"

// CTest runs each case in a process of its own: every case starts with an no_binding table.
namespace {

using vexoinput::DeviceKind;
using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

// Two distinct keyboard bindings and the empty binding, compared against throughout.
constexpr InputBinding w_key{InputType::Keyboard, 26};
constexpr InputBinding p_key{InputType::Keyboard, 19};
constexpr InputBinding no_binding{};

// Virtual game controllers to stand for controller players.
class Profiles : public ::testing::Test {
protected:
    // The dummy video driver lets SDL start without a display; setenv must come before SDL_Init,
    // and a failed init stops the case.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }

    // Opened controllers are closed before SDL_Quit shuts the subsystems down.
    void TearDown() override {
        for (SDL_GameController* controller : controllers) SDL_GameControllerClose(controller);
        SDL_Quit();
    }

    // Each virtual controller is attached, opened by the device index it returns, and recorded so
    // TearDown can close it.
    SDL_GameController* open_controller() {
        const int index = vexoinput_test::attach_virtual_controller();
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        EXPECT_NE(controller, nullptr) << SDL_GetError();
        controllers.push_back(controller);
        return controller;
    }

    // Makes the live players, in order, keyboard or controller players.
    void assign(const std::vector<DeviceKind>& devices) {
        // Each player is first added as a keyboard player; controller players then have their slot
        // replaced with a newly opened controller before the assignment is applied.
        vexoinput::start_player_assignment();
        for (std::size_t player = 0; player < devices.size(); ++player) {
            vexoinput::add_keyboard_player();
            if (devices[player] == DeviceKind::Controller) {
                vexoinput::set_player_slot(static_cast<std::int32_t>(player), true, {open_controller(), 0, 0});
            }
        }
        vexoinput::stop_player_assignment_and_apply();
    }

    // Checks slots 0 and 1 of the first 24 GameInput values.
    static bool is_empty(std::int32_t profile) {
        for (int input = 0; input < 24; ++input) {
            for (std::uint32_t index : {0u, 1u}) {
                if (vexoinput::get_input_binding(profile, static_cast<GameInput>(input), index) != no_binding) return false;
            }
        }
        return true;
    }

    std::vector<SDL_GameController*> controllers;
};

// The first add of a key wins. create_sp_profiles puts "keyboard_sp" at 0 and "controller_sp" at
// 1, and a second add of "keyboard_sp" returns 0 without changing its name, its kind or its custom
// flag. Since create_sp_profiles fills no bindings, the controller profile starts empty.
TEST_F(Profiles, TheFirstAddOfAKeyWins) {
    vexoinput::create_sp_profiles();
    EXPECT_EQ(vexoinput::get_sp_keyboard_profile(), 0);
    EXPECT_EQ(vexoinput::get_sp_controller_profile(), 1);
    EXPECT_EQ(vexoinput::add_input_profile("keyboard_sp", "Other", DeviceKind::Controller, true), 0);
    EXPECT_EQ(vexoinput::get_input_profile_name(0), "Keyboard (SP)");
    EXPECT_EQ(vexoinput::get_input_profile_kind(0), DeviceKind::Keyboard);
    EXPECT_TRUE(vexoinput::get_input_profiles_for_device(DeviceKind::Controller).empty());
    EXPECT_EQ(vexoinput::find_input_profile("controller_sp"), 1);
    EXPECT_EQ(vexoinput::find_input_profile("missing"), vexoinput::no_profile);
    EXPECT_TRUE(is_empty(1));
}

// get_input_profiles_for_device lists only the custom profiles of the given kind, in the order
// they were added; the non-custom "plain" and the no_device kind give nothing.
TEST_F(Profiles, CustomProfilesAreListedByKind) {
    const std::int32_t pad_a = vexoinput::add_input_profile("pad_a", "Pad A", DeviceKind::Controller, true);
    const std::int32_t pad_b = vexoinput::add_input_profile("pad_b", "Pad B", DeviceKind::Controller, true);
    vexoinput::add_input_profile("plain", "Plain", DeviceKind::Keyboard, false);
    const std::int32_t keys = vexoinput::add_input_profile("keys", "Keys", DeviceKind::Keyboard, true);
    EXPECT_EQ(vexoinput::get_input_profiles_for_device(DeviceKind::Controller), (std::vector<std::int32_t>{pad_a, pad_b}));
    EXPECT_EQ(vexoinput::get_input_profiles_for_device(DeviceKind::Keyboard), std::vector<std::int32_t>{keys});
    EXPECT_TRUE(vexoinput::get_input_profiles_for_device(vexoinput::no_device).empty());
}

// Only slots 0 and 1 exist: slot 2 always reads as empty and writes to it are ignored.
// GameInput::COUNT and a profile index past the last one throw std::out_of_range.
TEST_F(Profiles, BindingIndexAndInputChecks) {
    const std::int32_t profile = vexoinput::add_input_profile("p", "P", DeviceKind::Keyboard, false);
    vexoinput::set_input_binding(profile, GameInput::B, 1, w_key);
    EXPECT_EQ(vexoinput::get_input_binding(profile, GameInput::B, 2), no_binding);
    vexoinput::set_input_binding(profile, GameInput::B, 2, p_key);
    EXPECT_EQ(vexoinput::get_input_binding(profile, GameInput::B, 2), no_binding);
    EXPECT_EQ(vexoinput::get_input_binding(profile, GameInput::B, 0), no_binding);
    EXPECT_EQ(vexoinput::get_input_binding(profile, GameInput::B, 1), w_key);

    EXPECT_THROW(vexoinput::clear_input_bindings(profile, GameInput::COUNT), std::out_of_range);
    EXPECT_THROW(vexoinput::set_input_binding(profile, GameInput::COUNT, 0, p_key), std::out_of_range);
    EXPECT_THROW(vexoinput::get_input_binding(profile + 1, GameInput::A, 0), std::out_of_range);
    vexoinput::clear_input_bindings(profile, GameInput::B);
    EXPECT_TRUE(is_empty(profile));
}

// Defaults overridden for A and B show that a reset takes at most the first two defaults, and an
// empty default list clears the input. Resetting a single input replaces both of its slots, so
// START's slot 1 ends empty.
TEST_F(Profiles, ResetsTakeTheFirstTwoDefaults) {
    vexoinput::set_default_keyboard_mapping(GameInput::A, {w_key, p_key, {InputType::Keyboard, 5}});
    vexoinput::set_default_keyboard_mapping(GameInput::B, {});
    const std::int32_t keys = vexoinput::add_input_profile("k", "K", DeviceKind::Keyboard, false);
    const std::int32_t pad = vexoinput::add_input_profile("c", "C", DeviceKind::Controller, false);
    vexoinput::set_input_binding(keys, GameInput::B, 0, p_key);
    vexoinput::set_input_binding(keys, GameInput::START, 1, p_key);

    vexoinput::reset_input_binding_to_default(keys, DeviceKind::Keyboard, GameInput::START);
    EXPECT_EQ(vexoinput::get_input_binding(keys, GameInput::START, 0), (InputBinding{InputType::Keyboard, 40}));
    EXPECT_EQ(vexoinput::get_input_binding(keys, GameInput::START, 1), no_binding);

    vexoinput::reset_profile_to_defaults(keys, DeviceKind::Keyboard);
    EXPECT_EQ(vexoinput::get_input_binding(keys, GameInput::A, 0), w_key);
    EXPECT_EQ(vexoinput::get_input_binding(keys, GameInput::A, 1), p_key);
    EXPECT_EQ(vexoinput::get_input_binding(keys, GameInput::B, 0), no_binding);
    EXPECT_EQ(vexoinput::get_input_binding(keys, GameInput::Y_AXIS_POS, 0), w_key);

    vexoinput::reset_profile_to_defaults(pad, DeviceKind::Controller);
    EXPECT_EQ(vexoinput::get_input_binding(pad, GameInput::C_UP, 0), (InputBinding{InputType::ControllerAxis, -4}));
    EXPECT_EQ(vexoinput::get_input_binding(pad, GameInput::C_UP, 1), (InputBinding{InputType::ControllerButton, 8}));
}

// The players are a controller, then two keyboards. A keyboard reset fills defaults only for
// player 1, the first keyboard player, and for the unassigned index 5. The profiles of player 0
// and player 2 end empty, losing even the L binding just set. The key suffix is the player index,
// while the display name counts from 1.
TEST_F(Profiles, InMultiplayerOnlyTheFirstKeyboardPlayerResetsToKeyboardDefaults) {
    assign({DeviceKind::Controller, DeviceKind::Keyboard, DeviceKind::Keyboard});
    const std::int32_t first = vexoinput::get_keyboard_player_profile(0);
    const std::int32_t second = vexoinput::get_keyboard_player_profile(1);
    const std::int32_t third = vexoinput::get_keyboard_player_profile(2);
    const std::int32_t unassigned = vexoinput::get_keyboard_player_profile(5);
    EXPECT_EQ(vexoinput::find_input_profile("keyboard_mp_player_1"), second);
    EXPECT_EQ(vexoinput::get_input_profile_name(second), "Keyboard (Player 2)");
    for (const std::int32_t profile : {first, second, third, unassigned}) {
        vexoinput::set_input_binding(profile, GameInput::L, 0, p_key);
        vexoinput::reset_profile_to_defaults(profile, DeviceKind::Keyboard);
    }
    const InputBinding e_key{InputType::Keyboard, 8};
    EXPECT_TRUE(is_empty(first)) << "player 0 is not on the keyboard";
    EXPECT_EQ(vexoinput::get_input_binding(second, GameInput::L, 0), e_key);
    EXPECT_TRUE(is_empty(third)) << "player 1 took the keyboard first";
    EXPECT_EQ(vexoinput::get_input_binding(unassigned, GameInput::L, 0), e_key);
}

// At assignment the first keyboard player's profile copies the single-player keyboard bindings.
// Player 2's profile, created earlier with its own binding, is reused unchanged and copies
// nothing.
TEST_F(Profiles, TheFirstKeyboardPlayerInheritsTheSinglePlayerKeys) {
    vexoinput::create_sp_profiles();
    const std::int32_t sp = vexoinput::get_sp_keyboard_profile();
    vexoinput::set_input_binding(sp, GameInput::Z, 1, p_key);
    const std::int32_t kept = vexoinput::get_keyboard_player_profile(2);
    vexoinput::set_input_binding(kept, GameInput::A, 0, w_key);

    assign({DeviceKind::Controller, DeviceKind::Keyboard, DeviceKind::Keyboard});
    const std::int32_t first = vexoinput::get_player_profile(1, DeviceKind::Keyboard);
    EXPECT_EQ(first, vexoinput::find_keyboard_player_profile(1));
    EXPECT_EQ(vexoinput::get_input_binding(first, GameInput::Z, 1), p_key);
    EXPECT_FALSE(is_empty(kept));
    EXPECT_EQ(vexoinput::get_player_profile(2, DeviceKind::Keyboard), kept);
    EXPECT_EQ(vexoinput::get_input_binding(kept, GameInput::Z, 1), no_binding) << "only the first keyboard player inherits";

    // A first keyboard player whose profile already holds a binding keeps it.
    vexoinput::set_input_binding(sp, GameInput::R, 0, w_key);
    vexoinput::set_player_profile(1, first, DeviceKind::Keyboard);
    EXPECT_EQ(vexoinput::get_input_binding(first, GameInput::R, 0), no_binding);
}

// In single-player mode, the single-player keyboard profile applies only to player 0, the
// single-player controller profile applies to any player, and resolve_player_profiles gives other
// players no keyboard profile.
TEST_F(Profiles, WhichProfilesApplyToAPlayer) {
    vexoinput::create_sp_profiles();
    const std::int32_t sp_keys = vexoinput::get_sp_keyboard_profile();
    const std::int32_t sp_pad = vexoinput::get_sp_controller_profile();
    ASSERT_TRUE(vexoinput::is_single_player_mode());
    EXPECT_TRUE(vexoinput::is_profile_active_for_player(0, sp_keys));
    EXPECT_FALSE(vexoinput::is_profile_active_for_player(1, sp_keys));
    EXPECT_TRUE(vexoinput::is_profile_active_for_player(3, sp_pad));
    EXPECT_FALSE(vexoinput::is_player_keyboard_profile_active(0));
    EXPECT_EQ(vexoinput::resolve_player_profiles(1).controller, sp_pad);
    EXPECT_EQ(vexoinput::resolve_player_profiles(1).keyboard, vexoinput::no_profile);

    // Multiplayer with nobody on the keyboard: player 0 keeps its keyboard profile.
    assign({DeviceKind::Controller, DeviceKind::Controller});
    ASSERT_FALSE(vexoinput::is_single_player_mode());
    const std::int32_t keys0 = vexoinput::get_keyboard_player_profile(0);
    const std::int32_t keys1 = vexoinput::get_keyboard_player_profile(1);
    const std::int32_t pad0 = vexoinput::add_input_profile("pad0", "Controller", DeviceKind::Controller, false);
    vexoinput::set_player_profile(0, keys0, DeviceKind::Keyboard);
    vexoinput::set_player_profile(1, keys1, DeviceKind::Keyboard);
    vexoinput::set_player_profile(0, pad0, DeviceKind::Controller);
    EXPECT_TRUE(vexoinput::is_profile_active_for_player(0, keys0));
    EXPECT_TRUE(vexoinput::is_player_keyboard_profile_active(0));
    EXPECT_FALSE(vexoinput::is_profile_active_for_player(1, keys1));
    EXPECT_FALSE(vexoinput::is_player_keyboard_profile_active(1));
    EXPECT_FALSE(vexoinput::is_profile_active_for_player(0, keys1)) << "not player 0's keyboard entry";
    EXPECT_TRUE(vexoinput::is_profile_active_for_player(1, pad0));
    EXPECT_FALSE(vexoinput::is_profile_active_for_player(2, pad0)) << "player 2 has no device";
    EXPECT_EQ(vexoinput::resolve_player_profiles(0).controller, pad0);
    EXPECT_EQ(vexoinput::resolve_player_profiles(0).keyboard, keys0);
    EXPECT_EQ(vexoinput::resolve_player_profiles(1).keyboard, vexoinput::no_profile);
    EXPECT_EQ(vexoinput::get_player_profile(0, vexoinput::no_device), vexoinput::no_profile);

    // Once a player takes the keyboard, player 0 on a controller loses it.
    assign({DeviceKind::Controller, DeviceKind::Keyboard});
    EXPECT_FALSE(vexoinput::is_profile_active_for_player(0, keys0));
    EXPECT_TRUE(vexoinput::is_profile_active_for_player(1, keys1));
    EXPECT_FALSE(vexoinput::is_profile_active_for_player(1, pad0));
}

// A writer thread adds 2000 custom controller profiles and flips the single-player controller's A
// slot 0 between written and empty. Once, midway, it reassigns the players. The reader loops until
// the writer finishes and counts any binding that is neither value, and any slot whose keyboard
// field disagrees with its time being nonzero.
TEST_F(Profiles, ReadersSeeWholeBindingsWhileAnotherThreadAddsAndEdits) {
    vexoinput::create_sp_profiles();
    const InputBinding written{InputType::ControllerAxis, -6};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; round < 2000; ++round) {
            const std::int32_t profile =
                vexoinput::add_input_profile("pad" + std::to_string(round), "Controller", DeviceKind::Controller, true);
            // round % 2 writes slot 0 on even rounds and slot 1 on odd rounds, so slot 0 of a new
            // profile reads as written or empty, never as anything else.
            vexoinput::set_input_binding(profile, GameInput::A, round % 2, written);
            vexoinput::set_input_binding(vexoinput::get_sp_controller_profile(), GameInput::A, 0,
                                         round % 2 ? written : no_binding);
            if (round == 1000) {
                vexoinput::start_player_assignment();
                vexoinput::add_keyboard_player();
                vexoinput::stop_player_assignment_and_apply();
            }
        }
        done = true;
    });
    std::size_t torn = 0;
    while (!done) {
        const vexoinput::PlayerProfiles profiles = vexoinput::resolve_player_profiles(0);
        if (profiles.controller != vexoinput::no_profile) {
            const InputBinding seen = vexoinput::get_input_binding(profiles.controller, GameInput::A, 0);
            if (seen != written && seen != no_binding) ++torn;
        }
        const vexoinput::PlayerSlot slot = vexoinput::get_player_slot(0, false);
        // After the midway reassignment player 0 is a keyboard player; the slot must never show
        // only one of keyboard 1 and a nonzero time.
        if ((slot.keyboard == 1) != (slot.time != 0)) ++torn;
        for (const std::int32_t profile : vexoinput::get_input_profiles_for_device(DeviceKind::Controller)) {
            const InputBinding other = vexoinput::get_input_binding(profile, GameInput::A, 0);
            if (other != written && other != no_binding) ++torn;
        }
    }
    writer.join();
    EXPECT_EQ(torn, 0u);
    // Every added profile is custom, so all 2000 appear in the controller list.
    EXPECT_EQ(vexoinput::get_input_profiles_for_device(DeviceKind::Controller).size(), 2000u);
}

}  // namespace
