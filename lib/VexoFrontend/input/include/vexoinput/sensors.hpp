#pragma once
// The motion-sensor calls of SDL that the input makes, replaceable so that controllers
// without sensors (SDL's virtual ones) can stand for ones with.

#include <functional>

#include <SDL_gamecontroller.h>
#include <SDL_sensor.h>

namespace vexoinput {

struct SensorControls {
    std::function<bool(SDL_GameController*, SDL_SensorType)> has_sensor;
    std::function<void(SDL_GameController*, SDL_SensorType)> enable_sensor;
};

// SDL's own unless replaced.
void set_sensor_controls(SensorControls controls);
const SensorControls& sensor_controls();

}  // namespace vexoinput
