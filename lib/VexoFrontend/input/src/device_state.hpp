#pragma once
// State shared by the event pump (main thread) and the readers (game threads).

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include <SDL.h>

namespace vexoinput::detail {

struct Devices {
    std::mutex mutex;
    std::array<bool, SDL_NUM_SCANCODES> live_keys{};  // as the events say, updated by pump_events
    std::array<bool, SDL_NUM_SCANCODES> keys{};       // the copy reads use, taken by poll_devices
    std::vector<SDL_GameController*> controllers;     // opened, in attach order
    float mouse_dx = 0.0f;
    float mouse_dy = 0.0f;
};

Devices& devices();

// The opened controller for a player slot, or null; the caller holds the mutex.
SDL_GameController* controller_at(std::size_t index);

}  // namespace vexoinput::detail
