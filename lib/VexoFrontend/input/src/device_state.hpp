#pragma once
// State shared by the event pump (main thread), the readers (game threads), the rumble step
// (VI thread) and the UI.

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <SDL.h>

#include "vexoinput/motion.hpp"

namespace vexoinput::detail {

struct ControllerState {
    SDL_GameController* controller = nullptr;  // null for an entry made by a lookup
    bool rumble_unsupported = false;           // SDL refused a rumble request once
    MotionState motion;
};

// Guarded by the controller-list mutex.
struct Devices {
    std::mutex mutex;
    std::map<SDL_JoystickID, ControllerState> controllers;  // by joystick instance id
    std::vector<SDL_GameController*> opened;                // by ascending instance id, as of the last poll
};

Devices& devices();

// The caller holds the controller-list mutex.
SDL_GameController* controller_at(std::size_t index);
ControllerState& controller_state_locked(SDL_JoystickID instance);
std::size_t connected_count_locked();

// The motion mutex, taken after the controller-list mutex where both are held.
std::mutex& motion_mutex();
// Guarded by the motion mutex: the mouse motion summed since the last poll, and the sum
// the last poll took.
MotionSum& accumulated_mouse_motion();
MotionSum& latched_mouse_motion();
// Takes the sums of the mouse and of every controller; locks both mutexes.
void latch_motion();

}  // namespace vexoinput::detail
