#pragma once
// Virtual SDL game controllers for the input tests.

#include <SDL.h>

namespace vexoinput_test {

struct VirtualController {
    Uint16 vendor = 0;
    Uint16 product = 0;
    int (*rumble)(void* userdata, Uint16 low, Uint16 high) = nullptr;
    void* userdata = nullptr;
};

// Attaches the controller and returns its device index; fails the test when SDL refuses.
int attach_virtual_controller(const VirtualController& controller = {});

}  // namespace vexoinput_test
