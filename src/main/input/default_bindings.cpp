/*
 * Builds the game's default bindings and hands them to vexoinput, keyboard table first, then
 * controller table, each in table order. Keyboard defaults give each game input one scancode.
 * Controller defaults give each input a list of buttons and axis directions.
 */
#include "default_bindings.hpp"

#include <SDL_gamecontroller.h>
#include <SDL_scancode.h>

namespace varkon {

namespace {

using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

// One game input and the single key bound to it by default.
struct KeyboardDefault {
    GameInput input;
    SDL_Scancode key;
};

constexpr KeyboardDefault keyboard_defaults[] = {
    {GameInput::C_UP, SDL_SCANCODE_W},          {GameInput::C_DOWN, SDL_SCANCODE_S},
    {GameInput::C_LEFT, SDL_SCANCODE_A},        {GameInput::C_RIGHT, SDL_SCANCODE_D},
    {GameInput::X_AXIS_NEG, SDL_SCANCODE_LEFT},      {GameInput::X_AXIS_POS, SDL_SCANCODE_RIGHT},
    {GameInput::Y_AXIS_NEG, SDL_SCANCODE_UP},        {GameInput::Y_AXIS_POS, SDL_SCANCODE_DOWN},
    {GameInput::Z, SDL_SCANCODE_LCTRL},        {GameInput::R, SDL_SCANCODE_SPACE},
    {GameInput::A, SDL_SCANCODE_E},            {GameInput::B, SDL_SCANCODE_Q},
    {GameInput::L, SDL_SCANCODE_TAB},          {GameInput::START, SDL_SCANCODE_RETURN},
    {GameInput::DPAD_LEFT, SDL_SCANCODE_J},     {GameInput::DPAD_RIGHT, SDL_SCANCODE_L},
    {GameInput::DPAD_UP, SDL_SCANCODE_I},       {GameInput::DPAD_DOWN, SDL_SCANCODE_K},
};

// Stores the SDL button number as the binding's value.
InputBinding button(SDL_GameControllerButton id) { return {InputType::ControllerButton, id}; }
// An axis direction: +-(axis + 1), the sign the direction.
InputBinding axis(SDL_GameControllerAxis id, int direction) {
    // Shifting by one keeps axis 0 away from 0 so its sign survives. LEFTX (0) negative gives -1,
    // and LEFTY (1) negative gives -2.
    return {InputType::ControllerAxis, direction * (static_cast<std::int32_t>(id) + 1)};
}

// A game input and every controller binding it gets by default, one or more.
struct ControllerDefault {
    GameInput input;
    std::vector<InputBinding> bindings;
};

const std::vector<ControllerDefault>& controller_defaults() {
    // A function-local static, built once on first use. R is the only input with two bindings.
    static const std::vector<ControllerDefault> defaults = {
        {GameInput::C_UP, {axis(SDL_CONTROLLER_AXIS_LEFTY, -1)}},
        {GameInput::C_DOWN, {axis(SDL_CONTROLLER_AXIS_LEFTY, 1)}},
        {GameInput::C_LEFT, {axis(SDL_CONTROLLER_AXIS_LEFTX, -1)}},
        {GameInput::C_RIGHT, {axis(SDL_CONTROLLER_AXIS_LEFTX, 1)}},
        {GameInput::X_AXIS_NEG, {axis(SDL_CONTROLLER_AXIS_RIGHTX, -1)}},
        {GameInput::X_AXIS_POS, {axis(SDL_CONTROLLER_AXIS_RIGHTX, 1)}},
        {GameInput::Y_AXIS_NEG, {axis(SDL_CONTROLLER_AXIS_RIGHTY, -1)}},
        {GameInput::Y_AXIS_POS, {axis(SDL_CONTROLLER_AXIS_RIGHTY, 1)}},
        {GameInput::Z, {axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1)}},
        {GameInput::R, {button(SDL_CONTROLLER_BUTTON_A), axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1)}},
        {GameInput::A, {button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)}},
        {GameInput::B, {button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)}},
        {GameInput::L, {button(SDL_CONTROLLER_BUTTON_Y)}},
        {GameInput::START, {button(SDL_CONTROLLER_BUTTON_START)}},
    };
    return defaults;
}

}  // namespace

void set_default_keyboard_bindings(GameInput input, const std::vector<std::int32_t>& scancodes) {
    std::vector<InputBinding> bindings;
    // Each scancode becomes one keyboard binding; an empty list sets an empty mapping.
    for (const std::int32_t scancode : scancodes) bindings.push_back({InputType::Keyboard, scancode});
    vexoinput::set_default_keyboard_mapping(input, bindings);
}

void set_default_controller_bindings(GameInput input, const std::vector<InputBinding>& bindings) {
    // Passes the list through unchanged.
    vexoinput::set_default_controller_mapping(input, bindings);
}

void set_default_bindings() {
    // The braces make a one-element scancode list.
    for (const KeyboardDefault& entry : keyboard_defaults) set_default_keyboard_bindings(entry.input, {entry.key});
    // Runs after the keyboard loop, so controller defaults reach the bindings second.
    for (const ControllerDefault& entry : controller_defaults()) {
        set_default_controller_bindings(entry.input, entry.bindings);
    }
}

}  // namespace varkon
