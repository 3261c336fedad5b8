#pragma once
// The port's answers to the runtime's controller reads and presence queries: the input
// bindings, plus mouse aim, the left mouse button as Z and the input script on the first
// controller.

#include <cstdint>

#include "input_script.hpp"
#include "ostrel/callbacks.hpp"

namespace varkon {

inline constexpr std::uint16_t z_trigger_bit = 0x2000;

struct ControllerState {
    std::uint16_t buttons = 0;
    float stick_x = 0.0f;
    float stick_y = 0.0f;
    bool delivered = false;
};

// ostrel::InputCallbacks::read_controller.
bool read_controller(std::uint32_t port, std::uint16_t* buttons, float* x, float* y);
// ostrel::InputCallbacks::query_device.
ostrel::input::DeviceInfo query_controller_device(std::uint32_t port);

// A script entry over the state: buttons and stick replaced unless the entry's are all
// zero; its aim motion fed to the aim accumulator.
void apply_script_entry(const InputScriptEntry& entry, ControllerState& state);

}  // namespace varkon
