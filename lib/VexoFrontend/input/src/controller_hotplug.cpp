#include "controller_hotplug.hpp"

#include <cstdio>

#include <SDL.h>

#include "vexoinput/controller_identity.hpp"
#include "vexoinput/controller_profiles.hpp"
#include "vexoinput/controllers.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/sensors.hpp"

namespace vexoinput::detail {

namespace {

// Motion needs both sensors: the gyroscope for turns, the accelerometer for gravity.
void enable_motion_sensors(SDL_GameController* controller) {
    const SensorControls& sensors = sensor_controls();
    if (!sensors.has_sensor(controller, SDL_SENSOR_GYRO) || !sensors.has_sensor(controller, SDL_SENSOR_ACCEL)) return;
    sensors.enable_sensor(controller, SDL_SENSOR_GYRO);
    sensors.enable_sensor(controller, SDL_SENSOR_ACCEL);
}

// In single-player mode a new identity waits for multiplayer; in multiplayer it gets its
// own profile at once. A known identity keeps its profile.
void remember_identity(const ControllerGuid& guid) {
    if (find_controller_guid_entry(guid) != -1) return;
    if (is_single_player_mode()) {
        add_pending_controller_guid(guid);
    } else {
        set_controller_guid_profile(guid, get_or_create_controller_profile(guid));
    }
}

}  // namespace

void handle_controller_added(std::int32_t device_index) {
    SDL_GameController* controller = SDL_GameControllerOpen(device_index);
    std::printf("Controller added: %d\n", device_index);
    // A controller SDL cannot open has no identity to remember.
    if (controller != nullptr) {
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
        const char* path = SDL_JoystickPath(joystick);
        std::printf("  Instance ID: %d\n", SDL_JoystickInstanceID(joystick));
        std::printf("  Path: %s\n", path != nullptr ? path : "");
        add_opened_controller(SDL_JoystickInstanceID(joystick), controller);
        enable_motion_sensors(controller);
        remember_identity(get_controller_guid(controller));
        if (get_max_players() >= 2) refresh_controller_profiles();
    }
    std::fflush(stdout);
}

void handle_controller_removed(std::int32_t instance_id) {
    std::printf("Controller removed: %d\n", instance_id);
    std::fflush(stdout);
    remove_opened_controller(instance_id);
}

}  // namespace vexoinput::detail
