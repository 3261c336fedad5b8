#include "vexoinput/sensors.hpp"

#include <utility>

namespace vexoinput {

namespace {

// Set at start-up (or by a test) before the pump runs; read on the main thread.
SensorControls controls{
    [](SDL_GameController* controller, SDL_SensorType type) { return SDL_GameControllerHasSensor(controller, type) == SDL_TRUE; },
    [](SDL_GameController* controller, SDL_SensorType type) { SDL_GameControllerSetSensorEnabled(controller, type, SDL_TRUE); },
};

}  // namespace

void set_sensor_controls(SensorControls replacement) { controls = std::move(replacement); }

const SensorControls& sensor_controls() { return controls; }

}  // namespace vexoinput
