/*
 * Keeps the map from joystick instance id to controller state, and the list of opened controllers
 * by index that readers use between polls; the list is rebuilt from the map on each poll.
 */
#include "vexoinput/controllers.hpp"

#include "device_state.hpp"

namespace vexoinput {

namespace detail {

SDL_GameController* controller_at(std::size_t index) {
    const auto& opened = devices().opened;
    // The caller holds the list mutex. An index past the end of the list from the last poll gives
    // null.
    return index < opened.size() ? opened[index] : nullptr;
}

// operator[] inserts a default state for an unknown id, so this lookup also creates entries.
ControllerState& controller_state_locked(SDL_JoystickID instance) { return devices().controllers[instance]; }

std::size_t connected_count_locked() {
    std::size_t count = 0;
    // Entries made only by a lookup have a null controller and are not counted.
    for (const auto& [instance, state] : devices().controllers) count += state.controller != nullptr ? 1 : 0;
    return count;
}

}  // namespace detail

using detail::devices;

void add_opened_controller(std::int32_t, SDL_GameController* controller) {
    // The instance id is read again from the controller; the id passed in is ignored.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    std::lock_guard lock(devices().mutex);
    detail::controller_state_locked(instance).controller = controller;
}

void remove_opened_controller(std::int32_t instance_id) {
    std::lock_guard lock(devices().mutex);
    // Erasing the entry drops its motion and rumble state along with the pointer.
    devices().controllers.erase(instance_id);
}

SDL_GameController* get_controller_by_instance_id(std::int32_t instance_id) {
    std::lock_guard lock(devices().mutex);
    const auto found = devices().controllers.find(instance_id);
    return found != devices().controllers.end() ? found->second.controller : nullptr;
}

std::size_t get_connected_controller_count() {
    std::lock_guard lock(devices().mutex);
    return detail::connected_count_locked();
}

void rebuild_controller_list() {
    std::lock_guard lock(devices().mutex);
    auto& opened = devices().opened;
    opened.clear();
    // The map is ordered by instance id.
    for (const auto& [instance, state] : devices().controllers) {
        // With instances 7, 3 and 5 connected the list becomes 3, 5, 7, so removing instance 3
        // moves every later index down by one at the next rebuild.
        if (state.controller != nullptr) opened.push_back(state.controller);
    }
}

}  // namespace vexoinput
