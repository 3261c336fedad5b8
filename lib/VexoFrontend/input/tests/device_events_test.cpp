/*
 * Tests how pump_events and on_sdl_event route SDL events: quitting, window-mode keys, player
 * assignment, controller hot plug with sensors and profiles, dropped mod files, the mod menu's
 * update request and mouse motion. Events pushed to SDL are pumped, and those left for the UI are
 * taken back with take_sdl_event, so each case checks both what was handled and what the UI still
 * sees. The fixture starts SDL on the dummy video driver, points the data folder at a per-case
 * temporary folder and builds the general tab. TearDown resets the program lifecycle and removes
 * that folder.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ostrel/renderer/renderer.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/mod_management.hpp"
#include "vexoinput/binding_capture.hpp"
#include "vexoinput/controller_identity.hpp"
#include "vexoinput/controllers.hpp"
#include "vexoinput/default_mappings.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profile_file.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoinput/sensors.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/graphics.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/config/tabs.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/mod_menu.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/prompt.hpp"
#include "vexoui/sdl_events.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/modal.hpp"
#include "virtual_controller.hpp"

// CTest runs each case in a process of its own: the pump's flags start clear in each.
namespace {

// Builds a key press; repeat marks it as auto-repeat and modifiers set the keysym's mod mask.
SDL_Event key_down(SDL_Scancode scancode, bool repeat = false, std::uint16_t modifiers = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

SDL_Event of_type(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

SDL_Event window_closed() {
    SDL_Event event = of_type(SDL_WINDOWEVENT);
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    return event;
}

class DeviceEvents : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("device_events_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        vexo::set_data_folder(folder);
        vexoui::programconfig::set_program_name("Vexo test");
        vexoui::config::create_general_tab({true, true, true}, "General");
    }

    void TearDown() override {
        SDL_Quit();
        vexo::reset_lifecycle();
        std::filesystem::remove_all(folder);
    }

    static void push(const std::vector<SDL_Event>& events) {
        for (SDL_Event event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // Drains every event the pump left for the UI, in order.
    static std::vector<SDL_Event> events_for_ui() {
        std::vector<SDL_Event> taken;
        SDL_Event event;
        while (vexoui::take_sdl_event(event)) taken.push_back(event);
        return taken;
    }

    // The settings modal with its mods tab, as the program builds it once a game is chosen.
    static void create_settings_with_mods_tab() {
        vexo::mods::init_mod_folders();
        vexoui::update_game_mod_id("varkon3");
        vexoui::config::create_mods_tab("Mods");
        vexoui::config::finalize();
        vexoui::create_prompt_context();
        vexoui::config::init_modal();
    }

    // The modal's update pass, as the UI frame delivers it.
    static void update_modal() {
        const vexoui::ContextId context = vexoui::config::get_modal_context();
        // The modal context is opened around its update pass and closed again, so no context is
        // left current.
        context.open();
        context.process_updates();
        context.close();
    }

    static std::vector<Uint32> types_for_ui() {
        std::vector<Uint32> types;
        for (const SDL_Event& event : events_for_ui()) types.push_back(event.type);
        return types;
    }

    std::filesystem::path folder;
};

TEST_F(DeviceEvents, ClosingTheWindowInTheLauncherEndsTheProgramAndNothingIsHandledAfter) {
    // With no game running, the window close and the quit end the program at once, and the key
    // after them is dropped.
    push({window_closed(), of_type(SDL_QUIT), key_down(SDL_SCANCODE_X)});
    vexoinput::pump_events();
    EXPECT_TRUE(vexo::exit_requested());
    // Only the window event reaches the UI.
    EXPECT_EQ(types_for_ui(), std::vector<Uint32>{SDL_WINDOWEVENT});
    push({key_down(SDL_SCANCODE_Y)});
    vexoinput::pump_events();
    // Once exit is requested, later pumps deliver nothing.
    EXPECT_TRUE(types_for_ui().empty());
}

TEST_F(DeviceEvents, DuringAGameClosingTheWindowAsksAndAnotherQuitEndsTheProgram) {
    vexoui::create_prompt_context();
    vexo::set_current_game("game", "mode");
    // During a game the close asks first, and the quit sent with it is absorbed; both calls return
    // 0.
    EXPECT_EQ(vexoinput::on_sdl_event(window_closed()), 0);
    EXPECT_EQ(vexoinput::on_sdl_event(of_type(SDL_QUIT)), 0);
    ASSERT_TRUE(vexoui::current_prompt().shown);
    EXPECT_EQ(vexoui::current_prompt().header, "Are you sure you want to quit?");
    EXPECT_TRUE(vexoui::is_mouse_mode_active());
    EXPECT_FALSE(vexo::exit_requested());

    // A second quit with the prompt up returns 1 and ends the program.
    EXPECT_EQ(vexoinput::on_sdl_event(of_type(SDL_QUIT)), 1) << "a quit the window did not ask for";
    EXPECT_TRUE(vexo::exit_requested());
}

TEST_F(DeviceEvents, WindowModeKeysAndAutoRepeat) {
    vexoui::config::create_graphics_tab("Graphics");
    const auto window_mode = [] { return ostrel::renderer::get_graphics_config().wm_option; };
    // Sets the window mode from the graphics tab, so start is a known value.
    vexoui::config::update_window_mode();
    const std::uint32_t start = window_mode();

    // A press and its auto-repeat are pushed. Only one toggle happens while no UI context is
    // shown, and only one F11 event reaches the UI.
    push({key_down(SDL_SCANCODE_F11), key_down(SDL_SCANCODE_F11, true)});
    vexoinput::pump_events();
    EXPECT_NE(window_mode(), start) << "held F11 toggles once while the game has the input";
    std::vector<SDL_Event> seen = events_for_ui();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key.keysym.scancode, SDL_SCANCODE_F11);

    // Right Alt with Return toggles back and is kept from the UI.
    push({key_down(SDL_SCANCODE_RETURN, false, KMOD_RALT)});
    vexoinput::pump_events();
    EXPECT_EQ(window_mode(), start) << "Alt+Return toggles back";
    EXPECT_TRUE(events_for_ui().empty()) << "and never reaches the UI";

    const vexoui::ContextId menu = vexoui::create_context();
    vexoui::show_context(menu);
    // With a UI context shown, even an auto-repeat toggles.
    push({key_down(SDL_SCANCODE_F11, true)});
    vexoinput::pump_events();
    EXPECT_NE(window_mode(), start) << "a repeat toggles while the UI has the input";
    EXPECT_EQ(events_for_ui().size(), 1u);
    vexoui::hide_context(menu);
}

TEST_F(DeviceEvents, WhileAnAssignmentWaitsOnlyButtonReleasesReachTheUi) {
    vexoinput::start_player_assignment();
    SDL_Event motion = of_type(SDL_MOUSEMOTION);
    motion.motion.xrel = 3;
    // While an assignment waits, key releases, motion, button presses and wheel events are all
    // held back.
    push({of_type(SDL_KEYUP), motion, of_type(SDL_CONTROLLERBUTTONDOWN), of_type(SDL_CONTROLLERBUTTONUP),
          of_type(SDL_MOUSEWHEEL)});
    vexoinput::pump_events();
    EXPECT_EQ(types_for_ui(), std::vector<Uint32>{SDL_CONTROLLERBUTTONUP});

    // After stopping, the same kinds of event reach the UI again.
    vexoinput::stop_player_assignment();
    push({of_type(SDL_KEYUP), of_type(SDL_MOUSEWHEEL)});
    vexoinput::pump_events();
    EXPECT_EQ(types_for_ui(), (std::vector<Uint32>{SDL_KEYUP, SDL_MOUSEWHEEL}));
}

TEST_F(DeviceEvents, HotPlugIsReportedAndSensorsAreEnabledGyroscopeFirst) {
    std::vector<std::string> sensor_calls;
    bool has_accelerometer = true;
    // The first callback reports whether a sensor exists and the second enables it. The gyroscope
    // is always reported, and the accelerometer as has_accelerometer says.
    vexoinput::set_sensor_controls({
        [&](SDL_GameController*, SDL_SensorType type) {
            sensor_calls.push_back(type == SDL_SENSOR_GYRO ? "has gyro" : "has accel");
            return type == SDL_SENSOR_GYRO || has_accelerometer;
        },
        [&](SDL_GameController*, SDL_SensorType type) {
            sensor_calls.push_back(type == SDL_SENSOR_GYRO ? "enable gyro" : "enable accel");
        },
    });
    const int index = vexoinput_test::attach_virtual_controller();
    ::testing::internal::CaptureStdout();
    vexoinput::pump_events();
    const std::string added = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(vexoinput::get_connected_controller_count(), 1u);
    // Both sensors are checked, gyroscope first, and only then are both enabled in the same order.
    EXPECT_EQ(sensor_calls, (std::vector<std::string>{"has gyro", "has accel", "enable gyro", "enable accel"}));

    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
    const char* path = SDL_JoystickPath(joystick);
    // The added message gives the device index, the instance id and the path, which is empty when
    // SDL has none.
    EXPECT_EQ(added, "Controller added: " + std::to_string(index) + "\n  Instance ID: " + std::to_string(instance) +
                         "\n  Path: " + (path != nullptr ? path : "") + "\n");
    SDL_JoystickClose(joystick);

    sensor_calls.clear();
    has_accelerometer = false;
    vexoinput_test::attach_virtual_controller();
    vexoinput::pump_events();
    // Without an accelerometer both checks run, but nothing is enabled.
    EXPECT_EQ(sensor_calls.size(), 2u) << "one sensor alone is not enabled";

    // Detaching the first controller prints its instance id and leaves one controller connected.
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
    ::testing::internal::CaptureStdout();
    vexoinput::pump_events();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Controller removed: " + std::to_string(instance) + "\n");
    EXPECT_EQ(vexoinput::get_connected_controller_count(), 1u);
}

TEST_F(DeviceEvents, InSinglePlayerModeNewIdentitiesWaitForMultiplayer) {
    vexoinput::set_single_player_mode(true);
    // Two controllers with the same vendor and product share one identity.
    vexoinput_test::attach_virtual_controller({0x054C, 0x0CE6});
    vexoinput_test::attach_virtual_controller({0x054C, 0x0CE6});
    vexoinput::pump_events();
    ASSERT_EQ(vexoinput::get_connected_controller_count(), 2u);
    // In single-player mode the identities only wait, with no profile and no entry.
    EXPECT_EQ(vexoinput::get_input_profile_count(), 0);
    EXPECT_TRUE(vexoinput::get_controller_profile_entries().empty());

    vexoinput::set_single_player_mode(false);
    // Leaving single-player mode makes one profile, at index 0, for the shared identity.
    ASSERT_EQ(vexoinput::get_input_profile_count(), 1) << "one identity, one profile";
    // The controller list is rebuilt before the identity is read back from a controller.
    vexoinput::rebuild_controller_list();
    const vexoinput::ControllerGuid guid = vexoinput::get_controller_guid(
        vexoinput::get_controller_by_instance_id(SDL_JoystickGetDeviceInstanceID(1)));
    EXPECT_EQ(vexoinput::find_input_profile(vexoinput::controller_guid_key(guid)), 0);
    EXPECT_EQ(vexoinput::get_controller_profile_entries().size(), 1u);
}

TEST_F(DeviceEvents, InMultiplayerANewIdentityGetsAProfileWithTheControllerDefaults) {
    // Finishing an assignment with one keyboard player leaves single-player mode.
    vexoinput::start_player_assignment();
    vexoinput::add_keyboard_player();
    vexoinput::stop_player_assignment_and_apply();
    ASSERT_FALSE(vexoinput::is_single_player_mode());
    vexoinput_test::attach_virtual_controller({0x045E, 0x02EA});
    vexoinput::pump_events();

    const auto entries = vexoinput::get_controller_profile_entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::int32_t profile = entries[0].profile;
    EXPECT_EQ(vexoinput::get_input_profile_name(profile), "Controller");
    // The profile is keyed by the identity, named Controller, and its first A slot holds the first
    // controller default.
    EXPECT_EQ(vexoinput::get_input_profile_key(profile), vexoinput::controller_guid_key(entries[0].guid));
    const auto& defaults = vexoinput::get_default_mapping(vexoinput::DeviceKind::Controller, vexoinput::GameInput::A);
    EXPECT_EQ(vexoinput::get_input_binding(profile, vexoinput::GameInput::A, 0), defaults.at(0));
}

// One drop of several files is installed as one batch: the installer's refusal lists every file,
// in drop order and with its name as dropped, in a single prompt.
TEST_F(DeviceEvents, DroppedFilesGoToTheUiInOneCall) {
    // The settings modal and its mods tab must exist before the drop, which opens them.
    create_settings_with_mods_tab();
    std::vector<SDL_Event> drop = {of_type(SDL_DROPBEGIN)};
    for (const char* name : {"one.nrm", "two.zip", "thr\xc3\xa9\x65.nrm"}) {
        const std::filesystem::path file = folder / name;  // UTF-8 bytes, as SDL hands them over
        // None of the three files holds a package, so each one is refused.
        std::ofstream(file) << "not a package";
        SDL_Event event = of_type(SDL_DROPFILE);
        // The event carries a heap copy of the path made with SDL_strdup.
        event.drop.file = SDL_strdup(file.c_str());
        drop.push_back(event);
    }
    drop.push_back(of_type(SDL_DROPCOMPLETE));
    push(drop);
    vexoinput::pump_events();
    const vexoui::PromptView prompt = vexoui::current_prompt();
    EXPECT_TRUE(prompt.shown);
    EXPECT_EQ(prompt.header, "Error Installing Mods");
    EXPECT_EQ(prompt.content,
              "one.nrm is not a valid zip or mod.\n"
              "two.zip is not a valid zip or mod.\n"
              "thr\xc3\xa9\x65.nrm is not a valid zip or mod.");
    EXPECT_TRUE(vexoui::is_context_shown(vexoui::config::get_modal_context())) << "the drop opened the settings";
    EXPECT_TRUE(events_for_ui().empty()) << "drop events are not the UI's input";
}

// The live mod menu is asked for one update, in the first pump after the game starts: its
// update locks the install button, so the button shows each update the menu took.
TEST_F(DeviceEvents, TheModMenuUpdateIsRequestedOnceAfterTheGameStarts) {
    create_settings_with_mods_tab();
    // Selecting the mods tab and running one update builds the live mod menu.
    vexoui::config::with_modal_context([](vexoui::TabbedModal& modal) { modal.set_selected_tab("mods"); });
    update_modal();
    vexoui::ModMenu* menu = vexoui::current_mod_menu();
    ASSERT_NE(menu, nullptr);
    // The button is read with the modal context open, and the context is closed again afterwards.
    const auto install_enabled = [menu] {
        vexoui::config::get_modal_context().open();
        const bool enabled = menu->install_button()->is_enabled();
        vexoui::close_current_context_if_open();
        return enabled;
    };

    // A pump before the game starts asks for no update.
    vexoinput::pump_events();
    update_modal();  // the page's own first update, queued as it was built
    vexo::set_current_game("game", "mode");
    update_modal();
    EXPECT_TRUE(install_enabled()) << "no update was asked before a pump saw the game running";
    vexoinput::pump_events();
    update_modal();
    EXPECT_FALSE(install_enabled()) << "the first pump with the game running asks for the update";

    vexoui::config::get_modal_context().open();
    // Re-enabling the button by hand shows whether any later update runs.
    menu->install_button()->set_enabled(true);
    vexoui::close_current_context_if_open();
    for (int pump = 0; pump < 1000; ++pump) vexoinput::pump_events();
    update_modal();
    EXPECT_TRUE(install_enabled()) << "later pumps ask nothing more";
}

TEST_F(DeviceEvents, MouseMotionCountsOnlyWhileTheGameHasTheInput) {
    // At 100 percent sensitivity, motion passes through unscaled.
    vexoui::config::get_config("general").set_option_value("mouse_sensitivity", vexo::config::Value{100.0});
    SDL_Event motion = of_type(SDL_MOUSEMOTION);
    motion.motion.xrel = 8;
    const vexoui::ContextId menu = vexoui::create_context();
    vexoui::show_context(menu);
    push({motion});
    // Motion pumped while the menu is shown is dropped from the game, so only the second 8 counts.
    vexoinput::pump_events();
    vexoui::hide_context(menu);
    push({motion});
    vexoinput::pump_events();
    vexoinput::poll_devices();
    float dx = 0.0f;
    float dy = 0.0f;
    vexoinput::read_mouse_motion(&dx, &dy);
    EXPECT_EQ(dx, 8.0f);
    // Both motion events still reach the UI.
    EXPECT_EQ(types_for_ui().size(), 2u);
}

}  // namespace
