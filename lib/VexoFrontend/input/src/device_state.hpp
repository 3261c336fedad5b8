#pragma once
// State shared by the event pump (main thread), the readers (game threads), the rumble step
// (VI thread) and the UI.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <SDL.h>

namespace vexoinput::detail {

struct ControllerState {
    SDL_GameController* controller = nullptr;  // null for an entry made by a lookup
    bool rumble_unsupported = false;           // SDL refused a rumble request once
};

struct Devices {
    std::mutex mutex;
    std::array<bool, SDL_NUM_SCANCODES> live_keys{};  // as the events say, updated by pump_events
    std::array<bool, SDL_NUM_SCANCODES> keys{};       // the copy reads use, taken by poll_devices
    std::map<SDL_JoystickID, ControllerState> controllers;  // by joystick instance id
    std::vector<SDL_GameController*> opened;                // by ascending instance id, as of the last poll
    float mouse_dx = 0.0f;
    float mouse_dy = 0.0f;
};

Devices& devices();

// The caller holds the mutex.
SDL_GameController* controller_at(std::size_t index);
ControllerState& controller_state_locked(SDL_JoystickID instance);
std::size_t connected_count_locked();

}  // namespace vexoinput::detail
