/*
 * Keeps a copy of the keyboard as the last poll saw it, so reads between polls all see one state.
 * refresh_keyboard_view copies the key array and modifier bits from a replaceable source, SDL's
 * own by default. is_key_down and keyboard_modifiers answer only from that copy. All four entry
 * points share one mutex, so a source swap and a refresh never overlap.
 */
#include "keyboard_view.hpp"

#include <mutex>
#include <utility>
#include <vector>

#include <SDL.h>

#include "vexoinput/devices.hpp"

namespace vexoinput {

namespace {

KeyboardState sdl_keyboard_state() {
    int count = 0;
    // SDL_GetKeyboardState returns SDL's own array, not a copy.
    const Uint8* keys = SDL_GetKeyboardState(&count);
    return {keys, count, static_cast<std::uint16_t>(SDL_GetModState())};
}

// Polls and reads run on the game threads, one at a time; the source is set at start-up.
struct KeyboardView {
    std::mutex mutex;
    KeyboardStateSource source = sdl_keyboard_state;
    std::vector<std::uint8_t> keys;
    std::uint16_t modifiers = 0;
};

KeyboardView& view() {
    static KeyboardView keyboard;
    return keyboard;
}

}  // namespace

void set_keyboard_state_source(KeyboardStateSource source) {
    std::lock_guard lock(view().mutex);
    view().source = std::move(source);
}

namespace detail {

void refresh_keyboard_view() {
    KeyboardView& keyboard = view();
    std::lock_guard lock(keyboard.mutex);
    const KeyboardState state = keyboard.source();
    // A null or empty array clears the copy, so every key then reads as up.
    if (state.keys != nullptr && state.count > 0) {
        keyboard.keys.assign(state.keys, state.keys + state.count);
    } else {
        keyboard.keys.clear();
    }
    keyboard.modifiers = state.modifiers;
}

bool is_key_down(std::int32_t scancode) {
    KeyboardView& keyboard = view();
    std::lock_guard lock(keyboard.mutex);
    // Negative scancodes and those past the copied array are reported as up rather than indexed.
    return scancode >= 0 && static_cast<std::size_t>(scancode) < keyboard.keys.size() &&
           keyboard.keys[static_cast<std::size_t>(scancode)] != 0;
}

std::uint16_t keyboard_modifiers() {
    KeyboardView& keyboard = view();
    std::lock_guard lock(keyboard.mutex);
    return keyboard.modifiers;
}

}  // namespace detail

}  // namespace vexoinput
