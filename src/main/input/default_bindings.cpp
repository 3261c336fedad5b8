#include "default_bindings.hpp"

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

namespace varkon {

namespace {

using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

struct KeyboardDefault {
    GameInput input;
    SDL_Scancode key;
};

constexpr KeyboardDefault keyboard_defaults[] = {
    {GameInput::CUp, SDL_SCANCODE_W},          {GameInput::CDown, SDL_SCANCODE_S},
    {GameInput::CLeft, SDL_SCANCODE_A},        {GameInput::CRight, SDL_SCANCODE_D},
    {GameInput::Left, SDL_SCANCODE_LEFT},      {GameInput::Right, SDL_SCANCODE_RIGHT},
    {GameInput::Down, SDL_SCANCODE_UP},        {GameInput::Up, SDL_SCANCODE_DOWN},
    {GameInput::Z, SDL_SCANCODE_LCTRL},        {GameInput::R, SDL_SCANCODE_SPACE},
    {GameInput::A, SDL_SCANCODE_E},            {GameInput::B, SDL_SCANCODE_Q},
    {GameInput::L, SDL_SCANCODE_TAB},          {GameInput::Start, SDL_SCANCODE_RETURN},
    {GameInput::DpadLeft, SDL_SCANCODE_J},     {GameInput::DpadRight, SDL_SCANCODE_L},
    {GameInput::DpadUp, SDL_SCANCODE_I},       {GameInput::DpadDown, SDL_SCANCODE_K},
};

InputBinding button(SDL_GameControllerButton id) { return {InputType::ControllerDigital, id}; }
// An axis direction: +-(axis + 1), the sign the direction.
InputBinding axis(SDL_GameControllerAxis id, int direction) {
    return {InputType::ControllerAnalog, direction * (static_cast<std::int32_t>(id) + 1)};
}

struct ControllerDefault {
    GameInput input;
    std::vector<InputBinding> bindings;
};

const std::vector<ControllerDefault>& controller_defaults() {
    static const std::vector<ControllerDefault> defaults = {
        {GameInput::CUp, {axis(SDL_CONTROLLER_AXIS_LEFTY, -1)}},
        {GameInput::CDown, {axis(SDL_CONTROLLER_AXIS_LEFTY, 1)}},
        {GameInput::CLeft, {axis(SDL_CONTROLLER_AXIS_LEFTX, -1)}},
        {GameInput::CRight, {axis(SDL_CONTROLLER_AXIS_LEFTX, 1)}},
        {GameInput::Left, {axis(SDL_CONTROLLER_AXIS_RIGHTX, -1)}},
        {GameInput::Right, {axis(SDL_CONTROLLER_AXIS_RIGHTX, 1)}},
        {GameInput::Down, {axis(SDL_CONTROLLER_AXIS_RIGHTY, -1)}},
        {GameInput::Up, {axis(SDL_CONTROLLER_AXIS_RIGHTY, 1)}},
        {GameInput::Z, {axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1)}},
        {GameInput::R, {button(SDL_CONTROLLER_BUTTON_A), axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1)}},
        {GameInput::A, {button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)}},
        {GameInput::B, {button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)}},
        {GameInput::L, {button(SDL_CONTROLLER_BUTTON_Y)}},
        {GameInput::Start, {button(SDL_CONTROLLER_BUTTON_START)}},
    };
    return defaults;
}

}  // namespace

void set_default_keyboard_bindings(GameInput input, const std::vector<std::int32_t>& scancodes) {
    std::vector<InputBinding> bindings;
    for (const std::int32_t scancode : scancodes) bindings.push_back({InputType::Keyboard, scancode});
    vexoinput::set_default_keyboard_mapping(input, bindings);
}

void set_default_controller_bindings(GameInput input, const std::vector<InputBinding>& bindings) {
    vexoinput::set_default_controller_mapping(input, bindings);
}

void set_default_bindings() {
    for (const KeyboardDefault& entry : keyboard_defaults) set_default_keyboard_bindings(entry.input, {entry.key});
    for (const ControllerDefault& entry : controller_defaults()) {
        set_default_controller_bindings(entry.input, entry.bindings);
    }
}

}  // namespace varkon
