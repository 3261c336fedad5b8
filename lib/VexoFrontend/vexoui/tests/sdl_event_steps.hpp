#pragma once
// Input the widget tests feed through SDL: an event pushed and pumped into the input layer, a
// key pressed, and a virtual game controller attached.

#include <gtest/gtest.h>

#include <SDL.h>

#include "vexoinput/devices.hpp"

namespace vexoui::sdl_event_steps {

inline void push_and_pump(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    vexoinput::pump_events();
}

inline void press_key(SDL_Scancode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = key;
    push_and_pump(event);
}

// A virtual controller with every standard axis and button, opened and its device event pumped.
inline SDL_Joystick* attach_virtual_controller() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    vexoinput::pump_events();
    return joystick;
}

}  // namespace vexoui::sdl_event_steps
