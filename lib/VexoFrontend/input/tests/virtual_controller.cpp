/*
 * Attaches a virtual SDL game controller with the vendor, product, rumble callback and userdata
 * the test supplies.
 */
#include "virtual_controller.hpp"

#include <gtest/gtest.h>

namespace vexoinput_test {

int attach_virtual_controller(const VirtualController& controller) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = controller.vendor;
    desc.product_id = controller.product;
    desc.Rumble = controller.rumble;
    desc.userdata = controller.userdata;
    // A negative index means SDL refused. The test is marked failed but keeps running, and the
    // negative index is still returned.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    return index;
}

}  // namespace vexoinput_test
